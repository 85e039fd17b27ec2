// Conventions of the audio structs' accessor properties: a getter receives the element index
// (k_NoIndex for the whole property), a setter the new value and then the index.
#pragma once

#include <cstdint>

#include "engine/core/object_services.h"
#include "engine/core/qj_object.h"

// The index an accessor call carries at pos; k_NoIndex when absent or not a whole number.
int64_t AudioProperty_Index(int32_t argc, RValue** args, int32_t pos);
// The value a setter receives, or null.
inline RValue* AudioProperty_Value(int32_t argc, RValue** args)
{
    return argc > 0 && args != nullptr ? args[0] : nullptr;
}
inline void* AudioProperty_Fn(ScriptFunction f) { return reinterpret_cast<void*>(f); }
