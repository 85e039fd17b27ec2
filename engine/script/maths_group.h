// The maths group of built-ins (arrays, strings, maths, random, type tests, methods, weak
// references): each adapter file's table, the group's registrar and the small argument
// helpers the adapters share.
#pragma once

#include <cstdint>

#include "engine/core/rvalue.h"
#include "engine/script/builtin_registry.h"

// One adapter file's rows, in the order the file lists them.
struct BuiltinTable {
    const BuiltinFunction* rows;
    int32_t count;
};
BuiltinTable MathGroup_ArrayTable();
BuiltinTable MathGroup_ArrayHigherOrderTable();
BuiltinTable MathGroup_TypesTable();
BuiltinTable MathGroup_StringTable();
BuiltinTable MathGroup_StringSearchTable();
BuiltinTable MathGroup_MathsTable();

// Registers the whole group (178 built-ins) in its fixed order, slices of the tables above.
void Math_RegisterBuiltins();
// Forgets the cached unbound method values of `method` (their objects belong to the
// collector); every registration of the group starts with it, and tests call it.
void MethodCache_Clear();

// The function number a method value calls (a built-in's index or 100,000 + a script's),
// -1 when it is no method or calls nothing that exists.
int32_t Method_GetFunctionIndex(const RValue* method);
// Whether a reference of a type names something that exists. Assets, data structures and
// the counted runtime objects are asked of the installed check (none installed: they do not
// exist); every other type is valid.
using ReferenceCheck = bool (*)(int32_t type_code, int32_t index);
void Reference_SetCheck(ReferenceCheck check);
ReferenceCheck Reference_Check();
bool Reference_IsValid(int32_t type_code, int32_t index);

// The arguments with missing trailing ones read as undefined, so an adapter can read
// argument n - 1 without looking at the count. Raw images: no references are taken.
class ArgPad {
public:
    static constexpr int k_max = 8;
    ArgPad(int argc, RValue* args, int n)
    {
        if (argc >= n || n > k_max) {
            m_args = args;
            return;
        }
        for (int i = 0; i < n; ++i) {
            if (i < argc) {
                m_storage[i] = args[i];
            } else {
                value_from_undefined(&m_storage[i]);
                m_storage[i].flags = 0;
            }
        }
        m_args = m_storage;
    }
    RValue* args() const { return m_args; }

private:
    RValue* m_args;
    RValue m_storage[k_max];
};
