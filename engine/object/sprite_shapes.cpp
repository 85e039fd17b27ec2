// The sprite-shape provider the box and hit tests consult.
#include "engine/object/sprite_shapes.h"

namespace {
ISpriteShapes* g_shapes = nullptr;
}

void Object_SetSpriteShapes(ISpriteShapes* shapes) { g_shapes = shapes; }
ISpriteShapes* Object_SpriteShapes() { return g_shapes; }

bool Sprite_Shape(int32_t sprite, SpriteShape* out)
{
    return g_shapes != nullptr && sprite >= 0 && g_shapes->shape(sprite, out);
}

bool Sprite_Exists(int32_t sprite)
{
    SpriteShape s;
    return Sprite_Shape(sprite, &s);
}
