// Nine-slice settings of a sprite: four borders that cut each frame into a 3 x 3 grid, the switch
// that turns nine-slice drawing on, a tile mode for each edge and the centre, and the tile
// geometry cache the drawing fills. The settings are a script struct ("NineSlice", object kind
// 20) so scripts read and change them as properties; a collector proxy keeps a sprite's struct
// alive while the sprite holds it.
#pragma once

#include <cstdint>

#include "engine/core/qj_object.h"
#include "engine/script/knl/knl_constants.h"

class CSprite;
class DataReader;

constexpr int32_t k_NineSliceObjectKind = 20;

enum NineSliceTileMode : int32_t {
    k_nineslice_stretch = knl::nineslice_stretch,
    k_nineslice_repeat = knl::nineslice_repeat,
    k_nineslice_mirror = knl::nineslice_mirror,
    k_nineslice_single = knl::nineslice_blank,
    k_nineslice_hide = knl::nineslice_hide,
};

// The triangles of one drawn size of one frame, without origin, rotation and translation.
struct NineSliceCache {
    bool dirty = true;
    float width = 0.0f, height = 0.0f;
    int32_t spriteIndex = 0;
    int32_t frame = 0;
    float originX = 0.0f, originY = 0.0f;
    int32_t capacity = 0, count = 0;
    float* positions = nullptr;  // capacity (x, y) pairs
    float* texcoords = nullptr;  // capacity (u, v) pairs
    // Appends one vertex, doubling both arrays when full.
    void AddVertex(float x, float y, float u, float v);
    ~NineSliceCache();
};

struct CNineSliceData : public QJObjectBase {
    CNineSliceData();
    void DeleteThis(int flag) override;
    void Free(int flag) override;
    void FreeDeferred(int flag, GCDeferredLists* lists) override;

    // Draws frame of sprite through the settings: (x, y) is where the origin lands, (w, h) the
    // signed drawn size, angle in degrees; stretched draws ignore the origin.
    void Draw(float x, float y, float w, float h, float angle, uint32_t colour, float alpha, int32_t frame,
              CSprite* sprite, bool ignore_origin);
    void BuildTileCache(float w, float h, int32_t frame, CSprite* sprite);
    void DrawTileCache(float x, float y, float angle, uint32_t colour, float alpha, CSprite* sprite,
                       bool ignore_origin);
    // The number of cache rebuilds so far (for tests and statistics).
    static int64_t RebuildCount();

    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool enabled = false;
    int32_t tilemode[5] = {0, 0, 0, 0, 0};  // left, top, right, bottom edge, centre
    NineSliceCache cache;
};

// The collector proxy of a sprite that holds a nine-slice struct (object kind 7).
struct Sprite_GCProxy : public QJObjectBase {
    explicit Sprite_GCProxy(CSprite* sprite);
    bool Mark(uint32_t* bitmap, int32_t bit_count) override;
    void Free(int flag) override;
    void FreeDeferred(int flag, GCDeferredLists* lists) override;
    CSprite* m_sprite;
};

// A new struct with the settings of source (cache dirty).
CNineSliceData* NineSlice_Copy(const CNineSliceData* source);
// The ten words of a nine-slice block at the file offset; null when it does not fit the file.
CNineSliceData* NineSlice_Load(DataReader& file, uint32_t offset);
bool NineSlice_Enabled(const CNineSliceData* data);
// Deletes a struct that a sprite owned outright (the collector is off).
void NineSlice_Free(CNineSliceData* data);
// The struct behind a value, or null when the value is no nine-slice struct.
CNineSliceData* NineSlice_FromValue(const RValue* value);
// The drawing entry the sprite hooks take.
void NineSlice_DrawHook(CNineSliceData* data, float x, float y, float w, float h, float angle, uint32_t colour,
                        float alpha, int32_t frame, CSprite* sprite, bool stretched);
