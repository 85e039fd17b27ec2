// The background table, the "BGND" reader and the assets' entries and textures.
#include "engine/runner/background.h"

#include <cstring>

#include "engine/datafile/chunk_registry.h"
#include "engine/datafile/data_reader.h"
#include "engine/draw/page_draw.h"
#include "engine/gfx/image/bitmap32.h"

namespace {

struct BackgroundTable {
    std::vector<CBackgroundAsset*> assets;
    std::vector<std::string> names;
};
BackgroundTable g_table;
BackgroundHooks g_hooks;

}  // namespace

BackgroundHooks& Background_Hooks() { return g_hooks; }

void CBackgroundAsset::Clear() {
    if (bitmap != nullptr && g_hooks.bitmap_delete) g_hooks.bitmap_delete(bitmap);
    bitmap = nullptr;
    width = height = 0;
    transparent = smooth = preload = false;
    collision_sprite = -1;
    if (owns_entry) delete entry;
    owns_entry = false;
    entry = nullptr;
    if (texture >= 0 && g_hooks.texture_free) g_hooks.texture_free(texture);
    texture = -1;
    tile_width = tile_height = sep_h = sep_v = tile_columns = 0;
}

bool CBackgroundAsset::LoadFromChunk(DataReader& file, uint32_t at) {
    Clear();
    DataReader r = file.window(at, 24);
    transparent = r.u32_at(4) != 0;
    smooth = r.u32_at(8) != 0;
    preload = r.u32_at(12) != 0;
    uint32_t entry_at = r.u32_at(16);
    uint32_t version = r.u32_at(20);
    if (!r.ok()) return false;
    if (entry_at != 0) {
        // The entry lives in the loaded file and is read in place (2-byte aligned fields).
        uint8_t* bytes = file.mutable_at(entry_at, sizeof(BackgroundPageEntry));
        if (bytes == nullptr) return false;
        entry = reinterpret_cast<const BackgroundPageEntry*>(bytes);
        DataReader e = file.window(entry_at, 22);
        width = int16_t(e.u16_at(16));
        height = int16_t(e.u16_at(18));
    }
    if (version >= 2) {
        DataReader t = file.window(at + 24, 40);
        tile_width = t.i32_at(0);
        tile_height = t.i32_at(4);
        sep_h = t.i32_at(8);
        sep_v = t.i32_at(12);
        tile_columns = t.i32_at(16);
        frame_count = t.i32_at(20);
        tile_count = t.i32_at(24);
        collision_sprite = t.i32_at(28);
        frame_length = int64_t(t.u64_at(32));
        if (!t.ok()) return false;
        uint64_t cells = uint64_t(uint32_t(tile_count)) * uint64_t(uint32_t(frame_count));
        DataReader frames = file.from(at + 64);
        if (tile_count < 0 || frame_count < 0 || !frames.fits(cells, 4)) return false;
        tile_frames.resize(size_t(cells));
        for (uint64_t i = 0; i < cells; ++i) tile_frames[size_t(i)] = frames.u32();
    }
    return true;
}

void CBackgroundAsset::BuildOwnEntry(int32_t bw, int32_t bh) {
    if (entry != nullptr && !owns_entry) return;
    if (owns_entry) delete entry;
    auto* e = new BackgroundPageEntry{};
    e->src_w = e->dst_w = e->bound_w = int16_t(bw);
    e->src_h = e->dst_h = e->bound_h = int16_t(bh);
    e->page = int16_t(texture);
    entry = e;
    owns_entry = true;
}

void CBackgroundAsset::CreateTexture() {
    if (texture >= 0 && g_hooks.texture_free) g_hooks.texture_free(texture);
    texture = bitmap != nullptr && g_hooks.texture_from_bitmap ? g_hooks.texture_from_bitmap(bitmap, preload) : -1;
}

bool CBackgroundAsset::DrawGeneral(float left, float top, float w, float h, float x, float y, float xscale,
                                   float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                   float alpha) const {
    const float radians = angle * (3.1415927f / 180.0f);
    // The asset's entry has the texture-page entry's layout, field for field.
    static_assert(sizeof(BackgroundPageEntry) == 22, "a background's entry is a texture-page entry");
    if (entry != nullptr)
        return TPE_DrawGeneral(reinterpret_cast<TPE*>(const_cast<BackgroundPageEntry*>(entry)), left, top, w, h, x, y,
                               xscale, yscale, radians, c1, c2, c3, c4, alpha);
    return TexturePage_DrawGeneral(texture, left, top, w, h, x, y, xscale, yscale, radians, c1, c2, c3, c4, alpha);
}

void Background_Init() { Background_Free(); }

void Background_Load(ChunkContext& chunk) {
    DataReader& r = chunk.payload;
    uint32_t n = r.u32();
    if (!r.fits(n, 4)) return;
    if (g_table.assets.size() < n) {
        g_table.assets.resize(n, nullptr);
        g_table.names.resize(n);
    }
    DataReader file = r.from(0);
    for (uint32_t i = 0; i < n && r.ok(); ++i) {
        uint32_t at = r.u32();
        if (at == 0) continue;
        auto* a = new CBackgroundAsset();
        delete g_table.assets[i];
        g_table.assets[i] = a;
        DataReader rec = file.window(at, 4);
        const char* name = rec.string_at(rec.u32_at(0));
        g_table.names[i] = name != nullptr ? name : "";
        if (!rec.ok() || !a->LoadFromChunk(file, at)) {
            if (r.errors() && !r.errors()->failed()) r.errors()->fail("background %u is malformed", i);
            return;
        }
    }
}

CBackgroundAsset* Background_AtIndex(int32_t index) {
    if (index < 0 || size_t(index) >= g_table.assets.size()) return nullptr;
    return g_table.assets[size_t(index)];
}
bool Background_Exists(int32_t index) { return Background_AtIndex(index) != nullptr; }
const char* Background_GetName(int32_t index) {
    return Background_Exists(index) ? g_table.names[size_t(index)].c_str() : "<undefined>";
}
int32_t Background_FindByName(const char* name) {
    for (size_t i = 0; i < g_table.assets.size(); ++i)
        if (g_table.assets[i] != nullptr && g_table.names[i] == name) return int32_t(i);
    return -1;
}
void Background_CollectIds(std::vector<int32_t>& out) {
    for (size_t i = 0; i < g_table.assets.size(); ++i)
        if (g_table.assets[i] != nullptr) out.push_back(int32_t(i));
}
int32_t Background_Count() { return int32_t(g_table.assets.size()); }

void Background_InitTextures() {
    for (CBackgroundAsset* a : g_table.assets) {
        // Assets from the file draw from their entry; only images held in memory need a page.
        if (a == nullptr || a->bitmap == nullptr) continue;
        a->CreateTexture();
        const auto* image = static_cast<const CBitmap32*>(a->bitmap);
        a->BuildOwnEntry(image->GetWidth(), image->GetHeight());
    }
}

void Background_Free() {
    for (CBackgroundAsset* a : g_table.assets) {
        if (a != nullptr && a->texture >= 0 && g_hooks.texture_free) g_hooks.texture_free(a->texture);
        if (a != nullptr) a->texture = -1;
    }
    for (CBackgroundAsset* a : g_table.assets) delete a;
    g_table.assets.clear();
    g_table.names.clear();
}
