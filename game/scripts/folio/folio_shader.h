// The text shaders' settings as the text library makes them for every draw: shader_set,
// shader_reset and the uniform setters, taken straight to the engine's typed forms. Arguments
// are converted as the built-ins convert them (single precision for floats, 32-bit integers for
// ints and handles), so the shaders receive the same values.
#pragma once

#include <initializer_list>

#include "engine/script/knl/knl.h"

namespace folio_shader {

void Set(const knl::Value& shader);
void Reset();
// shader_set_uniform_f(handle, values...) and shader_set_uniform_i(handle, values...).
void Floats(const knl::Value& handle, std::initializer_list<knl::Value> values);
void Ints(const knl::Value& handle, std::initializer_list<knl::Value> values);
// shader_set_uniform_f_array(handle, array); anything but an array of at least one value goes
// to the built-in, which raises its error.
void FloatArray(const knl::Value& handle, const knl::Value& array);
// A colour's red, green or blue channel (shift 0, 8 or 16) from 0 to 1, as
// colour_get_red(c) / 255 and its kin give it.
double Channel(const knl::Value& colour, int shift);

} // namespace folio_shader
