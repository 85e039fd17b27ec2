// The conventions of accessor properties of engine-backed script objects: the index a getter
// or setter receives and the answers getters give.
#pragma once

#include <cstdint>

struct RValue;
class QJObjectBase;

// The index an accessor call carries (argument pos, an int64 value): k_NoIndex for the whole
// property. A missing or non-integer argument counts as the whole property.
int64_t Property_Index(int32_t argc, RValue** args, int32_t pos);
// The test every scalar getter and setter begins with: false after "trying to index a property
// which is not an array" when the index is not the whole property.
bool Property_CheckScalar(int64_t index);
// Getter answers: a real, a string (an absent text reads as ""), an object or the real -1.
void Property_ReturnReal(RValue* result, double value);
void Property_ReturnText(RValue* result, const char* text);
void Property_ReturnObject(RValue* result, QJObjectBase* object);
// A new array of object values, one per item, in order (the result of an array property read).
void Property_ReturnObjectArray(RValue* result, QJObjectBase* const* items, int32_t count);
// The text a setter stores: the string argument reader's conversion of the value.
const char* Property_Text(RValue* value);
