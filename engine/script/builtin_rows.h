// Registrars that register every row of their list in order, and the functions areas supply
// for those rows by name. A row that no area supplies yet still takes its place in the table
// (so every later built-in keeps its index) and raises "<name> is not available yet" when called.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/script/builtin_registrars.h"
#include "engine/script/builtin_registry.h"

struct BuiltinRow {
    const char* name;
    int32_t argc;                  // the registered argument count; -1 any number
    BuiltinFn fallback = nullptr;  // what the row runs while no area supplies it; null: not available yet
};

struct BuiltinRowList {
    const BuiltinRow* rows = nullptr;
    int32_t count = 0;
};

// The rows of a registrar in registration order. Empty for the registrars that register their
// own complete tables directly (maths, misc, shaders, vertex buffers).
BuiltinRowList BuiltinRows_Of(BuiltinRegistrar which);
// The rows that the misc registrar takes from other areas, in no particular order.
BuiltinRowList BuiltinRows_MiscSupplied();

// Supplies the function of the row called name. False (with a line on the debug console) for a
// name that no row list holds or a null function. Areas supply at install time, before the
// registrars run; a later supply is seen by the next registration.
bool Builtin_Supply(const char* name, BuiltinFn function);
struct BuiltinSupply {
    const char* name;
    BuiltinFn function;
};
// Supplies every entry; the number taken.
int32_t Builtin_SupplyAll(const BuiltinSupply* rows, size_t count);
template <size_t N>
int32_t Builtin_SupplyAll(const BuiltinSupply (&rows)[N])
{
    return Builtin_SupplyAll(rows, N);
}
// Supplies every entry of an area's table whose entries carry argument counts too. A count that
// differs from the row's is reported on the debug console; the row's count is the one registered.
int32_t Builtin_SupplyAll(const BuiltinFunction* rows, size_t count);
template <size_t N>
int32_t Builtin_SupplyAll(const BuiltinFunction (&rows)[N])
{
    return Builtin_SupplyAll(rows, N);
}
// The function supplied for a row, null when none.
BuiltinFn Builtin_Supplied(const char* name);
// Forgets the function supplied for one row, so the next registration falls back again (a
// host that supplied stand-ins takes them back).
void Builtin_Withdraw(const char* name);
// Forgets every supplied function (tests).
void Builtin_ClearSupplied();

// Registers one row: the supplied function, else the row's fallback, else the not-available stub.
bool Builtin_RegisterRow(const BuiltinRow& row);
// Registers the misc registrar's row called name from BuiltinRows_MiscSupplied.
bool Builtin_RegisterMiscSupplied(const char* name);
// Registers every row of a registrar's list, in order.
void BuiltinRows_Register(BuiltinRegistrar which);

// The function of a row that no area supplies yet: raises "<name> is not available yet" with the
// name of the built-in being called.
void Builtin_NotAvailableYet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Whether the built-in at index is a row that no area supplies yet.
bool Builtin_IsPending(int32_t index);

// The built-ins of other platforms: they read nothing and answer a fixed number.
void Stub_ReturnMinusOne(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void Stub_ReturnZero(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The app-store platform stubs: they print their notice on the debug console and answer 0.
void Builtin_Win8NotSupported(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void Builtin_Win8NotSupportedZero(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
