// The plain cases of the few built-ins game code calls in its inner loops (array_length,
// array_push, variable_struct_get, variable_struct_set, string of a whole number), done in
// place by the built-in call without its argument rows.
#pragma once

#include <cstdint>

#include "engine/script/builtin_registry.h"

struct RValue;

// Does the call when it is the built-in's plain case and answers true; answers false, having
// changed nothing, when the call needs the built-in itself (errors, counted values, growth,
// accessors, instances ...). The result arrives undefined, as a built-in's does, and the
// answer matches what the built-in would give. argv holds argc non-null values.
using BuiltinFastPath = bool (*)(RValue& result, int argc, RValue** argv);

// The fast path of the built-in at index, or null: found by the function the entry calls when
// it is registered or rebound, so a built-in rebound to another function has none.
BuiltinFastPath Builtin_FastPathOf(int32_t index);
// The registry's fast paths by built-in index (the call path reads them inline); the count is
// the number of built-ins registered.
extern BuiltinFastPath* g_BuiltinFastPaths;
extern int32_t g_BuiltinFastPathCount;
// The fast path of a built-in function, or null.
BuiltinFastPath Builtin_FastPathFor(BuiltinFn function);

// Each area's share of the table, by the built-in's function (null: none).
BuiltinFastPath Builtin_ArrayFastPath(BuiltinFn function);
BuiltinFastPath Builtin_VariableFastPath(BuiltinFn function);
BuiltinFastPath Builtin_StringFastPath(BuiltinFn function);
