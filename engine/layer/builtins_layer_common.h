// What the layer, element, tilemap and tile built-ins share: results, the argument-count test,
// the target room, the layer argument (a name or an id) and the element argument.
#pragma once

#include <cstdint>

#include "engine/core/rvalue.h"
#include "engine/layer/layer_manager.h"

class CInstance;
class CRoom;

namespace layer_builtins {

void set_real(RValue& r, double value);
void set_bool(RValue& r, bool value);
// A reference value (layer or tilemap) of an id.
void set_ref(RValue& r, int32_t type, int32_t id);

// False after raising message as a runtime error when argc differs from n.
bool count_is(int argc, int n, const char* message);

// The room the layer built-ins act on; null when none.
inline CRoom* target_room() { return CLayerManager::GetTargetRoom(); }
// A layer argument: a text names a layer (first match ignoring case, in depth order); anything
// else is a layer id or reference (an argument of the wrong type raises its error). Null when
// there is no room or no such layer.
CLayer* layer_arg(CRoom* room, RValue* args, int i);
// A layer id or reference only (texts are converted as numbers).
CLayer* layer_id_arg(CRoom* room, RValue* args, int i);
// The element of an id in the room (any kind), null when none.
CLayerElement* element(CRoom* room, int32_t id);
// The first element of the layer's list (from its head) with that id, null when none.
CLayerElement* first_with_id(CLayer* layer, int32_t id);
// Whether the built-in's room is the one running now (new elements are built then).
bool is_current(CRoom* room);

}  // namespace layer_builtins
