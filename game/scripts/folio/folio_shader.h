// The text shaders' settings as the text library makes them for every draw: shader_set,
// shader_reset and the uniform setters, taken straight to the engine's typed forms. Arguments
// are converted as the built-ins convert them (single precision for floats, 32-bit integers for
// ints and handles), so the shaders receive the same values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "engine/script/knl/knl.h"

namespace folio_shader {

// A run of uniform settings of the shader in force, with nothing else drawn or set between
// them: what the library holds of that shader is found once for the run, not for each setting.
struct Settings {
    Settings();
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;
};

// The settings a text draw makes of a text shader's shared uniforms but its clock, with the
// typewriter off: the tint and haze (four floats each), the effect and curve arrays and the
// blink state, through handles 1 to 6 (handle 0 is the clock's). Within a run of settings,
// held() tells whether the shader was last given exactly these by a draw and nothing but its
// clock has been set since, so that every one of them would be left out; taken() notes them
// once they have been made.
struct Shared {
    const int32_t* handles;
    double tint[4];
    double haze[4];
    const RValue* animation;
    const RValue* curve;
    double on;
    bool held() const;
    void taken() const;
};

void Set(const knl::Value& shader);
void Reset();
// Whether none of these handles names a uniform of the shader in force and no shader change
// is pending: every setting of them would store nothing.
bool NoneToSet(const int32_t* handles, size_t count);
// The engine's float and int setters of a uniform of the shader in force, left out when the
// library's last setting of that uniform gave it the same values.
void SetFloats(int32_t handle, int count, const double values[4]);
void SetInts(int32_t handle, int count, const double values[4]);
// shader_set_uniform_f(handle, values...) and shader_set_uniform_i(handle, values...).
void Floats(const knl::Value& handle, std::initializer_list<knl::Value> values);
void Ints(const knl::Value& handle, std::initializer_list<knl::Value> values);
void Floats(int32_t handle, std::initializer_list<knl::Value> values);
void Ints(int32_t handle, std::initializer_list<knl::Value> values);
// shader_set_uniform_f_array(handle, array); anything but an array of at least one value goes
// to the built-in, which raises its error.
void FloatArray(const knl::Value& handle, const knl::Value& array);
// The same over an array cell read in place (null reads as undefined).
void FloatArray(int32_t handle, const RValue* array);
// A colour's red, green or blue channel (shift 0, 8 or 16) from 0 to 1, as
// colour_get_red(c) / 255 and its kin give it.
double Channel(const knl::Value& colour, int shift);
double Channel(const RValue* colour, int shift);
// The red, green and blue channels of a colour at once, as Channel gives them.
void Channels(const RValue* colour, double out[3]);
// A value as the float and int uniform setters convert it (null reads as undefined).
double AsFloat(const RValue* v);
double AsInt(const RValue* v);

// A uniform handle as the setters take it from its global.
int32_t HandleOf(const knl::Value& handle);
// How many times the library's start-up has taken its uniform handles; HandlesTaken counts one
// more, after the handles' globals are set.
int64_t HandlesGeneration();
void HandlesTaken();

// Uniform handles the library keeps in globals, read into native form on first use and again
// only after the start-up takes them anew, rather than a global read per setting.
template <size_t N>
struct HandleSet {
    const knl::Var* vars[N];
    int32_t handles[N] = {};
    int64_t seen = -1;
    const int32_t* get()
    {
        if (seen != HandlesGeneration()) {
            for (size_t i = 0; i < N; ++i) handles[i] = HandleOf(knl::global[*vars[i]].get());
            seen = HandlesGeneration();
        }
        return handles;
    }
};

} // namespace folio_shader
