// Which built-ins have a fast path for compiled callers.
#include "engine/script/builtin_fast_paths.h"

BuiltinFastPath Builtin_FastPathFor(BuiltinFn function)
{
    if (function == nullptr) return nullptr;
    if (BuiltinFastPath fast = Builtin_ArrayFastPath(function)) return fast;
    if (BuiltinFastPath fast = Builtin_StringFastPath(function)) return fast;
    return Builtin_VariableFastPath(function);
}
