// The built-ins of the room-layer area: layers, elements and instances on layers, backgrounds,
// sprites, tilemaps and tile data words, tile elements, and tilemap and tile drawing.
#pragma once

// Supplies the functions of the layer registrar's rows (the sequence rows come from the
// sequence area); installed as the layer registrar, it runs before those rows register.
void Layer_RegisterBuiltins();

// The families Layer_RegisterBuiltins supplies.
void Tilemap_SupplyBuiltins();
