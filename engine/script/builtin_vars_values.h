// Value helpers shared by the global and the instance built-in variables: how a written value
// is read as a number and how a getter fills its out value.
#pragma once

#include <cmath>
#include <cstdint>

#include "engine/core/conversion.h"
#include "engine/core/reference.h"
#include "engine/core/rvalue.h"

namespace builtin_vars {

inline double number_of(const RValue* v) { return value_as_real(v); }
// Nearest integer, ties to even (the default rounding mode).
inline int32_t rounded(const RValue* v) { return TruncToInt32(std::nearbyint(number_of(v))); }

// The getters answer true once they have filled their out value.
inline bool put_real(RValue* out, double d)
{
    value_assign_real(out, d);
    return true;
}

inline bool put_undefined(RValue* out)
{
    value_assign_undefined(out);
    return true;
}

inline bool put_ref(RValue* out, int32_t type, int32_t index)
{
    free_value(out);
    value_from_asset_ref(out, Ref_Pack(type, index));
    out->flags = 0;
    return true;
}

}  // namespace builtin_vars
