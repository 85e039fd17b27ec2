// Conversions of values to plain numbers, booleans, strings, pointers and handles: the general
// converters of compiled code and the argument readers of built-ins with their exact messages.
#pragma once

#include <cstdint>

#include "engine/core/rvalue.h"

struct BuiltinFunction;
struct RefArray;
class QJObjectBase;
class CInstance;

// ---- the built-in being called (set and restored around each built-in call) ----
// Inline: every built-in call sets and restores it.
extern const BuiltinFunction* g_CurrentBuiltin;
inline const BuiltinFunction* Builtin_Current() { return g_CurrentBuiltin; }
inline void Builtin_SetCurrent(const BuiltinFunction* entry) { g_CurrentBuiltin = entry; }
// The entry's name, or "Unknown Function" for null.
const char* GetFunctionName(const BuiltinFunction* entry);

// ---- the language's number conversion (JS_ToNumber) ----
// Writes the number of value into out (kind number, or int64 when allowed and needed) and
// returns true; installed by the language layer. Without it a plain conversion serves:
// numbers and integers as they are, texts by the language's number syntax, anything else NaN.
using ToNumberHook = bool (*)(RValue* out, const RValue* value, bool want_int64);
void Conversion_SetToNumberHook(ToNumberHook hook);
ToNumberHook Conversion_ToNumberHook();
bool Value_ToNumber(RValue* out, const RValue* value, bool want_int64);

// ---- general converters (errors go through RaiseError; the fallback is false / 0 / null) ----
bool RValue_ToBool(const RValue* v);
int32_t RValue_ToInt32(const RValue* v);
int64_t RValue_ToInt64(const RValue* v);
double RValue_ToReal(const RValue* v);
void* RValue_ToPointer(const RValue* v);

inline bool value_as_bool(const RValue* v) { return RValue_ToBool(v); }
inline int32_t value_as_int32(const RValue* v) { return RValue_ToInt32(v); }
inline int64_t value_as_int64(const RValue* v) { return RValue_ToInt64(v); }
inline double value_as_real(const RValue* v) { return v->Is(RValueKind::Number) ? v->real : RValue_ToReal(v); }
inline QJObjectBase* value_as_object(const RValue* v) { return v->Is(RValueKind::Object) ? v->obj : nullptr; }
inline void* PayloadOf(const RValue* v) { return v->ptr; }

// The x86 truncations the converters share: toward zero, and the "integer indefinite" value
// (the smallest integer) for NaN and anything outside the range.
int64_t TruncToInt64(double d);
int32_t TruncToInt32(double d);

// ---- argument readers (args, i): i is zero-based; messages print i + 1 unless noted ----
bool QJGB(RValue* args, int i);
float QJGF(RValue* args, int i);
int32_t QJGI32(RValue* args, int i);
uint32_t QJGU32(RValue* args, int i);
int64_t GetArgInt64(RValue* args, int i);
double QJGR(RValue* args, int i);
// The text of a string argument, or other kinds' text in nursery memory (valid this frame).
const char* QJGS(RValue* args, int i);
void* GetArgPointer(RValue* args, int i);
int64_t GetArgPtrOrNumber(RValue* args, int i);
QJObjectBase* GetArgStruct(RValue* args, int i);
// Messages print the zero-based index.
RefArray* GetArgArray(RValue* args, int i, bool refuse_immutable);
// A method argument itself, or a temporary method (nursery memory) naming a function by
// number or script reference; null after "%s :: argument %d is neither a method or a function".
RValue* GetArgMethod(RValue* args, int i, CInstance* self, CInstance* other);
// The packed reference of the expected type (callers keep the low 32 bits), QJGI32 of plain
// numbers, -1 after a message (which quiet suppresses).
int64_t RValue_ToRefIndex(RValue* args, int i, int32_t expected_type, bool quiet);
// RValue_ToRefIndex, then unless skip_check: 0 <= index < max and, with a table, a non-null
// slot. The index is returned even after "invalid reference".
int32_t GetArgRefIndex(RValue* args, int i, int32_t type, int32_t max, void* const* table, bool skip_check,
                       bool quiet);
using RefValidator = bool (*)(int32_t index);
int32_t GetArgRefIndexChecked(RValue* args, int i, int32_t type, RefValidator validator, bool skip_check, bool quiet);
// False after "%s() must be called in an instance context" when self is not an instance.
bool RequireInstanceContext(const QJObjectBase* self);

// The method maker of the `method` built-in: out = method(undefined, function index).
using MakeMethodHook = void (*)(RValue* out, CInstance* self, CInstance* other, double function_index);
void Conversion_SetMakeMethodHook(MakeMethodHook hook);
MakeMethodHook Conversion_MakeMethodHook();
