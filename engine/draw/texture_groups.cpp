// The texture-group table: the TGIN reader, lookups by name and page, the groups' load status
// and the names of their page files.
#include "engine/draw/texture_groups.h"

#include <strings.h>

#include <cstdio>

#include "engine/datafile/chunk_registry.h"
#include "engine/datafile/data_reader.h"
#include "engine/draw/texture_page.h"
#include "engine/draw/texture_page_internal.h"
#include "engine/draw/texture_page_services.h"

// Empty before any code runs (no guard to test at each look-up).
constinit std::vector<TextureGroup> g_TextureGroups;

namespace {

std::vector<TextureGroup>& groups() { return g_TextureGroups; }

// A list at an absolute offset: a count, then that many 32-bit ids. False when it does not
// lie inside the file.
bool read_list(DataReader& r, uint32_t at, std::vector<int32_t>* out)
{
    out->clear();
    if (at == 0) return true;
    if (uint64_t(at) + 4 > r.file_size()) return false;
    DataReader head = r.window(at, 4);
    const uint32_t count = head.u32();
    if (!head.ok() || uint64_t(at) + 4 + uint64_t(count) * 4 > r.file_size()) return false;
    DataReader items = r.window(at + 4, count * 4);
    out->reserve(count);
    for (uint32_t i = 0; i < count; ++i) out->push_back(items.i32());
    return items.ok();
}

std::string text_at(DataReader& r, uint32_t at)
{
    if (at == 0 || at >= r.file_size()) return "";
    const char* s = r.string_at(at);
    return s ? s : "";
}

void TextureGroup_LoadChunk(ChunkContext& chunk)
{
    if (!TextureGroup_Load(chunk.payload)) {
        TextureGroup_Clear();
        return;
    }
    // Groups read after the pages were made map their lists now, as the page reader would.
    std::vector<int32_t> ids;
    for (int32_t id = 0; id < TexturePage_Count(); ++id) {
        const TexturePage* page = TexturePage_Lookup(id);
        if (!page || page->sourceIndex < 0) continue;
        if (size_t(page->sourceIndex) >= ids.size()) ids.resize(size_t(page->sourceIndex) + 1, -1);
        ids[size_t(page->sourceIndex)] = id;
    }
    if (!ids.empty()) TexturePage_CurrentLoader().PagesLoaded(ids.data(), int32_t(ids.size()));
}

}  // namespace

bool TextureGroup_Load(DataReader& payload)
{
    TextureGroup_Clear();
    const uint32_t version = payload.u32();
    const uint32_t count = payload.u32();
    if (!payload.ok() || version > 1 || !payload.fits(count, 4)) return false;
    std::vector<TextureGroup> table(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = payload.u32();
        if (!payload.ok() || uint64_t(at) + 32 > payload.file_size()) return false;
        DataReader record = payload.window(at, 32);
        TextureGroup& g = table[i];
        g.name = text_at(payload, record.u32());
        g.directory = text_at(payload, record.u32());
        g.extension = text_at(payload, record.u32());
        g.loadType = record.i32();
        const uint32_t lists[4] = {record.u32(), record.u32(), record.u32(), record.u32()};
        if (!record.ok() || !read_list(payload, lists[0], &g.pages) || !read_list(payload, lists[1], &g.sprites) ||
            !read_list(payload, lists[2], &g.fonts) || !read_list(payload, lists[3], &g.tilesets))
            return false;
        g.loaded = g.loadType == 0;
    }
    groups() = std::move(table);
    return true;
}

void TextureGroup_Clear() { groups().clear(); }
int32_t TextureGroup_Count() { return int32_t(groups().size()); }

TextureGroup* TextureGroup_Find(const char* name, int32_t* index)
{
    if (index) *index = -1;
    if (!name) return nullptr;
    for (size_t i = 0; i < groups().size(); ++i) {
        if (strcasecmp(groups()[i].name.c_str(), name) != 0) continue;
        if (index) *index = int32_t(i);
        return &groups()[i];
    }
    return nullptr;
}

TextureGroup* TextureGroup_FindByPage(int32_t page, int32_t* index)
{
    if (index) *index = -1;
    for (size_t i = 0; i < groups().size(); ++i) {
        for (int32_t p : groups()[i].pages) {
            if (p != page) continue;
            if (index) *index = int32_t(i);
            return &groups()[i];
        }
    }
    return nullptr;
}

void TextureGroup_UpdateStatus(int32_t index)
{
    TextureGroup* g = TextureGroup_At(index);
    if (!g) return;
    g->loaded = g->fetched = true;
    g->failed = false;
    const PageTextureServices& services = TexturePage_TextureServices();
    for (int32_t id : g->pages) {
        const TexturePage* page = TexturePage_Lookup(id);
        // A page whose file failed marks the group failed (before its missing texture ends
        // the scan, so a waiting group request learns of it).
        if (page && page->loadError != 0) g->failed = true;
        if (!page || !page->texture || page->borrowed) {
            g->loaded = g->fetched = false;
            return;
        }
        if (!services.is_resident || !services.is_resident(page->texture)) g->fetched = false;
    }
}

int32_t TextureGroup_GetStatus(int32_t index)
{
    const TextureGroup* g = TextureGroup_At(index);
    if (!g) return -1;
    if (g->fetched) return 3;
    if (g->loaded) return 2;
    return TextureLoad_GroupRequestPending(index) ? 1 : 0;
}

std::string TextureGroup_PageFileName(int32_t id)
{
    const TexturePage* page = TexturePage_Lookup(id);
    const TextureGroup* g = page ? TextureGroup_At(page->group) : nullptr;
    char name[260];
    if (!g)
        std::snprintf(name, sizeof name, "texture_%d.qjtex", page ? page->sourceIndex : id);
    else if (!g->directory.empty())
        std::snprintf(name, sizeof name, "%s/%s_%d%s", g->directory.c_str(), g->name.c_str(), page->groupPageNumber,
                      g->extension.c_str());
    else
        std::snprintf(name, sizeof name, "%s_%d%s", g->name.c_str(), page->groupPageNumber, g->extension.c_str());
    return name;
}

void TextureGroup_RegisterReader() { RegisterChunkReader("TGIN", ChunkPass::Second, TextureGroup_LoadChunk); }
