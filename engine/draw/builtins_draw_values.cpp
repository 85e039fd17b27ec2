// Values the graphics built-ins hand back: arrays of numbers, appended array elements and pixels
// of each surface format turned into script values.
#include <cstring>

#include "engine/core/conversion.h"
#include "engine/core/ref_array.h"
#include "engine/core/rvalue.h"
#include "engine/core/write_barrier.h"
#include "engine/draw/builtins_draw.h"
#include "engine/gfx/matrix.h"
#include "engine/draw/display.h"

namespace {

float HalfToFloat(uint16_t h)
{
    const uint32_t sign = uint32_t(h >> 15) << 31;
    int32_t exponent = (h >> 10) & 0x1F;
    uint32_t mantissa = h & 0x3FF;
    uint32_t bits;
    if (exponent == 0x1F) {
        bits = sign | 0x7F800000u | (mantissa << 13);
    } else if (exponent == 0) {
        if (mantissa == 0) {
            bits = sign;
        } else {
            // A subnormal half: shift it up to a normal single.
            exponent = 1;
            while (!(mantissa & 0x400)) {
                mantissa <<= 1;
                --exponent;
            }
            mantissa &= 0x3FF;
            bits = sign | uint32_t(exponent + 112) << 23 | (mantissa << 13);
        }
    } else {
        bits = sign | uint32_t(exponent + 112) << 23 | (mantissa << 13);
    }
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

}  // namespace

int32_t Draw_CurrentView()
{
    const DisplayServices& s = Display_Services();
    return s.current_view ? s.current_view() : 0;
}

void Array_CreateFromReals(RValue* result, int32_t count, const double* values)
{
    RefArray* array = RefArray_Create();
    if (count > 0) RefArray_EnsureLength(array, count);
    for (int32_t i = 0; i < count; ++i) value_from_real(&array->m_items[i], values[i]);
    free_value(result);
    result->arr = array;
    result->kind = uint32_t(RValueKind::Array);
    result->flags = 0;
}

void Array_FromMatrix(RValue* result, const gfx::Matrix& m)
{
    double values[16];
    for (int i = 0; i < 16; ++i) values[i] = m.m[i];
    Array_CreateFromReals(result, 16, values);
}

bool Array_ToMatrix(const RValue* value, gfx::Matrix* out)
{
    if (Array_GetLength(value) != 16) return false;
    for (int i = 0; i < 16; ++i) out->m[i] = float(RValue_ToReal(&value->arr->m_items[i]));
    return true;
}

int32_t Array_GetLength(const RValue* value)
{
    return value->Is(RValueKind::Array) && value->arr ? value->arr->m_length : -1;
}

bool Array_PushValue(RValue* array, const RValue* value)
{
    if (!array->Is(RValueKind::Array) || !array->arr) return false;
    RefArray* a = array->arr;
    const int32_t n = a->m_length;
    if (!RefArray_EnsureLength(a, n + 1)) return false;
    value_copy_construct(&a->m_items[n], value);
    if (value->Is(RValueKind::Object) && value->obj) {
        PushWriteBarrierOwner(a->m_proxy);
        GC_WriteBarrier(a->m_proxy, value->obj);
        PopWriteBarrierOwners();
    }
    return true;
}

int32_t Pixel_ToValue(RValue* result, const uint8_t* p, int32_t format)
{
    uint32_t word = 0;
    switch (format) {
        case 6:  // surface_rgba8unorm
            std::memcpy(&word, p, 4);
            value_from_real(result, double(word));
            return 1;
        case 12:  // surface_r8unorm
            value_from_real(result, p[0]);
            return 1;
        case 13:  // surface_rg8unorm
            value_from_real(result, double(p[0] | p[1] << 8));
            return 1;
        case 11: {  // surface_rgba4unorm
            const uint32_t v = uint32_t(p[0] | p[1] << 8);
            auto scale = [](uint32_t field) { return uint32_t(double(field) / 15.0 * 255.0); };
            word = scale((v >> 8) & 15) | scale((v >> 4) & 15) << 8 | scale(v & 15) << 16 | scale((v >> 12) & 15) << 24;
            value_from_real(result, double(word));
            return 1;
        }
        case 9: case 10: case 14: case 15: {  // the float formats
            double rgba[4] = {0, 0, 0, 0};
            const int channels = (format == 9 || format == 10) ? 1 : 4;
            for (int c = 0; c < channels; ++c) {
                if (format == 9 || format == 14) {
                    uint16_t h;
                    std::memcpy(&h, p + 2 * c, 2);
                    rgba[c] = HalfToFloat(h);
                } else {
                    float f;
                    std::memcpy(&f, p + 4 * c, 4);
                    rgba[c] = f;
                }
            }
            Array_CreateFromReals(result, 4, rgba);
            return 1;
        }
        default:
            return -1;
    }
}
