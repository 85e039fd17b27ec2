// The language's object layer: the base object prototype, function objects over built-ins,
// native bodies and compiled scripts, accessor pairs, "Arguments" and error objects, `new`,
// `instanceof` and `typeof`, the intrinsic built-ins compiled code calls by reserved names,
// and the text form of structs.
#pragma once

#include <cstdint>

#include "engine/core/object_services.h"
#include "engine/script/builtin_registry.h"

struct RValue;
class QJObjectBase;
class CInstance;

// The class names this layer gives its objects.
extern const char* const k_ClassObject;     // "Object"
extern const char* const k_ClassFunction;   // "Function"
extern const char* const k_ClassArguments;  // "Arguments"
extern const char* const k_ClassArray;      // "Array"
extern const char* const k_ClassError;      // "Error"
extern const char* const k_ClassAccessorPair;

// Result codes of calls and conversions: 0 done, 1 not called / failed, 2 exception pending.
constexpr int k_JsOk = 0;
constexpr int k_JsFailed = 1;
constexpr int k_JsPending = 2;

// ---- prototypes and plain objects ----
// The base object prototype ("Object", kind 29, a "toString" function object); made once.
QJObjectBase* JS_CreateBaseObjectPrototype();
// out becomes a struct value holding a new plain struct (extensible, "Object", base prototype).
void JS_NewPlainObject(RValue* out);
// Gives an object made elsewhere the plain-struct shape (the object runtime's service).
void JS_InitPlainObject(QJObjectBase* object);

// ---- function objects ----
// A function object over a registered built-in (called with the built-in signature); its
// "length" is length; with constructible set it may be used with `new` and gets the construct
// hook that makes a new plain struct. A function the registry does not know gives an object
// that calls nothing.
QJObjectBase* JS_CreateFunctionObject(BuiltinFn native, int32_t length, bool constructible);
// The same over a native body of the engine's own (self is the object it runs for).
QJObjectBase* JS_CreateNativeFunctionObject(ScriptFunction body, int32_t length, bool constructible);
// Whether an object is a function object (object kind 3).
bool IsFunctionObject(const QJObjectBase* object);
// The prototype objects that `new` makes with a function get: a script's statics struct, or
// the prototype a constructible native function object was given. Null when it has none.
QJObjectBase* Function_ConstructorPrototype(QJObjectBase* function);
// Whether `new` may make objects with the function (its constructor flag) and whether it has
// the construct hook that `@@new@@` calls.
bool Function_IsConstructor(const QJObjectBase* function);
bool Function_HasConstructHook(const QJObjectBase* function);

// Calls value when it is a struct value holding a function object: 1 when it is not (nothing
// is called), else CallFunctionObject's result.
int CallIfMethod(CInstance* self, CInstance* other, RValue* result, const RValue* value, int32_t argc,
                 RValue** args);
int CallIfMethodOnSelf(CInstance* self, RValue* result, const RValue* value, int32_t argc, RValue** args);
// Calls a function object (its bound self replaces self); 0, or 2 when an exception is pending.
int CallFunctionObject(CInstance* self, CInstance* other, RValue* result, QJObjectBase* function, int32_t argc,
                       RValue** args);

// ---- accessor pairs ----
// A struct value holding a new accessor pair: slot 0 the getter, slot 1 the setter (either
// may be unset).
void JS_NewAccessorPair(RValue* out, const RValue* getter, const RValue* setter);
// The pair behind a struct value, or null.
QJObjectBase* JS_AccessorPairOf(const RValue* value);
// Call slot 0 (no arguments) or slot 1 (the value to store) of the pair in value, with self
// as self and other. A missing getter makes out undefined.
void CallAccessorGetter(QJObjectBase* self, RValue* out, const RValue* value);
void CallAccessorSetter(QJObjectBase* self, const RValue* stored, const RValue* value);

// ---- other objects ----
// A new "Arguments" object for a call of function with argc values.
void JS_CreateArgumentsObject(RValue* out, QJObjectBase* function, int32_t argc, RValue** args, bool with_callee);
// A new error object: message = argument 0 as text, name, callstack = "".
void JS_CreateErrorObject(const char* name, QJObjectBase* prototype, RValue* out, int32_t argc, RValue* args);
// The first instance or struct that a target number names, or null.
QJObjectBase* ResolveTargetObject(CInstance* self, CInstance* other, int32_t target);

// ---- exceptions (the interpreter's side; nothing interprets code here) ----
// Makes value the pending exception and unwinds: with no interpreter frame to catch it, a
// runtime-error struct is thrown as the script exception and anything else is reported as
// "Unable to find a handler for exception ...".
void JS_Throw(const RValue* value);
void JS_ThrowReferenceError(const char* message);
bool JS_ExceptionPending();
// The game's handler of uncaught exceptions (undefined when none).
const RValue& JS_UnhandledExceptionHandler();

// ---- text ----
// The "toString" of the base prototype: "{ name : value, ... }" (a built-in body; self is the
// struct).
void StructToText(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The text StructToText gives for an object.
void StructToText_Object(QJObjectBase* object, RValue* out);

// ---- the intrinsics native code calls directly (built-in signature) ----
// `new`: argument 0 the constructor (a method value, or a script id naming the global
// variable that holds the constructor), then its arguments.
void Intrinsic_NewKNLObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// instanceof: argument 0 the function (right side), argument 1 the value (left side).
void Intrinsic_InstanceOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void Intrinsic_TypeOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// ---- registration and start-up ----
// Registers the intrinsic built-ins, in their fixed order.
void Intrinsics_Register();
// Installs the layer's answers into the runtime's hooks: plain structs' prototype, the
// property read and toString of the value text, JS_ToNumber for the conversions, JS_ToString
// for exception reports, the exception prototype's toString and the unhandled-exception
// handler. Start-up calls it after ScriptRuntime_InstallServices.
void Language_InstallServices();
// Forgets the prototypes and the handler (a new pass of the restart loop, tests).
void Language_Reset();
