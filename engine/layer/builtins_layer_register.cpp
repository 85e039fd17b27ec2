// The layer registrar: every family of the area supplies its rows of the layer list, whose
// order (kept with the other registrars' lists) fixes the built-ins' indices.
#include "engine/layer/builtins_layer.h"

void Layer_RegisterBuiltins()
{
    Layer_SupplyLayerBuiltins();
    Layer_SupplyElementBuiltins();
    Tilemap_SupplyBuiltins();
}
