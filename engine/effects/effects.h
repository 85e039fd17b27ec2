// Layer effects: effect type descriptions (from the "FEDS" chunk, from a global "<name>_info"
// text, or made up from the name), the effects manager that creates effect instances for layers
// and scripts, steps them once a frame and lends temporary surfaces to filters, and the
// script-visible objects behind an effect (EffectInstance, FilterHost). Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/qj_object.h"
#include "engine/core/rvalue.h"

class CInstance;
class CLayer;
class CRoom;
class DataReader;

// Object kinds of the two script-visible effect objects.
constexpr int32_t k_ObjectKindFilterHost = 21;
constexpr int32_t k_ObjectKindEffectInstance = 22;

enum class EffectParamType : int32_t { None = 0, Float = 1, Int = 2, Bool = 3, Sampler = 4 };

struct EffectParameter {
    std::string name;          // member on the effect object, uniform or sampler in the shader
    std::string display_name;
    float time_modulation = 0; // above 0: a float value becomes a phase of the elapsed time
    EffectParamType type = EffectParamType::None;
    int32_t elements = 0;
    int32_t array_size = 0;    // 0: not an array
    // Blocks of elements x max(array size, 1) values each (empty when absent). Floats are kept
    // as the single-precision value they were read as; ints and bools as their integer.
    std::vector<double> defaults, minimum, maximum;
    std::vector<std::string> default_texts;  // samplers: sprite names
    bool repeat = false;
    bool filter = false;

    int32_t ValueCount() const { return elements * (array_size > 1 ? array_size : 1); }
    bool HasDefaults() const { return !defaults.empty() || !default_texts.empty(); }
};

enum class EffectKind : int32_t { None = 0, Filter = 1, Script = 2 };

struct EffectDescription {
    std::string name;
    std::string display_name;
    std::string target_name;  // filter: name + "_shader"; script effect: the constructor script
    EffectKind kind = EffectKind::None;
    std::vector<EffectParameter> parameters;  // the well-formed ones, in order

    const EffectParameter* Find(const char* parameter) const;
};

// Fills the description from JSON text. False (description left empty) when json-c cannot
// parse it; malformed parameters print their console line and are skipped.
bool EffectDescription_Parse(EffectDescription* description, const char* json_text);

// Reads a "FEDS" payload: a version word, a count and the records {name offset, description
// offset}; every offset is checked against the file. A damaged chunk enters nothing and prints
// one console line; a description that does not parse prints "JSON parse error" and is entered
// empty.
bool Effects_Load(DataReader& payload);
void Effects_RegisterReader();

// ---- the script-visible objects ----

class EffectInstance : public QJObjectBase {
public:
    EffectInstance();
    void DeleteThis(int flag) override;
    bool Mark(uint32_t* bitmap, int32_t bit_count) override;
    void Free(int flag) override;
    void FreeDeferred(int flag, GCDeferredLists* lists) override;
    void PreFree() override;

    // Sets each parameter member from the description's defaults.
    void ApplyDefaults();
    // One parameter member from stored raw values: kind 1 floats, 2 ints, 3 bools (bytes), 4
    // texts (sprite names).
    void SetParameterData(const char* name, int32_t type, int32_t count, const void* values);

    RValue m_impl;  // the FilterHost or script struct (an object value), undefined once freed
    const EffectDescription* m_description = nullptr;
    int32_t m_serial = 0;
    int32_t m_last_stepped = -1;
};

class FilterHost : public QJObjectBase {
public:
    FilterHost(int32_t shader, const EffectDescription* description);
    void DeleteThis(int flag) override;
    void Free(int flag) override;
    void FreeDeferred(int flag, GCDeferredLists* lists) override;

    void Step();
    void LayerBegin(int32_t layer_id);
    void LayerEnd(int32_t layer_id);
    void RoomEnd();
    // Each parameter the object has as a member, as uniforms and sampler stages of the shader.
    void SetParameterUniforms(double seconds);

    int32_t m_shader;
    const EffectDescription* m_description;
    int32_t m_temp_surface = -1;
    int64_t m_start_time = -1;
    int64_t m_elapsed = 0;
    int32_t m_u_vtime = -1, m_u_ptime = -1, m_u_dimensions = -1, m_u_texel = -1, m_u_cam_offset = -1,
            m_u_premultiply = -1;
    // Three handles per parameter: sampler stage and the "Dimensions" and "TexelSize" uniforms,
    // or the uniform handle and -1, -1.
    std::vector<int32_t> m_handles;
    float m_saved_world[16] = {}, m_saved_view[16] = {}, m_saved_projection[16] = {};
};

// A float parameter's value under time modulation m: with m above 0 and v not 0, the phase
// sign(v) x (fmod(t, m / |v|) / (m / |v|)) of t seconds; otherwise v itself.
double EffectTimePhase(double value, double modulation, double seconds);

// A struct value whose object is an EffectInstance.
bool Value_IsEffectInstance(const RValue& value);
EffectInstance* Value_AsEffectInstance(const RValue& value);
// The implementation an EffectInstance value holds, or null.
QJObjectBase* EffectInstance_GetImpl(const RValue& value);
// The parameter names as a new array of strings.
void EffectInstance_GetParameterNames(EffectInstance* instance, RValue* result);
// The implementation's member when the name is a parameter; null otherwise.
RValue* EffectInstance_GetParameter(EffectInstance* instance, const char* name);
// A new "EffectParameterObject" struct with a copy of every parameter member the implementation has.
void EffectInstance_GetParameters(EffectInstance* instance, RValue* result);
// The implementation's "knAffectsSingleLayerOnly" member, or null.
RValue* EffectInstance_GetSingleLayer(EffectInstance* instance);
bool EffectInstance_SetParameter(EffectInstance* instance, const char* name, const RValue& value);
bool EffectInstance_SetParameters(EffectInstance* instance, QJObjectBase* parameters);
void EffectInstance_SetSingleLayer(EffectInstance* instance, bool on);

// Calls the named member of an object when it is a method, with the object as self and other.
// False when there is no such method.
bool Struct_CallMethod(QJObjectBase* object, const char* name, int32_t argc, RValue* args);
RValue* Struct_GetMemberIfPresent(QJObjectBase* object, const char* name, bool* found);

// ---- the manager ----
namespace EffectsManager {

// The description of a name: the map's entry; else parsed from a global "<name>_info" text;
// else a bare one (kind 2 for names beginning "effect_" or "_effect_", else kind 1). The result
// is entered in the map.
const EffectDescription* GetDescription(const char* name);
// Enters a description under its name (an earlier one of that name is freed).
const EffectDescription* Enter(const std::string& name, EffectDescription description);
// The entered description of a name, null when none (no look-up beyond the map).
const EffectDescription* Find(const char* name);
int32_t DescriptionCount();

// A new effect instance value (struct), or undefined when the name makes nothing.
void CreateEffectInstance(const char* name, RValue* out);

void Init();
bool Initialised();
void SetupLayerEffect(CRoom* room, CLayer* layer);
// room null: the current room.
void Step(CRoom* room);
void CallOnLayers(const char* method, CRoom* room, bool visible_only);
void Clear();

int32_t AcquireTempSurface(int32_t width, int32_t height);
void ReleaseTempSurface(int32_t surface);
int32_t FrameCounter();

struct PoolEntry {
    int32_t width, height, surface, last_release;
    bool in_use;
};
const std::vector<PoolEntry>& Pool();

// What the manager needs of the app: the internal instance that runs effect constructors.
struct Hooks {
    CInstance* (*make_internal_instance)() = nullptr;
    // Microseconds of the clock filters animate by (default: the engine's timer).
    int64_t (*now_micros)() = nullptr;
    // The size of the window's back buffer (used when no surface is the target).
    void (*back_buffer_size)(int32_t* width, int32_t* height) = nullptr;
};
void SetHooks(const Hooks& hooks);
int64_t NowMicros();
void BackBufferSize(int32_t* width, int32_t* height);

// Every description, the pool and the counters back to a fresh program (tests, pass end).
void Reset();

}  // namespace EffectsManager

// Supplies the effect and layer-effect rows of the resource group.
int32_t Effects_SupplyBuiltins();
