// The language's property model: the ordinary get, put and delete hooks and those of "Array"
// and "Arguments" objects, the walks along the prototype chain, and the conversions to
// primitive, number, integer, text and boolean with equality and ordering. Result codes are
// those of intrinsics.h: 0 done, 1 failed, 2 an exception is pending.
#pragma once

#include <cstdint>

struct RValue;
class QJObjectBase;

// Member attribute bits (the flags word of a member's value).
constexpr uint32_t k_AttrEnumerable = 0x1;
constexpr uint32_t k_AttrConfigurable = 0x2;
constexpr uint32_t k_AttrWritable = 0x4;
constexpr uint32_t k_AttrAll = 7;
constexpr uint32_t k_AttrHidden = 6;  // "length", "callee", "toString"

// ---- property access ----
// The ordinary get hook: out is the member's value as it stands (no reference taken), or
// unset. Slot members are not seen.
bool JS_OrdinaryGet(QJObjectBase* object, RValue* out, const char* name);
// The nearest get hook from the object up its chain, called for the object itself.
void JS_CallGetHook(QJObjectBase* object, RValue* out, const char* name);
// The first set result of the object and each prototype in turn (unset when none).
void JS_GetProperty(QJObjectBase* object, RValue* out, const char* name);
bool JS_HasProperty(QJObjectBase* object, const char* name);
// JS_GetProperty with an accessor pair resolved through its getter (undefined without one).
// Out receives a counted copy of its own, which the caller releases.
void JS_GetValue(QJObjectBase* self, RValue* out, const char* name);
// Element or named member of an "Array" object, else the named member copied; false when
// an ordinary object has no such member.
bool JS_ArrayGet(const RValue* object, const RValue* key, RValue* out);
// The ordinary put hook: 1 stored, 0 rejected, 2 rejected in strict mode. value's flags
// word carries the attributes wanted.
int JS_OrdinaryPut(QJObjectBase* object, const char* name, RValue* value, bool strict);
bool JS_CanPut(QJObjectBase* object, const char* name);
void JS_PutValue(QJObjectBase* object, RValue* value, const char* name, bool strict);
// The ordinary delete hook; out becomes a boolean.
void JS_OrdinaryDelete(QJObjectBase* object, RValue* out, const char* name, bool strict);
bool JS_ArgumentsGet(QJObjectBase* object, RValue* out, const char* name);
int JS_ArgumentsPut(QJObjectBase* object, const char* name, RValue* value, bool strict);
int JS_ArrayPut(QJObjectBase* object, const char* name, RValue* value, bool strict);
bool JS_ArraySetElement(QJObjectBase* object, int32_t index, const RValue* value);
// Installs the ordinary hooks on an object.
void JS_SetOrdinaryHooks(QJObjectBase* object);
void JS_SetArgumentsHooks(QJObjectBase* object);

// ---- conversions ----
int F_JS_ToPrimitive(RValue* out, const RValue* value, int hint);
int JS_OrdinaryToPrimitive(QJObjectBase* object, RValue* out, int hint);
int JS_ToNumber(RValue* out, const RValue* value, bool want_int64);
int JS_ToInt32(RValue* out, const RValue* value);
int JS_ToUint32(RValue* out, const RValue* value);
// out becomes a string value of its own (release it).
int JS_ToString(RValue* out, const RValue* value);
// Writes x into buffer (digits <= 0: shortest round trip); nothing when size is below
// max(digits, 0) + 10.
void JS_NumberToText(char* buffer, double x, int digits, int size);
bool JS_ToBoolean(const RValue* value);
bool JS_IsCallable(const RValue* value);
int JS_AbstractEquals(RValue* out, const RValue* left, const RValue* right);
bool JS_StrictEquals(const RValue* left, const RValue* right);
bool JS_SameValue(const RValue* left, const RValue* right);
int JS_LessThan(RValue* out, const RValue* left, const RValue* right, bool left_first);

// Hints of F_JS_ToPrimitive.
constexpr int k_HintNumber = 0;
constexpr int k_HintString = 1;
