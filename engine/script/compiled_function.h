// The shapes of compiled functions as the script runtime calls them.
#pragma once

struct RValue;
class CInstance;

// A compiled script: writes its result into result and returns it. args holds argc pointers.
using KnlScriptFn = RValue& (*)(CInstance* self, CInstance* other, RValue& result, int argc,
                                RValue** args);
// A compiled event or code entry: no arguments, no result.
using KnlEventFn = void (*)(CInstance* self, CInstance* other);
