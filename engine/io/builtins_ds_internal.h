// What the data-structure built-in files share: handle resolution, argument padding, results
// and each family's supply of functions to the registrar's rows.
#pragma once

#include <cstdint>

#include "engine/core/conversion.h"
#include "engine/core/reference.h"
#include "engine/io/ds_core.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/builtin_rows.h"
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

// Each family supplies its functions to the rows of the data-structure registrar by name; the
// number supplied.
int32_t SupplyListRows();
int32_t SupplyMapRows();
int32_t SupplyGridRows();
int32_t SupplyPriorityRows();
int32_t SupplyQueueRows();
int32_t SupplyStackRows();
// Binds "ds_grid_set" and "ds_grid_get" to the checked forms or the unchecked pair.
void BindGridAccess(bool checks);

}  // namespace ds_builtins
