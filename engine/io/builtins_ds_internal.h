// What the data-structure built-in files share: handle resolution, argument padding, results
// and each family's table of rows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/conversion.h"
#include "engine/core/reference.h"
#include "engine/io/ds_core.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/padded_args.h"

// Defines built-in name over a body that reads at least n arguments (missing trailing ones
// read as undefined). guard is a statement run first (the map built-ins take the lock there).
// The body follows the macro: body(RValue& result, int argc, RValue* args).
#define DS_BUILTIN_GUARDED(name, n, guard)                                           \
    void name##_body(RValue& result, int argc, RValue* args);                        \
    void name(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {      \
        PaddedArgs pad(argc, args, n);                                               \
        guard;                                                                       \
        name##_body(result, argc, pad.get());                                        \
    }                                                                                \
    void name##_body([[maybe_unused]] RValue& result, [[maybe_unused]] int argc,     \
                     [[maybe_unused]] RValue* args)
#define DS_BUILTIN(name, n) DS_BUILTIN_GUARDED(name, n, (void)0)

namespace ds_builtins {

// The structure a handle argument names: a handle of the type or a bare slot number; null
// after the handle errors ("incorrect type", "invalid reference").
template <class T>
T* Arg(RValue* args, int i, int32_t type, DsTable<T>& table) {
    int32_t index = GetArgRefIndex(args, i, type, table.count, table.slots, false, false);
    return table.At(index);
}
// The slot a handle argument names, checked against the table count only (the list and map
// destroy built-ins pass a destroyed slot through).
inline int32_t ArgRange(RValue* args, int i, int32_t type, const DsTableBase& table) {
    return GetArgRefIndex(args, i, type, table.count, nullptr, false, false);
}

inline void SetNumber(RValue& result, double d) {
    value_from_real(&result, d);
    result.flags = 0;
}
inline void SetBool(RValue& result, bool b) {
    value_from_bool(&result, b ? 1 : 0);
    result.flags = 0;
}
inline void SetHandle(RValue& result, int32_t type, int32_t index) {
    value_from_ref(&result, type, index);
    result.flags = 0;
}
// A legacy flag read as the list, grid, queue and stack readers read it: an int32 above 0.
inline bool LegacyArg(int argc, RValue* args, int i) { return argc > i && QJGI32(args, i) > 0; }

// A row whose area is not built yet: registered in its place, raising a runtime error that
// names the built-in.
void NotAvailableYet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

template <size_t N>
const BuiltinFunction* rows_of(const BuiltinFunction (&rows)[N], int32_t* count) {
    *count = int32_t(N);
    return rows;
}

// Each family's rows in registration order.
const BuiltinFunction* ListRows(int32_t* count);
const BuiltinFunction* MapRows(int32_t* count);
const BuiltinFunction* GridRows(int32_t* count);
const BuiltinFunction* PriorityRows(int32_t* count);
const BuiltinFunction* QueueRows(int32_t* count);
const BuiltinFunction* StackRows(int32_t* count);
// Binds "ds_grid_set" and "ds_grid_get" to the checked forms or the unchecked pair.
void BindGridAccess(bool checks);

}  // namespace ds_builtins
