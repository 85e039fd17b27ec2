// Variables by name at run time: globals, the variables of instances and the members of
// structs; member lists, removal and iteration; static structs; variable ids; deep clones.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;
class QJObjectBase;

// The struct a target value names, or the first instance (not deleted or deactivated) of the
// instances a number target names (self, other, all, the global object, an object, an id).
QJObjectBase* Variable_TargetObject(const RValue& target, CInstance* self, CInstance* other);

// The id of a name for readers (a built-in variable's index, else the slot id; -1 unknown)
// and for writers (a new slot id for a new name).
int32_t Variable_IdForRead(const char* name);
int32_t Variable_IdForWrite(const char* name);

// The direct forms of compiled scripts. Variable_StructSet raises the name errors and
// answers whether the assignment took place; Variable_StructRemove removes the member.
bool Variable_StructSet(const RValue& target, const char* name, RValue* value, CInstance* self, CInstance* other);
void Variable_StructRemove(const RValue& target, const char* name, CInstance* self, CInstance* other);

// Whether the object has the variable: an instance by reading it, other objects by their own
// members and then their prototype chain.
bool Variable_ObjectHas(QJObjectBase* object, int32_t id);
// Removes member id from the object's member map (backward-shift deletion); false when absent.
bool Variable_RemoveMember(QJObjectBase* object, int32_t id);

// variable_clone: out receives a deep copy of value down to depth levels, with shared and
// cyclic structure kept and methods bound to cloned structs re-bound to the clones.
void Variable_Clone(RValue* out, const RValue* value, int32_t depth);

// static_set's chain test: whether candidate lies on the prototype chain starting at start.
bool Variable_OnPrototypeChain(const QJObjectBase* start, const QJObjectBase* candidate);
