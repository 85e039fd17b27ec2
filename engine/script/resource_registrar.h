// The resource group of built-ins: the one ordered list of its names and the functions that
// areas (sprites, fonts, paths, objects, rooms...) supply for them.
#pragma once

#include <cstdint>

#include "engine/script/builtin_registry.h"

// The group's names in registration order.
const char* const* Resource_BuiltinNames(int32_t* count);
// Supplies the function and registered argument count (-1 any number) of the row called name;
// false when no row has that name. Areas supply theirs at start-up, before registration.
bool Resource_ProvideBuiltin(const char* name, BuiltinFn function, int32_t argc);
// The function supplied for a row, null when none.
BuiltinFn Resource_ProvidedBuiltin(const char* name);
// Forgets every supplied function (tests).
void Resource_ClearProvidedBuiltins();
// The group's registrar: registers every row that has a function, in the group's order. Rows
// of areas that supplied nothing are left out. Installed in the registration order by default.
void Resource_RegisterBuiltins();
