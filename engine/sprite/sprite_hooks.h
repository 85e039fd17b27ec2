// Calls from sprites into the areas that own the parts a sprite may carry (embedded sequences,
// nine-slice settings, vector frames, skeletons). Each may be left null: the part is then
// absent (not read from records, never enabled, drawn as nothing).
#pragma once

#include <cstdint>

class CSprite;
class DataReader;
struct CSequence;
struct CNineSliceData;
struct CSkeletonSprite;

struct SpriteAreaHooks {
    // Reads the sequence record at the file offset and gives its origin; null when it can't.
    CSequence* (*sequence_load)(DataReader& file, uint32_t offset, float* xorigin, float* yorigin) = nullptr;
    void (*sequence_free)(CSequence* sequence) = nullptr;
    // Reads the ten words of a nine-slice block at the file offset.
    CNineSliceData* (*nine_slice_load)(DataReader& file, uint32_t offset) = nullptr;
    bool (*nine_slice_enabled)(const CNineSliceData* data) = nullptr;
    void (*nine_slice_draw)(CNineSliceData* data, float x, float y, float w, float h, float angle, uint32_t colour,
                            float alpha, int32_t frame, CSprite* sprite, bool stretched) = nullptr;
    void (*nine_slice_free)(CNineSliceData* data) = nullptr;
    // Vector frames (angle in degrees).
    void (*vector_draw)(CSprite* sprite, int32_t frame, float xorigin, float yorigin, float x, float y, float xscale,
                        float yscale, float angle, uint32_t colour, float alpha) = nullptr;
    void (*skeleton_draw)(CSkeletonSprite* skeleton, float subimg, float x, float y, float xscale, float yscale,
                          float angle, uint32_t colour, float alpha, CSprite* sprite) = nullptr;
    // Marks every instance that uses the sprite for a bounding-box update.
    void (*instances_sprite_changed)(int32_t sprite) = nullptr;
    // The running room's size (the region draw_sprite_tiled covers); false without a room.
    bool (*room_size)(int32_t* width, int32_t* height) = nullptr;
};

SpriteAreaHooks& Sprite_AreaHooks();
