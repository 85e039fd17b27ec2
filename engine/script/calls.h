// Calls from compiled code: built-ins by index, extension functions, any function id,
// method values, and the objects calls need (method values, statics, locals, accessors).
#pragma once

#include <cstdint>

struct RValue;
class QJObjectBase;
class CInstance;

// Calls built-in index with copies of the argc values behind args. The result is released
// and made undefined first; the current built-in is set around the call. An index outside
// the table calls nothing.
RValue& Builtin_Call(CInstance* self, CInstance* other, RValue& result, int argc, int32_t index,
                     RValue** args);
// Calls extension function id (500,000 + index) by its kind; other kinds call nothing.
RValue& CallExtensionFunction(CInstance* self, CInstance* other, RValue& result, int argc, int32_t id,
                              RValue** args);
// Calls whatever a function id names: a built-in, a script or an extension function.
RValue& Code_CallFunctionId(CInstance* self, CInstance* other, RValue& result, int argc, int32_t id,
                            RValue** args);
// Calls a method value (or a number naming a built-in or a script). A bound method runs with
// its bound self. Raises "argument is not a method, unable to call" or "attempting to call
// invalid function with script index %d".
RValue& CallMethodValue(CInstance* self, CInstance* other, RValue& result, int argc, const RValue& callee,
                        RValue** args);

// out becomes a new method value calling function id (a built-in or 100,000 + a script),
// bound to self when self is given, with the script's statics struct.
void MakeMethodValue(RValue* out, int32_t function_id, QJObjectBase* self);
// out becomes a new unbound method object with no function.
void RValue_NewMethodObject(RValue* out);
// The function id a method value calls, or -1 (a native body or no method).
int32_t Method_FunctionId(const RValue& method);
// "function" followed by a space and the function's name when it has one.
const char* MethodToString(const RValue& method, char* buffer, int32_t size);

// The shared "[[Method]]" prototype of method values and statics structs, made on first use.
QJObjectBase* Method_GetPrototype();
// A new statics struct: extensible, class "[[Method]]", the method prototype, kept alive.
QJObjectBase* NewStaticsObject();
// The statics struct of script number (100,000 + index), made on first use; null below
// 100,000 or for a script that does not exist. The same object on every call.
QJObjectBase* GetScriptStatics(int32_t script_number);
// A struct of class "Locals" without prototype, with room for slot_count members.
QJObjectBase* CreateLocalsObject(int32_t slot_count);

// The forwarders compiled code reaches members through.
RValue* object_get_var_for_read(QJObjectBase* object, int32_t id);
RValue* object_get_var_for_write(QJObjectBase* object, int32_t id);

// Installs the script runtime's answers into the object runtime's services (variable
// names, method calls, built-in and script counts) and the `method` hook of the argument
// readers. Start-up calls it once, before any script runs.
void ScriptRuntime_InstallServices();
