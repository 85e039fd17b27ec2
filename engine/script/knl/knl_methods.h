// What a method value holds: for game code that may take a shorter path while a member still
// holds a method the game itself made, and must take the general one otherwise.
#pragma once

#include "engine/script/knl/knl.h"

namespace knl {

// The native body of a method value made with Method (bound or not), else null. When
// bound_instance is given it receives the instance the method is bound to, or null when it is
// unbound or bound to something else.
MethodBody MethodNativeBody(const Value& method, CInstance** bound_instance = nullptr);
// The struct or instance a method value made with Method is bound to; null when it is unbound
// or not such a method.
QJObjectBase* MethodBoundObject(const Value& method);

} // namespace knl
