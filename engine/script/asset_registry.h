// The asset kinds that scripts name by index or by name: each owning area registers how its
// assets are counted, tested, named, found and listed, and the resource built-ins look assets up
// through this one table. Also the three ways a resource built-in reads an asset argument.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/script/knl/knl_constants.h"

struct RValue;

// The kinds of asset a reference can name; a reference's type is 0x1000000 + the kind. Kind 12
// is the tilemap element and names no asset.
enum AssetKind : int32_t {
    k_AssetObject = knl::asset_object,
    k_AssetSprite = knl::asset_sprite,
    k_AssetSound = knl::asset_sound,
    k_AssetRoom = knl::asset_room,
    k_AssetPath = knl::asset_path,
    k_AssetScript = knl::asset_script,
    k_AssetFont = knl::asset_font,
    k_AssetTimeline = knl::asset_timeline,
    k_AssetShader = knl::asset_shader,
    k_AssetSequence = knl::asset_sequence,
    k_AssetAnimCurve = knl::asset_animationcurve,
    k_AssetParticleSystem = knl::asset_particlesystem,
    k_AssetTileset = knl::asset_tiles,
};

// What an owning area answers about its kind. Every entry must be set.
struct AssetKindOps {
    int32_t (*count)();                               // slots, empty ones included
    bool (*exists)(int32_t index);                    // the slot holds an asset
    const char* (*name)(int32_t index);               // the asset's name, null when none
    int32_t (*find)(const char* name);                // the index of an exact name, -1 when none
    void (*collect)(std::vector<int32_t>& out);       // what asset_get_ids lists, in its order
    bool empty_slot_is_invalid = false;               // strict reads refuse an empty slot too
};

// Registers (or replaces) the operations of a kind; false for a number that names no kind or
// operations with an empty entry.
bool Asset_RegisterKind(int32_t kind, const AssetKindOps& ops);
// The operations of a kind, null when no area registered it.
const AssetKindOps* Asset_Kind(int32_t kind);
// Forgets every registration (tests).
void Asset_ClearKinds();
// Whether the number names an asset kind (0 to 11 and 13).
bool Asset_IsKind(int32_t kind);

// The asset's name, or null for a number that names no kind, an index out of range or an
// empty slot.
const char* Asset_GetName(int32_t index, int32_t kind);
// The index of the first asset named exactly name, searching the kinds in the fixed order
// object, sprite, sound, tileset, path, font, timeline, script, room, shader, sequence,
// animation curve, particle system; kind gets its kind. -1 (kind untouched) when none.
int32_t Asset_FindByName(const char* name, int32_t* kind);
// What asset_get_ids lists for a kind; nothing for a number that names no kind.
void Asset_CollectIds(int32_t kind, std::vector<int32_t>& out);

// How a resource built-in reads an asset argument.
enum class AssetArgMode {
    Exists,  // anything: a wrong-typed reference, undefined or a struct gives -1 silently
    Name,    // the type is checked, the range is not
    Strict,  // type and range (and, for sprites, the slot) are checked
};
// The index an asset argument names (a number's integer part, or a reference of the kind's
// type). A refused argument raises "%s argument %d incorrect type (%s) expecting a %s" or
// "%s argument %d invalid reference to (%s) - requested %d max is %d"; *ok (when given) tells
// whether the argument was accepted.
int32_t AssetArg_Index(RValue* args, int i, int32_t kind, AssetArgMode mode, bool* ok = nullptr);
