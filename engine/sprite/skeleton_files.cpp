// Skeleton sprites from files: "<dir><base>.atlas" and "<dir><base>.json" beside each other
// and the page images the atlas names, read at once or in the background. In the background
// the files are read (bundle-area files on job workers), the data is built on the worker that
// delivers the last of them, the page files follow the same way, and the texture pages are
// made on the main thread, which then reports "Image Loaded" with status 0, or -4 when a file
// was missing or the skeleton could not be read. No job waits by re-submitting itself: each
// read counts the load down, a missing file at once, and the last one moves it on.
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/draw/texture_page.h"
#include "engine/io/async_requests.h"
#include "engine/io/ds_map.h"
#include "engine/io/file_sandbox.h"
#include "engine/skeleton/skel.h"
#include "engine/sprite/skeleton_sprite.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_load.h"
#include "engine/sprite/sprite_table.h"

namespace {

constexpr int32_t k_image_loaded = 60;

std::atomic<int32_t> g_next_load_id{0};
std::atomic<int32_t> g_loads_alive{0};

}  // namespace

// One background skeleton load, handed from the file reads to the build (on the worker that
// delivers the last text), to the page reads and to the main thread. The skeleton sprite is
// made and stored before any read starts, so the build always finds it. States: 1 registered,
// 2 skeleton data built and its pages listed, 3 page files being read, 6 ready to finish,
// 7 finished, 12 no skeleton sprite, 13 a file gave no bytes or the skeleton could not be
// read, 15 the sprite refused the data.
struct TextureLoadEntry {
    int32_t id = 0;
    std::string source;  // as the script gave it
    int32_t sprite = -1;
    CSkeletonSprite* skeleton = nullptr;
    std::string directory;
    std::vector<uint8_t> atlas, json;
    std::atomic<int32_t> pending{0};
    std::atomic<int32_t> state{1};
    std::mutex lock;  // guards the page lists while the build appends to them
    std::vector<std::string> page_paths;
    std::vector<skel::AtlasPage*> pages;
    std::vector<std::vector<uint8_t>> page_bytes;

    TextureLoadEntry() { g_loads_alive.fetch_add(1); }
    ~TextureLoadEntry()
    {
        delete skeleton;
        g_loads_alive.fetch_sub(1);
    }
};

namespace {

struct PageRead {
    TextureLoadEntry* load;
    size_t index;
};

void report(const std::string& name, int32_t id, int32_t status)
{
    const int32_t map = DsMap_CreateFromPairs(4, "filename", 0.0, name.c_str(), "id", double(id), nullptr, "http_status",
                                              200.0, nullptr, "status", double(status), nullptr);
    Async_QueueEvent(map, k_image_loaded);
}

void drop(void* arg) { delete static_cast<TextureLoadEntry*>(arg); }

// Main thread: the sprite takes the finished load and "Image Loaded" reports how it ended.
void finish(void* arg)
{
    auto* l = static_cast<TextureLoadEntry*>(arg);
    CSprite* s = Sprite_AtIndex(l->sprite);
    int32_t status = 0;
    switch (l->state.load()) {
    case 12: status = -3; break;
    case 13: status = -4; break;
    default: break;
    }
    if (!s) {
        status = -2;
    } else if (status == 0) {
        const char* name = s->name;
        const int32_t index = s->index;
        const bool loaded = s->LoadFromTextureEntry(l);
        // The load started from an empty sprite: its table name and index stay.
        s->name = name;
        s->index = index;
        l->state.store(loaded ? 7 : 15);
        status = loaded ? 0 : -6;
    }
    report(l->source, l->sprite, status);
    drop(l);
}

// The load has come to its end (ready to finish, or failed): the main thread takes over and no
// job of it runs any more.
void hand_to_main(TextureLoadEntry* l) { Async_RunOnMainThread(finish, l, drop); }

void page_done(TextureLoadEntry* l)
{
    if (l->pending.fetch_sub(1) == 1) {
        l->state.store(6);
        hand_to_main(l);
    }
}

void page_read(const uint8_t* bytes, size_t size, void* user)
{
    auto* r = static_cast<PageRead*>(user);
    TextureLoadEntry* l = r->load;
    if (bytes && size > 0) l->page_bytes[r->index].assign(bytes, bytes + size);
    delete r;
    page_done(l);
}

// Reads one file from the save area at once or from the bundle area on a worker; a file in
// neither area is counted down as missing at once, so the load always comes to an end.
void read_file(const std::string& name, BundleLoadCallback done, void* user)
{
    std::vector<uint8_t> bytes;
    if (SaveArea_FileExists(name.c_str())) {
        SaveArea_LoadFile(name.c_str(), &bytes);
        done(bytes.data(), bytes.size(), user);
    } else if (!BundleArea_FileExists(name.c_str()) || !BundleArea_LoadFileAsync(name.c_str(), done, user)) {
        done(nullptr, 0, user);
    }
}

// The worker that delivers the last text builds the skeleton data, then reads the pages.
void build(TextureLoadEntry* l)
{
    if (l->atlas.empty() || l->json.empty()) {
        l->state.store(13);
        hand_to_main(l);
        return;
    }
    if (!l->skeleton) {
        l->state.store(12);
        hand_to_main(l);
        return;
    }
    if (!l->skeleton->Build(reinterpret_cast<const char*>(l->json.data()), uint32_t(l->json.size()),
                            reinterpret_cast<const char*>(l->atlas.data()), uint32_t(l->atlas.size()),
                            l->directory.c_str(), l)) {
        DebugConsole().Output("Error: %s\n", l->skeleton->ErrorText());
        l->state.store(13);
        hand_to_main(l);
        return;
    }
    l->state.store(2);
    l->page_bytes.resize(l->pages.size());
    l->pending.store(int32_t(l->pages.size()) + 1);
    l->state.store(3);
    for (size_t i = 0; i < l->pages.size(); ++i) read_file(l->page_paths[i], page_read, new PageRead{l, i});
    page_done(l);
}

void text_read(TextureLoadEntry* l, std::vector<uint8_t>* into, const uint8_t* bytes, size_t size)
{
    if (bytes && size > 0) into->assign(bytes, bytes + size);
    if (l->pending.fetch_sub(1) == 1) build(l);
}

void atlas_read(const uint8_t* b, size_t n, void* user)
{
    auto* l = static_cast<TextureLoadEntry*>(user);
    text_read(l, &l->atlas, b, n);
}

void json_read(const uint8_t* b, size_t n, void* user)
{
    auto* l = static_cast<TextureLoadEntry*>(user);
    text_read(l, &l->json, b, n);
}

}  // namespace

// The page hook's background case: the page is listed and gets its texture when it is in.
void Skeleton_ListAsyncPage(void* entry, skel::AtlasPage* page, const char* path)
{
    auto* l = static_cast<TextureLoadEntry*>(entry);
    std::lock_guard<std::mutex> g(l->lock);
    l->page_paths.push_back(path);
    l->pages.push_back(page);
}

bool Skeleton_FinishAsyncPages(TextureLoadEntry* l)
{
    if (!l || !l->skeleton || !l->skeleton->atlas || l->skeleton->atlas->renderer_object != l) return false;
    for (size_t i = 0; i < l->pages.size() && i < l->page_bytes.size(); ++i) {
        if (!l->pages[i] || l->page_bytes[i].empty()) continue;
        const int32_t id = TexturePage_CreateFromImage(l->page_bytes[i].data(), uint32_t(l->page_bytes[i].size()));
        l->pages[i]->renderer_object = new AtlasPageRecord{nullptr, id, false};
        if (const TexturePage* p = TexturePage_Lookup(id))
            if (p->width > 0 && p->height > 0) l->pages[i]->width = p->width, l->pages[i]->height = p->height;
    }
    l->skeleton->atlas->renderer_object = nullptr;
    // The regions' texture coordinates follow the sizes of the page images.
    for (skel::AtlasRegion* r = l->skeleton->atlas->regions; r; r = r->next) r->ComputeUVs();
    return true;
}

bool CSprite::LoadFromTextureEntry(TextureLoadEntry* entry)
{
    Clear();
    // Background loads hand over skeleton data only.
    if (!entry || !entry->skeleton) return false;
    Skeleton_FinishAsyncPages(entry);
    if (!entry->skeleton->IsValid()) return false;
    CSkeletonSprite* data = entry->skeleton;
    entry->skeleton = nullptr;
    return TakeSkeleton(data);
}

int32_t Skeleton_PendingLoads() { return g_loads_alive.load(); }

void Skeleton_SplitPath(const char* path, std::string* directory, std::string* base)
{
    const std::string p = path ? path : "";
    const size_t sep = p.find_last_of("/\\");
    *directory = sep == std::string::npos ? std::string() : p.substr(0, sep + 1);
    std::string rest = sep == std::string::npos ? p : p.substr(sep + 1);
    const size_t dot = rest.find_last_of('.');
    *base = dot == std::string::npos ? rest : rest.substr(0, dot);
}

bool CSkeletonSprite::ReadFiles(const char* base, const char* directory)
{
    const std::string stem = std::string(directory) + base;
    std::vector<uint8_t> atlas_bytes, json_bytes;
    const bool have_atlas = Sprite_ReadAreaFile((stem + ".atlas").c_str(), &atlas_bytes);
    const bool have_json = Sprite_ReadAreaFile((stem + ".json").c_str(), &json_bytes);
    if (!have_atlas || !have_json) return false;
    atlas = skel::Atlas_Read(reinterpret_cast<const char*>(atlas_bytes.data()), atlas_bytes.size(), directory, nullptr);
    if (atlas && atlas->regions)
        DebugConsole().Output("First region name: %s, x: %d, y: %d\n", atlas->regions->name.c_str(), atlas->regions->x,
                              atlas->regions->y);
    if (atlas && atlas->pages)
        DebugConsole().Output("First page name: %s, size: %d, %d\n", atlas->pages->name.c_str(), atlas->pages->width,
                              atlas->pages->height);
    jsonReader = skel::JsonReader_Create(atlas);
    skeletonData = skel::JsonReader_Read(jsonReader, reinterpret_cast<const char*>(json_bytes.data()), json_bytes.size());
    if (!skeletonData) {
        DebugConsole().Output("Error: %s\n", jsonReader->error.c_str());
        return false;
    }
    if (skeletonData->default_skin)
        DebugConsole().Output("Default skin name: %s\n", skeletonData->default_skin->name.c_str());
    return true;
}

CSkeletonSprite* CSkeletonSprite::LoadFromFiles(const char* path, int32_t)
{
    Clear();
    std::string directory, base;
    Skeleton_SplitPath(path, &directory, &base);
    Skeleton_PageQueue().count = 0;
    ReadFiles(base.c_str(), directory.c_str());
    return this;
}

int32_t Skeleton_AddAsync(const char* source, int32_t sprite)
{
    auto* l = new TextureLoadEntry();
    l->id = g_next_load_id.fetch_add(1);
    l->source = source;
    l->sprite = sprite;
    // The skeleton sprite exists before any read can finish and start the build.
    l->skeleton = new CSkeletonSprite();
    Skeleton_PageQueue().count = 0;
    std::string base;
    Skeleton_SplitPath(source, &l->directory, &base);
    const std::string stem = l->directory + base;
    l->pending.store(2);
    read_file(stem + ".atlas", atlas_read, l);
    read_file(stem + ".json", json_read, l);
    return sprite;
}
