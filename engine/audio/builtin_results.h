// How the audio built-ins write their results: a number (a double), a bool, an int32 where the
// call answers a 32-bit integer (handles, masks, group ids, counts), and arrays of int32.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/ref_array.h"
#include "engine/core/rvalue.h"

namespace audio_results {

inline void set_number(RValue& result, double d) { value_assign_real(&result, d); }
inline void set_bool(RValue& result, bool b) { value_assign_bool(&result, b); }
inline void int32_into(RValue& cell, int32_t i)
{
    cell.v64 = 0;
    cell.v32 = i;
    cell.flags = 0;
    cell.kind = uint32_t(RValueKind::Int32);
}
inline void set_int32(RValue& result, int32_t i)
{
    free_value(&result);
    int32_into(result, i);
}
inline void set_int32_array(RValue& result, const std::vector<int32_t>& values)
{
    free_value(&result);
    result.arr = RefArray_Create();
    result.kind = uint32_t(RValueKind::Array);
    result.flags = 0;
    RefArray_EnsureLength(result.arr, int32_t(values.size()));
    for (size_t i = 0; i < values.size(); ++i) int32_into(result.arr->m_items[i], values[i]);
}

} // namespace audio_results
