// The text library's shader settings through the engine's typed shader functions: a text is
// drawn hundreds of times a frame, and each draw sets over a dozen uniforms.
#include "game/scripts/folio/folio_shader.h"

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

} // namespace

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
    Shader_SetUniformFloats(handle, n, v);
}

void folio_shader::Ints(int32_t handle, std::initializer_list<Value> values)
{
    double v[4] = {};
    const int n = gather(values, v, [](const Value& x) { return double(QJGI32(cell(x), 0)); });
    Shader_SetUniformInts(handle, n, v);
}

void folio_shader::FloatArray(const Value& handle, const Value& array) { FloatArray(HandleOf(handle), &array.raw()); }

void folio_shader::FloatArray(int32_t handle, const RValue* array)
{
    if (array == nullptr || !array->Is(RValueKind::Array) || array->arr == nullptr || array->arr->m_length < 1) {
        shader_set_uniform_f_array(Value(handle), array != nullptr ? Value(*array) : Value());
        return;
    }
    // Texts are drawn on the main thread only: one buffer serves every call.
    static std::vector<float> values;
    values.resize(size_t(array->arr->m_length));
    for (int32_t i = 0; i < array->arr->m_length; ++i) {
        const RValue& item = array->arr->m_items[i];
        values[size_t(i)] = float(item.Is(RValueKind::Number) ? item.real : RValue_ToReal(&item));
    }
    Shader_SetUniformFloatArray(handle, values);
}

double folio_shader::Channel(const Value& colour, int shift) { return Channel(&colour.raw(), shift); }

double folio_shader::Channel(const RValue* colour, int shift)
{
    return double((uint32_t(AsInt(colour)) >> shift) & 255u) / 255.0;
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
