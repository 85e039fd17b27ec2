// The built-in variable table (x, room, score, working_directory ...): registration, lookup by
// name and the getter/setter calls by index.
#pragma once

#include <cstdint>

#include "engine/core/name_table.h"

struct RValue;
class CInstance;

// Getters and setters receive the instance, the element index (k_NoArrayIndex for none) and
// the value; they answer whether the access worked.
using BuiltinVarGetter = bool (*)(CInstance* self, int32_t array_index, RValue* out);
using BuiltinVarSetter = bool (*)(CInstance* self, int32_t array_index, RValue* value);

// The element index of an access without one.
constexpr int32_t k_NoArrayIndex = INT32_MIN;
constexpr int32_t k_BuiltinVarCapacity = 500;

// Appends an entry (read-only when setter is null). The flag is not kept. With the table full
// shows "INTERNAL ERROR: Adding too many variables" and registers nothing; a name already
// registered is refused (with a debug console line), so no two entries share a name.
bool BuiltinVar_Add(const char* name, BuiltinVarGetter getter, BuiltinVarSetter setter, bool flag = false);
// The index of name, or -1.
int32_t BuiltinVar_Find(const char* name);
// The same for a name whose key was worked out already.
int32_t BuiltinVar_FindKey(const NameTable::Key& key);
// The name of index, or "<unknown built-in variable>".
const char* BuiltinVar_GetName(int32_t index);
bool BuiltinVar_IsWritable(int32_t index);
// The entry's getter, and its setter when it is writable; null outside the table (or for a
// read-only entry's setter).
BuiltinVarGetter BuiltinVar_GetterOf(int32_t index);
BuiltinVarSetter BuiltinVar_SetterOf(int32_t index);
// An instance variable whose getter reads nothing but one float field of the instance (x,
// image_angle ...) names the field, so that compiled code may read it where it lies; the
// setter is still called for every write. Null for every other entry.
using BuiltinVarField = float CInstance::*;
void BuiltinVar_SetField(int32_t index, BuiltinVarField field);
BuiltinVarField BuiltinVar_FieldOf(int32_t index);
// The writes of the x and y built-ins once the value is a number: the position through the
// instance behaviour's coupling (CInstance::SetPosition), as `x = value` and `y = value` store
// it. Compiled code whose slot is known to name x or y stores through InstanceVar_StoreX and
// InstanceVar_StoreY (builtin_vars_services.h), which call the instance behaviour's own
// store of the one coordinate straight.
void BuiltinVar_StoreX(CInstance* self, float x);
void BuiltinVar_StoreY(CInstance* self, float y);
// Sets out to unset, then runs the getter; false for an index outside the table.
bool BuiltinVar_Get(CInstance* self, int32_t index, int32_t array_index, RValue* out);
// Runs the setter; false outside the table or for a read-only entry.
bool BuiltinVar_Set(CInstance* self, int32_t index, int32_t array_index, RValue* value);
int32_t BuiltinVar_Count();

// The instance boundary: ids below it are the instance variables (registered first). The
// registration order calls BuiltinVar_BeginGlobalGroup just before the first global one;
// until then every registered entry counts as an instance variable.
void BuiltinVar_BeginGlobalGroup();
int32_t BuiltinVar_InstanceBoundary();
// Whether id is a global built-in variable's (room, score ...): from the boundary up to the
// first variable id (100,000). Their values are engine state, read and written through the
// accessors whatever object or target names them.
bool BuiltinVar_IsGlobal(int32_t id);

// Frees the names and empties the table and the name map (shutdown).
void BuiltinVar_ClearAll();
