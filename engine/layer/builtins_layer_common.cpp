// The shared pieces of the layer built-ins.
#include "engine/layer/builtins_layer_common.h"

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/reference.h"
#include "engine/layer/layer_world.h"

namespace layer_builtins {

void set_real(RValue& r, double value)
{
    value_from_real(&r, value);
    r.flags = 0;
}

void set_bool(RValue& r, bool value)
{
    value_from_bool(&r, value ? 1 : 0);
    r.flags = 0;
}

void set_ref(RValue& r, int32_t type, int32_t id)
{
    value_from_ref(&r, type, id);
    r.flags = 0;
}

bool count_is(int argc, int n, const char* message)
{
    if (argc == n) return true;
    RaiseErrorText(message);
    return false;
}

CLayer* layer_arg(CRoom* room, RValue* args, int i)
{
    if (args[i].Is(RValueKind::String)) {
        if (room == nullptr) return nullptr;
        return CLayerManager::GetLayerFromName(room, QJGS(args, i));
    }
    return layer_id_arg(room, args, i);
}

CLayer* layer_id_arg(CRoom* room, RValue* args, int i)
{
    const int32_t id = GetArgRefIndex(args, i, k_RefLayer, 0, nullptr, true, false);
    return room != nullptr ? CLayerManager::GetLayerFromID(room, id) : nullptr;
}

CLayerElement* element(CRoom* room, int32_t id)
{
    return room != nullptr ? CLayerManager::GetElementFromID(room, id) : nullptr;
}

CLayerElement* first_with_id(CLayer* layer, int32_t id)
{
    for (CLayerElement* e = layer->elements.head; e != nullptr; e = e->next)
        if (e->id == id) return e;
    return nullptr;
}

bool is_current(CRoom* room) { return room != nullptr && room == Layer_CurrentRoom(); }

}  // namespace layer_builtins
