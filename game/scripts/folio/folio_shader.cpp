// The text library's shader settings through the engine's typed shader functions: a text is
// drawn hundreds of times a frame, and each draw sets over a dozen uniforms.
#include "game/scripts/folio/folio_shader.h"

#include <cstring>
#include <vector>

#include "engine/core/conversion.h"
#include "engine/core/ref_array.h"
#include "engine/draw/shader_record.h"

using namespace knl;

namespace {

Fn shader_set_uniform_f_array{"shader_set_uniform_f_array"};

RValue* cell(const Value& v) { return const_cast<RValue*>(&v.raw()); }

// The built-ins take at most four values after the handle.
template <class Convert>
int gather(std::initializer_list<Value> values, double (&out)[4], Convert convert)
{
    int n = 0;
    for (const Value& v : values) {
        if (n == 4) break;
        out[n++] = convert(v);
    }
    return n;
}

// What the library last gave each uniform of its shaders. A text is drawn hundreds of times a
// frame and most of its settings are those of the text before it; a uniform keeps its values
// in the shader until they are set again, so a setting that would store the same values again
// is left out. The library alone sets its shaders' uniforms; what it held is forgotten when its
// start-up takes the handles anew or the shader in that place is another one.
enum class Kind { None, Floats, Ints, FloatArray };
struct Held {
    Kind kind = Kind::None;
    std::vector<double> values;
};
// The shared settings of a text draw but its clock, as the shader was last given them (see
// folio_shader::Shared): whole while no other setting of the shader has been made since.
struct SharedKept {
    bool whole = false;
    uint64_t version = 0;
    uint64_t epoch = 0;
    int32_t handles[6] = {};
    double tint[4] = {}, haze[4] = {}, on = 0;
    std::vector<double> animation, curve;
};
struct ShaderHeld {
    const void* record = nullptr;
    std::vector<Held> uniforms;
    // Moves with every setting made of the shader but of its clock uniform.
    uint64_t version = 0;
    int32_t clock = -1;
    SharedKept shared;
};
std::vector<ShaderHeld> g_held;
int64_t g_held_generation = -1;
// Moves with every setting made while no shader's held values could be found.
uint64_t g_epoch = 0;

// The shader the last look-up found, by index, record and handle generation: a draw sets a
// dozen uniforms of one shader, and the text before it mostly used the same one.
struct LastShader {
    int32_t index = -1;
    const void* record = nullptr;
    int64_t generation = -1;
    ShaderHeld* shader = nullptr;
};
LastShader g_last;

ShaderHeld* held_shader(int32_t index)
{
    const void* record = Shader_Get(index);
    const int64_t generation = folio_shader::HandlesGeneration();
    if (g_last.shader != nullptr && g_last.index == index && g_last.record == record &&
        g_last.generation == generation)
        return g_last.shader;
    if (g_held_generation != generation) {
        g_held.clear();
        g_held_generation = generation;
    }
    if (size_t(index) >= g_held.size()) g_held.resize(size_t(index) + 1);
    ShaderHeld& shader = g_held[size_t(index)];
    if (shader.record != record) {
        shader.record = record;
        shader.uniforms.clear();
        ++shader.version;
        shader.shared.whole = false;
    }
    g_last = {index, record, generation, &shader};
    return &shader;
}

// The shader of a run of settings (see folio_shader::Settings), found when the run began.
ShaderHeld* g_run = nullptr;

// What the library holds of the shader in force; null when none can be trusted (a shader
// change is pending, or no shader is in force).
ShaderHeld* shader_in_force()
{
    if (g_run != nullptr) return g_run;
    if (Shader_Changed()) return nullptr;
    const int32_t index = Shader_GetCurrentIndex();
    if (index < 0) return nullptr;
    return held_shader(index);
}

// The held values of a uniform of the shader in force; null when none can be trusted.
Held* held(int32_t handle)
{
    if (handle < 0 || handle >= 4096) return nullptr;
    ShaderHeld* found = shader_in_force();
    if (found == nullptr) return nullptr;
    ShaderHeld& shader = *found;
    if (size_t(handle) >= shader.uniforms.size()) shader.uniforms.resize(size_t(handle) + 1);
    return &shader.uniforms[size_t(handle)];
}

// Whether a setting can be left out without another being missed: a handle the shader in force
// does not have (the shader compiler dropped the uniform, or the device names none) stores
// nothing, and with no shader change pending nothing is to be applied first either.
bool nothing_to_set(int32_t handle) { return handle < 0 && !Shader_Changed(); }

// Whether the uniform holds exactly these values (bit for bit); when not, they are noted as
// what it will hold once the caller has set them.
bool holds(Held* h, Kind kind, const double* values, size_t n)
{
    if (h == nullptr) return false;
    if (h->kind == kind && h->values.size() == n) {
        const double* kept = h->values.data();
        size_t i = 0;
        while (i < n && std::memcmp(&kept[i], &values[i], sizeof(double)) == 0) ++i;
        if (i == n) return true;
    }
    h->kind = Kind::None;
    h->values.assign(values, values + n);
    return false;
}

void noted(Held* h, Kind kind)
{
    if (h != nullptr) h->kind = kind;
}

// A setting of a uniform went to the engine: the shared settings kept of the shader in force
// are no longer known to be whole, unless it was its clock.
void sent(int32_t handle)
{
    ShaderHeld* shader = shader_in_force();
    if (shader == nullptr) ++g_epoch;
    else if (handle != shader->clock) ++shader->version;
}

} // namespace

folio_shader::Settings::Settings()
{
    // Setting uniforms neither changes the shader in force nor leaves a change pending, so the
    // shader found now stays the one set for the whole run; with a change pending when the run
    // begins, each setting looks for itself.
    g_run = nullptr;
    if (Shader_Changed()) return;
    const int32_t index = Shader_GetCurrentIndex();
    if (index >= 0) g_run = held_shader(index);
}

folio_shader::Settings::~Settings() { g_run = nullptr; }

namespace {

// An array cell of plain numbers, as the float array setter gives them (in single precision):
// false for anything else.
bool plain_floats(const RValue* array, std::vector<double>* out)
{
    if (array == nullptr || !array->Is(RValueKind::Array) || array->arr == nullptr || array->arr->m_length < 1)
        return false;
    const size_t n = size_t(array->arr->m_length);
    const RValue* items = array->arr->m_items;
    out->resize(n);
    for (size_t i = 0; i < n; ++i) {
        if (!items[i].Is(RValueKind::Number)) return false;
        (*out)[i] = double(float(items[i].real));
    }
    return true;
}

bool same_bits(const double* a, const double* b, size_t n) { return std::memcmp(a, b, n * sizeof(double)) == 0; }

bool same_floats(const RValue* array, const std::vector<double>& kept)
{
    if (array == nullptr || !array->Is(RValueKind::Array) || array->arr == nullptr ||
        size_t(array->arr->m_length) != kept.size())
        return false;
    const RValue* items = array->arr->m_items;
    for (size_t i = 0; i < kept.size(); ++i) {
        if (!items[i].Is(RValueKind::Number)) return false;
        const double exact = double(float(items[i].real));
        if (std::memcmp(&exact, &kept[i], sizeof exact) != 0) return false;
    }
    return true;
}

} // namespace

bool folio_shader::Shared::held() const
{
    const ShaderHeld* shader = g_run;
    if (shader == nullptr) return false;
    const SharedKept& k = shader->shared;
    if (!k.whole || k.version != shader->version || k.epoch != g_epoch || shader->clock != handles[0]) return false;
    return std::memcmp(k.handles, handles + 1, sizeof k.handles) == 0 && same_bits(k.tint, tint, 4) &&
           same_bits(k.haze, haze, 4) && same_bits(&k.on, &on, 1) && same_floats(animation, k.animation) &&
           same_floats(curve, k.curve);
}

void folio_shader::Shared::taken() const
{
    ShaderHeld* shader = g_run;
    if (shader == nullptr) return;
    SharedKept& k = shader->shared;
    k.whole = false;
    // The clock is told apart from the next setting on.
    shader->clock = handles[0];
    if (!plain_floats(animation, &k.animation) || !plain_floats(curve, &k.curve)) return;
    std::memcpy(k.handles, handles + 1, sizeof k.handles);
    std::memcpy(k.tint, tint, sizeof k.tint);
    std::memcpy(k.haze, haze, sizeof k.haze);
    k.on = on;
    k.version = shader->version;
    k.epoch = g_epoch;
    k.whole = true;
}

bool folio_shader::NoneToSet(const int32_t* handles, size_t count)
{
    // nothing_to_set for each handle, with the pending change asked about once.
    if (count > 0 && Shader_Changed()) return false;
    for (size_t i = 0; i < count; ++i)
        if (handles[i] >= 0) return false;
    return true;
}

namespace {

// A float or int setting of up to four values through the engine's setter, left out when the
// uniform holds them already.
void set_held(int32_t handle, int count, const double values[4], Kind kind,
              void (*set)(int32_t, int, const double*))
{
    if (nothing_to_set(handle)) return;
    Held* h = held(handle);
    if (count > 0 && holds(h, kind, values, size_t(count > 4 ? 4 : count))) return;
    set(handle, count, values);
    sent(handle);
    if (count > 0) noted(h, kind);
}

} // namespace

void folio_shader::SetFloats(int32_t handle, int count, const double values[4])
{
    set_held(handle, count, values, Kind::Floats, Shader_SetUniformFloats);
}

void folio_shader::SetInts(int32_t handle, int count, const double values[4])
{
    set_held(handle, count, values, Kind::Ints, Shader_SetUniformInts);
}

void folio_shader::Set(const Value& shader) { Shader_Set(QJGI32(cell(shader), 0)); }

void folio_shader::Reset() { Shader_Reset(); }

void folio_shader::Floats(const Value& handle, std::initializer_list<Value> values)
{
    Floats(HandleOf(handle), values);
}

void folio_shader::Ints(const Value& handle, std::initializer_list<Value> values) { Ints(HandleOf(handle), values); }

void folio_shader::Floats(int32_t handle, std::initializer_list<Value> values)
{
    double v[4] = {};
    const int n = gather(values, v, [](const Value& x) { return double(QJGF(cell(x), 0)); });
    SetFloats(handle, n, v);
}

void folio_shader::Ints(int32_t handle, std::initializer_list<Value> values)
{
    double v[4] = {};
    const int n = gather(values, v, [](const Value& x) { return double(QJGI32(cell(x), 0)); });
    SetInts(handle, n, v);
}

void folio_shader::FloatArray(const Value& handle, const Value& array) { FloatArray(HandleOf(handle), &array.raw()); }

void folio_shader::FloatArray(int32_t handle, const RValue* array)
{
    if (array == nullptr || !array->Is(RValueKind::Array) || array->arr == nullptr || array->arr->m_length < 1) {
        // The built-in may set the uniform too: what was held of it is no longer known.
        if (Held* h = held(handle)) h->kind = Kind::None;
        shader_set_uniform_f_array(Value(handle), array != nullptr ? Value(*array) : Value());
        sent(handle);
        return;
    }
    const size_t n = size_t(array->arr->m_length);
    const RValue* items = array->arr->m_items;
    // An array of plain numbers the uniform holds already, value for value as single-precision
    // floats, is compared where it lies: nothing would be converted with an effect or set.
    if (nothing_to_set(handle)) {
        bool numbers = true;
        for (size_t i = 0; i < n && numbers; ++i) numbers = items[i].Is(RValueKind::Number);
        if (numbers) return;
    } else if (Held* h = held(handle); h != nullptr && h->kind == Kind::FloatArray && h->values.size() == n) {
        size_t i = 0;
        for (; i < n; ++i) {
            if (!items[i].Is(RValueKind::Number)) break;
            const double exact = double(float(items[i].real));
            if (std::memcmp(&exact, &h->values[i], sizeof exact) != 0) break;
        }
        if (i == n) return;
    }
    // Texts are drawn on the main thread only: one buffer serves every call.
    static std::vector<float> values;
    static std::vector<double> exact;
    values.resize(n);
    exact.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const RValue& item = array->arr->m_items[i];
        values[i] = float(item.Is(RValueKind::Number) ? item.real : RValue_ToReal(&item));
        exact[i] = double(values[i]);
    }
    if (nothing_to_set(handle)) return;
    Held* h = held(handle);
    if (holds(h, Kind::FloatArray, exact.data(), n)) return;
    Shader_SetUniformFloatArray(handle, values);
    sent(handle);
    noted(h, Kind::FloatArray);
}

double folio_shader::Channel(const Value& colour, int shift) { return Channel(&colour.raw(), shift); }

double folio_shader::Channel(const RValue* colour, int shift)
{
    return double((uint32_t(AsInt(colour)) >> shift) & 255u) / 255.0;
}

void folio_shader::Channels(const RValue* colour, double out[3])
{
    const uint32_t c = uint32_t(AsInt(colour));
    for (int i = 0; i < 3; ++i) out[i] = double((c >> (8 * i)) & 255u) / 255.0;
}

double folio_shader::AsFloat(const RValue* v)
{
    if (v == nullptr) return double(QJGF(cell(Value()), 0));
    return double(QJGF(const_cast<RValue*>(v), 0));
}

double folio_shader::AsInt(const RValue* v)
{
    if (v == nullptr) return double(QJGI32(cell(Value()), 0));
    return double(QJGI32(const_cast<RValue*>(v), 0));
}

int32_t folio_shader::HandleOf(const Value& handle) { return QJGI32(cell(handle), 0); }

namespace {
int64_t g_handles_generation = 0;
} // namespace

int64_t folio_shader::HandlesGeneration() { return g_handles_generation; }
void folio_shader::HandlesTaken() { ++g_handles_generation; }
