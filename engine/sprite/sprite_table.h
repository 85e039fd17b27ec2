// The sprite table: every sprite by index, their names and the name map, the SPRT chunk, and
// the small shared routines that live beside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CSprite;
class DataReader;

// ---- lookups (Sprite_Exists is the instance area's, answered through the shapes provider) ----
// The sprite at an index; null outside the table and for an empty slot. Inline: every drawn
// and updated instance asks for its sprite.
extern std::vector<CSprite*> g_SpriteTable;
inline CSprite* Sprite_AtIndex(int32_t index)
{
    return index >= 0 && size_t(index) < g_SpriteTable.size() ? g_SpriteTable[size_t(index)] : nullptr;
}
int32_t Sprite_Find(const char* name);
// The slot's name, or "<undefined>".
const char* Sprite_GetName(int32_t index);
int32_t Sprite_Count();
int32_t Sprite_CountExisting();
void Sprite_CollectIds(std::vector<int32_t>* out);

// ---- life cycle ----
void Sprite_Init();
// The SPRT payload: count, then count absolute record offsets (0 leaves the slot empty).
bool Sprite_Load(DataReader& payload);
void Sprite_InitTextures();
void Sprite_FreeAll();
// Registers the SPRT reader of the second pass.
void Sprite_RegisterReader();

// ---- creating and removing ----
int32_t Sprite_CreateNew();
bool Sprite_Assign(int32_t destination, int32_t source);
bool Sprite_Delete(int32_t index);
int32_t Sprite_Duplicate(int32_t index);
// sprite_add: a new sprite from an image file (the save area, then the bundle area) or a vector
// file (".qjs"); -1 (and no slot kept) when the file is missing or does not load. Web addresses
// are refused with a console line.
int32_t Sprite_AddFromSource(const char* source, int32_t count, bool precise, bool remove_background, bool smooth,
                             int32_t xorigin, int32_t yorigin);
// sprite_replace: the sprite's frames from an image file; false when the index is outside the
// table, the file is missing or does not load.
bool Sprite_Replace(int32_t index, const char* source, int32_t count, bool precise, bool remove_background,
                    bool smooth, int32_t xorigin, int32_t yorigin);
// sprite_add_ext: a new, empty sprite whose frames are read and decoded in the background and
// built in a later frame, announced by an "Image Loaded" async event; -1 (with that event,
// status -3 or -4) when the file is missing or a vector file does not load.
int32_t Sprite_AddFromSourceAsync(const char* source, int32_t count, int32_t xorigin, int32_t yorigin, bool prefetch);
// Whether a source names a web address ("http://" or "https://").
bool Sprite_IsWebSource(const char* source);
// A new sprite whose one frame is the surface's rectangle; -1 when the surface can't be read.
int32_t Sprite_CreateFromSurface(int32_t surface, int32_t x, int32_t y, int32_t w, int32_t h, bool remove_background,
                                 bool smooth, int32_t xorigin, int32_t yorigin);

// ---- shared routines ----
float FloatWrap(float a, float b);
bool CStringEquals(const char* a, const char* b);
// The text of the last skeleton error (a 1024-byte buffer).
const char* Sprite_SkeletonErrorText();
void Sprite_SetSkeletonErrorText(const char* text);
// The skeleton errors counted while the game's sprites were read go with those sprites, so a
// game that follows in the same process (a restart, a change of game) starts with none.
void Sprite_ClearSkeletonErrors();
