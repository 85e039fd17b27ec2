// The sprite area's start-up: the SPRT reader, the shapes provider of the instance collisions,
// the sprite hook of fonts and text, and the sprite built-ins.
#pragma once

#include <cstdint>

#include "engine/script/builtin_registry.h"

// Everything below in one call (the app calls it before start-up).
void Sprite_Install();
// The sprite table becomes the provider of sprite shapes and masks for instance collisions.
void Sprite_InstallShapes();
// Fonts made from sprites and text drawing reach sprites through the text area's hooks.
void Sprite_InstallTextHooks();
// Supplies the graphics rows of the draw_sprite family and the sprite rows of the resource group.
void Sprite_ProvideBuiltins();
// The function those rows supply under the name, or null: game code that works the plain case
// of a sprite built-in in place asks whether a call of the name still runs it.
BuiltinFn Sprite_BuiltinFunction(const char* name);
// Supplies sprite_get_info (called by Sprite_ProvideBuiltins).
int32_t Sprite_ProvideInfoBuiltins();
// Supplies sprite_get_nineslice, sprite_set_nineslice and sprite_nineslice_create.
int32_t Sprite_ProvideNineSliceBuiltins();
// Supplies the skeleton built-ins (animations, skins, attachments, slots, bones, bounds, drawing).
int32_t Sprite_ProvideSkeletonBuiltins();
// The skeleton runtime's memory and atlas page hooks (the app calls it before the game data is read).
void Skeleton_InstallRuntimeHooks();
// Supplies sprite_add, sprite_add_ext and sprite_replace.
int32_t Sprite_ProvideAddBuiltins();
// The nine-slice and vector drawers in the sprite hooks (the app calls it with the others).
void Sprite_InstallFormHooks();
