// The built-ins of the room-layer area: layers, elements and instances on layers, backgrounds,
// sprites, tilemaps and tile data words, tile elements, and tilemap and tile drawing.
#pragma once

// Supplies the functions of the layer registrar's rows (the sequence rows come from the
// sequence area); installed as the layer registrar, it runs before those rows register.
void Layer_RegisterBuiltins();

// The families Layer_RegisterBuiltins supplies.
void Layer_SupplyLayerBuiltins();
void Layer_SupplyElementBuiltins();
void Tilemap_SupplyBuiltins();

// The forced draw depth of layer_force_draw_depth (clamped to -16000..16000) and its switch.
bool Layer_IsDrawDepthForced();
float Layer_ForcedDrawDepth();
