// Skeleton sprites from files: "<dir><base>.atlas" and "<dir><base>.json" beside each other
// and the page images the atlas names, read at once or in the background. In the background
// the files are read (bundle-area files on job workers), the data is built on the worker that
// delivers the last of them, the page files follow the same way, and the texture pages are
// made on the main thread, which then reports "Image Loaded" with status 0, or -4 when a file
// was missing or the skeleton could not be read.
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

// One background skeleton load. The skeleton sprite is made and stored before any read
// starts, so the build always finds it.
struct SkeletonLoad {
    std::string name;  // as the script gave it
    std::string directory;
    int32_t sprite = -1;
    CSkeletonSprite* skeleton = nullptr;
    std::vector<uint8_t> atlas, json;
    std::atomic<int32_t> pending{0};
    std::mutex lock;  // guards the page lists while the build appends to them
    std::vector<std::string> page_paths;
    std::vector<skel::AtlasPage*> pages;
    std::vector<std::vector<uint8_t>> page_bytes;
    int32_t status = 0;
};

struct PageRead {
    SkeletonLoad* load;
    size_t index;
};

void report(const std::string& name, int32_t id, int32_t status)
{
    const int32_t map = DsMap_CreateFromPairs(4, "filename", 0.0, name.c_str(), "id", double(id), nullptr, "http_status",
                                              200.0, nullptr, "status", double(status), nullptr);
    Async_QueueEvent(map, k_image_loaded);
}

void drop(void* arg)
{
    auto* l = static_cast<SkeletonLoad*>(arg);
    delete l->skeleton;
    delete l;
}

// Main thread: the pages get their texture pages, the sprite its skeleton.
void finish(void* arg)
{
    auto* l = static_cast<SkeletonLoad*>(arg);
    CSprite* s = Sprite_AtIndex(l->sprite);
    int32_t status = l->status;
    if (!s) status = -2;
    if (status == 0) {
        for (size_t i = 0; i < l->pages.size(); ++i) {
            if (l->page_bytes[i].empty()) continue;
            const int32_t id = TexturePage_CreateFromImage(l->page_bytes[i].data(), uint32_t(l->page_bytes[i].size()));
            l->pages[i]->renderer_object = new AtlasPageRecord{nullptr, id, false};
            if (const TexturePage* p = TexturePage_Lookup(id))
                if (p->width > 0 && p->height > 0) l->pages[i]->width = p->width, l->pages[i]->height = p->height;
        }
        if (l->skeleton->atlas) {
            l->skeleton->atlas->renderer_object = nullptr;
            for (skel::AtlasRegion* r = l->skeleton->atlas->regions; r; r = r->next) r->ComputeUVs();
        }
        if (!s->TakeSkeleton(l->skeleton)) status = -4;
        l->skeleton = nullptr;
    }
    report(l->name, l->sprite, status);
    drop(l);
}

void page_done(SkeletonLoad* l)
{
    if (l->pending.fetch_sub(1) == 1) Async_RunOnMainThread(finish, l, drop);
}

void page_read(const uint8_t* bytes, size_t size, void* user)
{
    auto* r = static_cast<PageRead*>(user);
    SkeletonLoad* l = r->load;
    if (bytes && size > 0) l->page_bytes[r->index].assign(bytes, bytes + size);
    delete r;
    page_done(l);
}

// Reads one file from the save area at once or from the bundle area on a worker; a file in
// neither area is counted down as missing at once (the load must come to an end).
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
void build(SkeletonLoad* l)
{
    if (l->atlas.empty() || l->json.empty()) {
        l->status = -4;
        Async_RunOnMainThread(finish, l, drop);
        return;
    }
    if (!l->skeleton->Build(reinterpret_cast<const char*>(l->json.data()), uint32_t(l->json.size()),
                            reinterpret_cast<const char*>(l->atlas.data()), uint32_t(l->atlas.size()),
                            l->directory.c_str(), l)) {
        DebugConsole().Output("Error: %s\n", l->skeleton->ErrorText());
        l->status = -4;
        Async_RunOnMainThread(finish, l, drop);
        return;
    }
    l->page_bytes.resize(l->pages.size());
    l->pending.store(int32_t(l->pages.size()) + 1);
    for (size_t i = 0; i < l->pages.size(); ++i) read_file(l->page_paths[i], page_read, new PageRead{l, i});
    page_done(l);
}

void text_read(SkeletonLoad* l, std::vector<uint8_t>* into, const uint8_t* bytes, size_t size)
{
    if (bytes && size > 0) into->assign(bytes, bytes + size);
    if (l->pending.fetch_sub(1) == 1) build(l);
}

void atlas_read(const uint8_t* b, size_t n, void* user)
{
    auto* l = static_cast<SkeletonLoad*>(user);
    text_read(l, &l->atlas, b, n);
}

void json_read(const uint8_t* b, size_t n, void* user)
{
    auto* l = static_cast<SkeletonLoad*>(user);
    text_read(l, &l->json, b, n);
}

}  // namespace

// The page hook's background case: the page is listed and gets its texture when it is in.
void Skeleton_ListAsyncPage(void* entry, skel::AtlasPage* page, const char* path)
{
    auto* l = static_cast<SkeletonLoad*>(entry);
    std::lock_guard<std::mutex> g(l->lock);
    l->page_paths.push_back(path);
    l->pages.push_back(page);
}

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
    auto* l = new SkeletonLoad();
    l->name = source;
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
