// The resource group's area: asset kinds, the TAGS and LANG chunks and the built-ins of the
// resource rows that the runner's areas answer (asset look-up, scripts, objects, rooms,
// timelines, tilesets, tags, paths and the sprite rows the sprite area leaves).
#pragma once

#include <cstdint>

struct RValue;

// Registers the asset kinds of objects, sounds, rooms, scripts, fonts, timelines, shaders and
// tilesets in the asset table and the name look-up behind asset_get_index.
void Resource_RegisterAssetKinds();
// Supplies every resource row this area answers (call before the registrars run).
void Resource_ProvideBuiltins();
// Registers the TAGS and LANG readers, the asset kinds and the built-ins.
void Resource_Install();
// Forgets the tags and the language table of the pass that ended.
void Resource_EndPass();

// The one body of asset_has_tags (require_all) and asset_has_any_tag, after their argument
// checks: argument 0 the asset (a name, or an index with its kind in argument 2 or a reference
// of its own type), argument 1 a tag name or an array of them (other elements skipped; another
// shape prints its line on the debug console and answers false).
bool Asset_HasTags(int argc, RValue* args, bool require_all);

// A new array value in result holding a reference (type, index) per index.
void Resource_RefArray(RValue& result, int32_t type, const int32_t* indices, int32_t count);

