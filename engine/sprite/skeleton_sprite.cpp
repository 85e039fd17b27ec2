// Skeleton sprite data: the skeleton block of the game data (unscrambling, the page queue),
// the page-texture hooks of the runtime, destruction, and the read-only queries and lists.
#include "engine/sprite/skeleton_sprite.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "engine/core/console.h"
#include "engine/core/memory_manager.h"
#include "engine/core/rvalue.h"
#include "engine/datafile/format/chunk_format.h"
#include "engine/draw/texture_page.h"
#include "engine/gfx/image/image_decoders.h"
#include "engine/io/ds_list.h"
#include "engine/io/ds_map.h"
#include "engine/io/path_routines.h"
#include "engine/skeleton/skel.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_load.h"

namespace {

AtlasPageQueue g_queue;
bool g_disposing = false;

void append_string(int32_t list, const char* text)
{
    CDS_List* l = DsList_Get(list);
    if (!l) return;
    RValue v;
    RValue_InitString(&v, text);
    l->Add(&v);
    free_value(&v);
}

uint32_t word(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// A page image file: its texture page and size, -1 when it is missing or not an image.
int32_t page_from_file(const char* path, int32_t* w, int32_t* h)
{
    std::vector<uint8_t> bytes;
    if (!Sprite_ReadAreaFile(path, &bytes) || bytes.size() < 4) return -1;
    const uint8_t* b = bytes.data();
    const uint32_t n = uint32_t(bytes.size());
    *w = *h = 0;
    if (std::memcmp(b, "RAW ", 4) == 0) {
        if (n < 16) return -1;
        const int32_t rw = int32_t(word(b + 4)), rh = int32_t(word(b + 8));
        if (rw <= 0 || rh <= 0 || uint64_t(rw) * uint64_t(rh) * 4 > n - 16) return -1;
        *w = rw, *h = rh;
        return TexturePage_CreateFromBitmap(rw, rh, b + 16);
    }
    const bool png = b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G';
    const bool qoi = std::memcmp(b, "fioq", 4) == 0 || std::memcmp(b, "2zoq", 4) == 0 || std::memcmp(b, "qoif", 4) == 0;
    if (png || qoi || word(b) == 0x5CA1AB13u) {
        const int32_t id = TexturePage_CreateFromImage(b, n);
        if (const TexturePage* p = TexturePage_Lookup(id)) *w = p->width, *h = p->height;
        return id;
    }
    uint8_t* pixels = nullptr;
    bool gif = false;
    if (std::memcmp(b, "GIF8", 4) == 0) {
        pixels = ReadGIF(b, n, w, h, 0, false);
        gif = true;
    } else if (b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) {
        pixels = ReadJPEG(b, n, w, h);
    }
    if (!pixels) return -1;
    const int32_t id = TexturePage_CreateFromBitmap(*w, *h, pixels);
    if (gif) GIF_FreePixels(pixels);
    else JPEG_FreePixels(pixels);
    return id;
}

// Page names come from atlas files. A name that is absolute, or whose ".." parts climb above
// the area the atlas was read from (above the atlas's own directory when the script named it
// with an absolute path), would read a file outside the save and bundle areas: such a page is
// refused, whatever the sandbox settings allow.
bool page_path_allowed(const skel::AtlasPage* page, const char* path)
{
    const std::string name = page->name.c_str();
    const std::string full = path ? path : "";
    const bool absolute_name =
        !name.empty() && (name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':'));
    bool allowed = !absolute_name && full.size() >= name.size();
    if (allowed) {
        const std::string directory = full.substr(0, full.size() - name.size());
        if (!directory.empty() && (directory[0] == '/' || directory[0] == '\\')) {
            allowed = Path_IsWithin(Path_Lexical("/", full), Path_Lexical("/", directory));
        } else {
            allowed = Path_IsWithin(Path_Lexical("/area", full), "/area");
        }
    }
    if (!allowed)
        DebugConsole().Output("Skeleton atlas page '%s' refused: its name leads out of the save and bundle areas\n",
                              name.c_str());
    return allowed;
}

}  // namespace

int32_t AtlasPageRecord::TexturePage() const { return tpe ? int32_t(tpe->page) : id; }

AtlasPageQueue& Skeleton_PageQueue() { return g_queue; }

void Skeleton_Unscramble(uint8_t* bytes, uint32_t length)
{
    uint32_t k = datafile::k_SkeletonScrambleSeed;
    for (uint32_t i = 0; i < length; ++i) {
        bytes[i] = uint8_t(bytes[i] - k);
        k = (k * (k + 1)) & 0xFF;
    }
}

void Skeleton_CreatePageTexture(skel::AtlasPage* page, const char* path)
{
    const bool from_files = (page->atlas && page->atlas->renderer_object) || g_queue.count <= 0;
    if (from_files && !page_path_allowed(page, path)) return;
    if (page->atlas && page->atlas->renderer_object) {
        // A background load: the page is listed in the entry and gets its texture later.
        extern void Skeleton_ListAsyncPage(void* entry, skel::AtlasPage* page, const char* path);
        Skeleton_ListAsyncPage(page->atlas->renderer_object, page, path);
        return;
    }
    if (g_queue.count > 0) {
        const size_t i = size_t(g_queue.cursor);
        auto* r = new AtlasPageRecord{g_queue.tpes[i], -1, false};
        page->width = g_queue.widths[i];
        page->height = g_queue.heights[i];
        page->renderer_object = r;
        // The last descriptor serves every further page.
        if (g_queue.cursor < g_queue.count - 1) ++g_queue.cursor;
        return;
    }
    int32_t w = 0, h = 0;
    const int32_t id = page_from_file(path, &w, &h);
    if (id < 0) return;
    page->renderer_object = new AtlasPageRecord{nullptr, id, false};
    if (w > 0 && h > 0) page->width = w, page->height = h;
}

void Skeleton_DisposePageTexture(skel::AtlasPage* page)
{
    auto* r = static_cast<AtlasPageRecord*>(page->renderer_object);
    if (!r || !g_disposing) return;
    if (r->id != -1 && !r->shared) TexturePage_Free(r->id);
    delete r;
    page->renderer_object = nullptr;
}

CSkeletonSprite::~CSkeletonSprite() { Clear(); }

void CSkeletonSprite::Clear()
{
    skel::SkeletonData_Free(skeletonData);
    skel::JsonReader_Free(jsonReader);
    skel::SkeletonClipping_Free(clipper);
    g_disposing = true;
    skel::Atlas_Free(atlas);
    g_disposing = false;
    skeletonData = nullptr;
    jsonReader = nullptr;
    clipper = nullptr;
    atlas = nullptr;
    premultiplied = false;
}

bool CSkeletonSprite::Build(const char* json, uint32_t json_length, const char* atlas_text, uint32_t atlas_length,
                            const char* directory, void* renderer_object)
{
    atlas = skel::Atlas_Read(atlas_text, atlas_length, directory, renderer_object);
    jsonReader = skel::JsonReader_Create(atlas);
    skeletonData = skel::JsonReader_Read(jsonReader, json, json_length);
    return skeletonData != nullptr;
}

CSkeletonSprite* CSkeletonSprite::LoadFromData(uint8_t* data, uint32_t json_length, uint32_t atlas_length,
                                               int32_t page_width, int32_t page_height, TPE* first_page)
{
    Clear();
    g_queue.widths.assign(1, page_width);
    g_queue.heights.assign(1, page_height);
    // The block names no entry of its own: its page is the record's first frame entry.
    g_queue.tpes.assign(1, first_page);
    g_queue.count = 1;
    g_queue.cursor = 0;
    Skeleton_Unscramble(data, json_length);
    Skeleton_Unscramble(data + json_length, atlas_length);
    Build(reinterpret_cast<const char*>(data), json_length, reinterpret_cast<const char*>(data + json_length),
          atlas_length, "", nullptr);
    return this;
}

CSkeletonSprite* CSkeletonSprite::LoadFromPagedData(uint8_t* data, uint32_t json_length, uint32_t atlas_length,
                                                    int32_t pages, const uint8_t* records, CSprite* sprite)
{
    Clear();
    const size_t n = size_t(std::max(pages, 0));
    g_queue.widths.assign(n, 0);
    g_queue.heights.assign(n, 0);
    g_queue.tpes.assign(n, nullptr);
    for (size_t i = 0; i < n; ++i) {
        g_queue.widths[i] = int32_t(word(records + 12 * i));
        g_queue.heights[i] = int32_t(word(records + 12 * i + 4));
        g_queue.tpes[i] = sprite && sprite->frameTPEs ? sprite->frameTPEs[i] : nullptr;
    }
    g_queue.count = int32_t(n);
    g_queue.cursor = 0;
    Skeleton_Unscramble(data, json_length);
    Skeleton_Unscramble(data + json_length, atlas_length);
    Build(reinterpret_cast<const char*>(data), json_length, reinterpret_cast<const char*>(data + json_length),
          atlas_length, "", nullptr);
    return this;
}

bool CSkeletonSprite::IsValid() const { return jsonReader && skeletonData && atlas; }

const char* CSkeletonSprite::ErrorText() const
{
    if (jsonReader && !jsonReader->error.empty()) return jsonReader->error.c_str();
    if (!atlas) return "the atlas holds no page";
    return "";
}

int32_t CSkeletonSprite::GetAtlasPageCount() const { return atlas ? atlas->PageCount() : 0; }

int32_t CSkeletonSprite::GetAtlasPageTexture(int32_t n) const
{
    if (!atlas || !atlas->pages) return -1;
    skel::AtlasPage* p = atlas->pages;
    if (n > 0) {
        skel::AtlasPage* q = atlas->pages;
        for (int32_t i = 0; i < n && q; ++i) q = q->next;
        // The list ended before the page: the first one answers.
        p = q ? q : atlas->pages;
    }
    auto* r = static_cast<const AtlasPageRecord*>(p->renderer_object);
    return r ? r->TexturePage() : -1;
}

void CSkeletonSprite::ListAnimations(int32_t list) const
{
    if (!skeletonData) return;
    for (const skel::Animation* a : skeletonData->animations) append_string(list, a->name.c_str());
}

void CSkeletonSprite::ListSkins(int32_t list) const
{
    if (!skeletonData) return;
    for (const skel::Skin* s : skeletonData->skins) append_string(list, s->name.c_str());
}

void CSkeletonSprite::ListBones(int32_t list) const
{
    if (!skeletonData) return;
    for (const skel::BoneData* b : skeletonData->bones) append_string(list, b->name.c_str());
}

void CSkeletonSprite::ListSlots(int32_t list) const
{
    if (!skeletonData) return;
    for (const skel::SlotData* s : skeletonData->slots) append_string(list, s->name.c_str());
}

void CSkeletonSprite::ListSlotData(int32_t list) const
{
    CDS_List* l = DsList_Get(list);
    if (!l || !skeletonData) return;
    for (const skel::SlotData* s : skeletonData->slots) {
        const int32_t map = DsMap_CreateFromPairs(3, "name", 0.0, s->name.c_str(), "bone", 0.0, s->bone->name.c_str(),
                                                  "attachment", 0.0,
                                                  s->has_attachment ? s->attachment_name.c_str() : "(none)");
        RValue v;
        value_from_real(&v, double(map));
        l->Add(&v);
    }
}

std::vector<std::string> CSkeletonSprite::GetSlotAttachmentNames(const char* slot) const
{
    std::vector<std::string> out;
    const skel::SlotData* s = skeletonData ? skeletonData->FindSlot(slot) : nullptr;
    if (!s) return out;
    std::set<std::string> names;
    for (const skel::Skin* skin : skeletonData->skins)
        for (const skel::SkinEntry& e : skin->entries)
            if (e.slot_index == s->index) names.insert(e.name.c_str());
    out.assign(names.begin(), names.end());
    return out;
}

void Skeleton_InstallRuntimeHooks()
{
    skel::MemoryHooks m;
    m.alloc = [](size_t n) { return MemoryManager_Alloc(n, __FILE__, __LINE__, false); };
    m.free = [](void* p) { MemoryManager_Free(p); };
    skel::SetMemoryHooks(m);
    skel::SetAtlasHooks({Skeleton_CreatePageTexture, Skeleton_DisposePageTexture});
}
