// The built-in function table and the one id space through which compiled code names
// anything callable: built-ins, scripts and extension functions.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;

// The signature every built-in shares. The result arrives undefined; argc values start at args.
using BuiltinFn = void (*)(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

struct BuiltinFunction {
    const char* name;  // the registrar's constant text; never copied
    BuiltinFn function;
    int32_t argc;      // expected argument count, -1 for any number; calls do not check it
};

// Function ids: -1 none, 0..99,999 a built-in's index, 100,000 + a script's index,
// 500,000 + an extension function's index.
constexpr int32_t k_FunctionIdNone = -1;
constexpr int32_t k_ScriptIdBase = 100000;
constexpr int32_t k_ExtensionIdBase = 500000;

// Appends an entry; its index is the number of entries registered before it and never
// changes. The flag is accepted for the registrars' sake and not kept. A registration that
// would make the table ambiguous or uncallable (a null or empty name, a null function, a
// name already registered, an argument count below -1) is refused with a line on the debug
// console and false, so a clash between two areas shows at start-up, not as a wrong call.
bool Builtin_Register(const char* name, BuiltinFn function, int32_t argc, bool flag = false);
// Rebinds the first entry called name to function and returns its index; -1 (and no change)
// when nothing has that name.
int32_t Builtin_Find(const char* name, BuiltinFn function);
// Writes the fields of entry index; writes nothing for an index outside the table.
void Builtin_GetEntry(int32_t index, const char** name, BuiltinFn* function, int32_t* argc);
// The entry itself, or null outside the table (the call path's view).
const BuiltinFunction* Builtin_Entry(int32_t index);
// The index of the first entry called name, or -1.
int32_t Builtin_IndexOf(const char* name);
int32_t Builtin_Count();
int32_t Builtin_Capacity();
void Builtin_FreeTable();

// The function id of a name: a script first, then an extension function, then a built-in,
// so a script hides a built-in of the same name. False (and -1) for a null or empty name or
// a name that nothing registers.
bool Code_FindFunctionId(const char* name, int32_t* id);

