// Which built-ins have a fast path for compiled callers.
#include "engine/script/builtin_fast_paths.h"

BuiltinFastPath Builtin_FastPathOf(int32_t index)
{
    const BuiltinFunction* entry = Builtin_Entry(index);
    if (entry == nullptr || entry->function == nullptr) return nullptr;
    if (BuiltinFastPath fast = Builtin_ArrayFastPath(entry->function)) return fast;
    return Builtin_VariableFastPath(entry->function);
}
