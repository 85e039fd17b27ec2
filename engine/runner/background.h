// Background and tileset assets: the table read from the "BGND" chunk with each asset's
// texture-page entry and tile geometry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ChunkContext;
class DataReader;

// The texture-page entry's eleven 16-bit fields.
struct BackgroundPageEntry {
    int16_t src_x, src_y, src_w, src_h;
    int16_t dst_x, dst_y, dst_w, dst_h;
    int16_t bound_w, bound_h;
    int16_t page;
};

class CBackgroundAsset {
public:
    CBackgroundAsset() = default;
    ~CBackgroundAsset() { Clear(); }
    CBackgroundAsset(const CBackgroundAsset&) = delete;
    CBackgroundAsset& operator=(const CBackgroundAsset&) = delete;

    // Reads one record; false on a malformed record.
    bool LoadFromChunk(DataReader& file, uint32_t record_offset);
    void Clear();
    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }
    // The entry when the asset has one, else null (the texture id is then the texture).
    const BackgroundPageEntry* GetEntry() const { return entry; }
    int32_t GetTexture() const { return texture; }
    // Replaces an owned entry by one for the bitmap; an entry from the file is kept.
    void BuildOwnEntry(int32_t bitmap_width, int32_t bitmap_height);
    // Frees the texture and makes a new one from the bitmap (loaded at once when preload is
    // set); -1 without a bitmap.
    void CreateTexture();
    // Draws part (left, top, width, height, in pixels) of the image at (x, y), scaled, turned
    // by angle degrees, with the four corner colours (top left, top right, bottom right,
    // bottom left) and alpha: through the entry when there is one, else the texture. False
    // when nothing was drawn.
    bool DrawGeneral(float left, float top, float width, float height, float x, float y, float xscale, float yscale,
                     float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) const;

    int32_t width = 0, height = 0;
    bool transparent = false, smooth = false, preload = false;
    bool owns_entry = false;
    int32_t texture = -1;
    void* bitmap = nullptr;  // a CBitmap32 held in memory (run-time assets)
    const BackgroundPageEntry* entry = nullptr;
    int32_t tile_width = 0, tile_height = 0;
    int32_t sep_h = 0, sep_v = 0;
    int32_t tile_columns = 0;
    int32_t frame_count = 0;
    int32_t tile_count = 0;
    int32_t collision_sprite = -1;
    int64_t frame_length = 0;
    std::vector<uint32_t> tile_frames;  // tile count x frame count
};

// Texture services of the drawing layer; null entries are passed over.
struct BackgroundHooks {
    void (*texture_free)(int32_t texture) = nullptr;
    // A new texture page from the bitmap, loaded at once when preload is set; -1 on failure.
    int32_t (*texture_from_bitmap)(void* bitmap, bool preload) = nullptr;
    void (*bitmap_delete)(void* bitmap) = nullptr;
};
BackgroundHooks& Background_Hooks();

void Background_Init();
// The "BGND" chunk reader.
void Background_Load(ChunkContext& chunk);
CBackgroundAsset* Background_AtIndex(int32_t index);
bool Background_Exists(int32_t index);
const char* Background_GetName(int32_t index);
int32_t Background_FindByName(const char* name);
void Background_CollectIds(std::vector<int32_t>& out);
int32_t Background_Count();
void Background_InitTextures();
void Background_Free();
