// The iterator behind `with` blocks of compiled code: which instances or struct a target
// names, the order they are visited in, and the self and other swap around the body.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;
class QJObjectBase;

// The record compiled code keeps on its stack for one `with` block.
struct WithIterator {
    CInstance* saved_self;
    CInstance* saved_other;
    CInstance** list;    // count entries, the first null; null for a one-entry block
    CInstance** cursor;  // one past the entry visited last
};

// Collects what target names and makes self the first of it; answers the count (the body
// runs only when it is above 0; -1 means nothing at all, as for noone or undefined). Lists
// of several instances are visited from the last collected to the first. Structs pass
// through the self variable as a CInstance pointer, as everywhere in compiled code.
int32_t WithIterator_Begin(WithIterator* it, CInstance** self, CInstance** other, const RValue* target);
// Moves self to the next entry; false when the block is done.
bool WithIterator_Next(WithIterator* it, CInstance** self);
// Frees the list and restores self and other.
void WithIterator_End(WithIterator* it, CInstance** self, CInstance** other);
// Frees the list only (an exception leaves the block).
void with_iterator_free(WithIterator* it);

// The instance with this id (null for negative ids and unknown ones), through the instance
// world.
CInstance* FindInstanceById(int32_t id);

// Reads target.id[index] and reports a failure with the messages compiled reads expect:
// the pending index error, the missing instance, or "Variable Get".
bool Variable_GetFromIdChecked_2(int32_t target, int32_t id, int32_t array_index, RValue* out);

// The object index of the running bytecode frame's self, used when a failed read names
// target -1; the interpreter installs it (nothing runs bytecode here, so -1 prints).
using BytecodeSelfObjectFn = int32_t (*)();
void Variable_SetBytecodeSelfObject(BytecodeSelfObjectFn fn);
BytecodeSelfObjectFn Variable_BytecodeSelfObject();
