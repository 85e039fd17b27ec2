// The binary value layout of buffers: widths, encodings and decodings of the thirteen data
// types, binary16 conversion, the effective alignment and the growth rule.
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/core/conversion.h"
#include "engine/io/buffer.h"
#include "engine/io/buffer_internal.h"

namespace {

void set_int32(RValue* out, int32_t value)
{
    out->v64 = 0;
    out->v32 = value;
    out->kind = uint32_t(RValueKind::Int32);
}

template <class T>
void store(uint8_t* bytes, T value)
{
    std::memcpy(bytes, &value, sizeof(T));
}

template <class T>
T load(const uint8_t* bytes)
{
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

// A double as a float without the undefined conversion of values beyond the float range:
// those become the infinity of their sign, as the hardware conversion gives.
float to_float(double d)
{
    if (d > double(FLT_MAX)) {
        // Values that still round to FLT_MAX stay finite.
        return d < double(FLT_MAX) + std::ldexp(1.0, 103) ? FLT_MAX : INFINITY;
    }
    if (d < -double(FLT_MAX)) return d > -double(FLT_MAX) - std::ldexp(1.0, 103) ? -FLT_MAX : -INFINITY;
    return float(d);
}

}  // namespace

namespace buffer_detail {

bool EncodeValue(BufferDataType type, const RValue* value, bool for_fill, EncodedValue* out)
{
    auto* v = const_cast<RValue*>(value);
    out->data = out->bytes;
    switch (type) {
    case BufferDataType::U8:
    case BufferDataType::S8:
        out->bytes[0] = uint8_t(QJGI32(v, 0));
        out->length = 1;
        return true;
    case BufferDataType::U16:
        store(out->bytes, uint16_t(for_fill ? uint32_t(QJGI32(v, 0)) : QJGU32(v, 0)));
        out->length = 2;
        return true;
    case BufferDataType::S16:
        store(out->bytes, uint16_t(uint32_t(QJGI32(v, 0))));
        out->length = 2;
        return true;
    case BufferDataType::U32:
        store(out->bytes, for_fill ? uint32_t(QJGI32(v, 0)) : QJGU32(v, 0));
        out->length = 4;
        return true;
    case BufferDataType::S32:
        store(out->bytes, QJGI32(v, 0));
        out->length = 4;
        return true;
    case BufferDataType::F16:
        store(out->bytes, FloatToHalf(QJGR(v, 0)));
        out->length = 2;
        return true;
    case BufferDataType::F32:
        store(out->bytes, to_float(QJGR(v, 0)));
        out->length = 4;
        return true;
    case BufferDataType::F64:
        store(out->bytes, QJGR(v, 0));
        out->length = 8;
        return true;
    case BufferDataType::Bool:
        out->bytes[0] = QJGB(v, 0) ? 1 : 0;
        out->length = 1;
        return true;
    case BufferDataType::U64:
        store(out->bytes, GetArgInt64(v, 0));
        out->length = 8;
        return true;
    case BufferDataType::String:
    case BufferDataType::Text: {
        const char* text = QJGS(v, 0);
        out->data = reinterpret_cast<const uint8_t*>(text);
        out->length = int64_t(std::strlen(text)) + (type == BufferDataType::String ? 1 : 0);
        return true;
    }
    }
    return false;
}

void DecodeValue(BufferDataType type, const uint8_t* bytes, RValue* out)
{
    free_value(out);
    switch (type) {
    case BufferDataType::U8: set_int32(out, bytes[0]); break;
    case BufferDataType::S8: set_int32(out, int8_t(bytes[0])); break;
    case BufferDataType::U16: set_int32(out, load<uint16_t>(bytes)); break;
    case BufferDataType::S16: set_int32(out, load<int16_t>(bytes)); break;
    case BufferDataType::U32: value_from_int64(out, load<uint32_t>(bytes)); break;
    case BufferDataType::S32: set_int32(out, load<int32_t>(bytes)); break;
    case BufferDataType::F16: value_from_real(out, HalfToFloat(load<uint16_t>(bytes))); break;
    case BufferDataType::F32: value_from_real(out, load<float>(bytes)); break;
    case BufferDataType::F64: value_from_real(out, load<double>(bytes)); break;
    case BufferDataType::Bool: set_int32(out, bytes[0]); break;
    case BufferDataType::U64: value_from_int64(out, load<int64_t>(bytes)); break;
    default: value_from_real(out, 0); break;
    }
}

void SetStringValue(RValue* out, const uint8_t* bytes, int64_t length)
{
    free_value(out);
    const std::string text(reinterpret_cast<const char*>(bytes), size_t(length));
    RValue_InitString(out, text.c_str());
}

void SetOutside(RValue* out)
{
    free_value(out);
    value_from_real(out, -3);
}

}  // namespace buffer_detail

int32_t Buffer_SizeOfType(int32_t type)
{
    switch (BufferDataType(type)) {
    case BufferDataType::U8:
    case BufferDataType::S8:
    case BufferDataType::Bool: return 1;
    case BufferDataType::U16:
    case BufferDataType::S16:
    case BufferDataType::F16: return 2;
    case BufferDataType::U32:
    case BufferDataType::S32:
    case BufferDataType::F32: return 4;
    case BufferDataType::F64:
    case BufferDataType::U64: return 8;
    default: return 0;
    }
}

int32_t Buffer_EffectiveAlignment(int32_t alignment)
{
    const uint32_t rest = uint32_t(alignment) & 511u;
    if (rest <= 1) return 1;
    return int32_t(std::bit_ceil(rest));
}

int64_t Buffer_GrowSize(int64_t size, int64_t needed)
{
    if (needed > k_BufferMaxSize) return -1;
    int64_t n = size < 0 ? 0 : size;
    do {
        n = n == 0 ? 4 : n * 2;
    } while (n < needed && n < k_BufferMaxSize);
    return n < k_BufferMaxSize ? n : k_BufferMaxSize;
}

uint16_t FloatToHalf(double number)
{
    const uint32_t bits = std::bit_cast<uint32_t>(to_float(number));
    const uint16_t sign = uint16_t((bits >> 16) & 0x8000u);
    const int32_t exponent = int32_t((bits >> 23) & 0xFFu);
    uint32_t mantissa = bits & 0x7FFFFFu;
    if (exponent == 255) return uint16_t(sign | (mantissa != 0 ? 0x7E00u : 0x7C00u));
    const int32_t e = exponent - 127 + 15;
    if (e >= 31) return uint16_t(sign | 0x7C00u);
    if (e <= 0) {
        // Subnormal: the dropped bits are cut off; below the smallest one the result is zero.
        if (e < -10) return sign;
        mantissa |= 0x800000u;
        return uint16_t(sign | (mantissa >> (14 - e)));
    }
    uint32_t half = uint32_t(e) << 10 | mantissa >> 13;
    // Half-way and above round away from zero; a carry moves into the exponent.
    if ((mantissa & 0x1000u) != 0) ++half;
    if (half >= 0x7C00u) return uint16_t(sign | 0x7C00u);
    return uint16_t(sign | half);
}

float HalfToFloat(uint16_t bits)
{
    const uint32_t sign = uint32_t(bits & 0x8000u) << 16;
    const int32_t exponent = (bits >> 10) & 0x1F;
    uint32_t mantissa = bits & 0x3FFu;
    uint32_t out;
    if (exponent == 31) {
        out = sign | 0x7F800000u | mantissa << 13;
    } else if (exponent == 0) {
        if (mantissa == 0) {
            out = sign;
        } else {
            // Normalise the subnormal: shift until the hidden bit appears.
            int32_t e = -1;
            do {
                ++e;
                mantissa <<= 1;
            } while ((mantissa & 0x400u) == 0);
            out = sign | uint32_t(127 - 15 - e) << 23 | (mantissa & 0x3FFu) << 13;
        }
    } else {
        out = sign | uint32_t(exponent - 15 + 127) << 23 | mantissa << 13;
    }
    return std::bit_cast<float>(out);
}
