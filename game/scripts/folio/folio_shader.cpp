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
    double v[4] = {};
    const int n = gather(values, v, [](const Value& x) { return double(QJGF(cell(x), 0)); });
    Shader_SetUniformFloats(QJGI32(cell(handle), 0), n, v);
}

void folio_shader::Ints(const Value& handle, std::initializer_list<Value> values)
{
    double v[4] = {};
    const int n = gather(values, v, [](const Value& x) { return double(QJGI32(cell(x), 0)); });
    Shader_SetUniformInts(QJGI32(cell(handle), 0), n, v);
}

void folio_shader::FloatArray(const Value& handle, const Value& array)
{
    const RValue& a = array.raw();
    if (!a.Is(RValueKind::Array) || a.arr == nullptr || a.arr->m_length < 1) {
        shader_set_uniform_f_array(handle, array);
        return;
    }
    // Texts are drawn on the main thread only: one buffer serves every call.
    static std::vector<float> values;
    values.resize(size_t(a.arr->m_length));
    for (int32_t i = 0; i < a.arr->m_length; ++i) values[size_t(i)] = float(RValue_ToReal(&a.arr->m_items[i]));
    Shader_SetUniformFloatArray(QJGI32(cell(handle), 0), values);
}

double folio_shader::Channel(const Value& colour, int shift)
{
    return double((uint32_t(QJGI32(cell(colour), 0)) >> shift) & 255u) / 255.0;
}
