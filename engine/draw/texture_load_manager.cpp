// The texture-load manager: texture requests (one page) and group requests (a dynamic group),
// each a state machine stepped once per call when asynchronous and run to its end when not.
// Page files are read on job-manager workers; their callbacks change only the data and the
// state of the request they name, under the texture-load lock ("TextureLoadMutex", recursive:
// the update holds it while the machines run and they take it again). Textures are created
// and installed on the main thread.
#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <mutex>

#include "engine/core/console.h"
#include "engine/draw/texture_groups.h"
#include "engine/draw/texture_page.h"
#include "engine/draw/texture_page_internal.h"
#include "engine/draw/texture_page_services.h"
#include "engine/gfx/batcher.h"

namespace {

struct TextureRequest {
    int32_t id = 0;
    int32_t page = -1;
    bool decode = false;  // also make the device texture
    std::string file;
    std::vector<uint8_t> data;
    bool has_data = false;
    std::atomic<int32_t> state{0};
    bool cancelled = false;
};

struct GroupRequest {
    int32_t id = 0;
    int32_t group = -1;
    bool prefetch = false;
    std::atomic<int32_t> state{0};
    bool cancelled = false;
};

// Ids count up per kind and wrap to 0 when they would turn negative.
int32_t next_id(int32_t& counter)
{
    const int32_t id = counter;
    counter = counter == INT32_MAX ? 0 : counter + 1;
    return id;
}

}  // namespace

class TextureLoadManager : public TexturePageLoader {
public:
    std::recursive_mutex lock;  // "TextureLoadMutex"
    std::list<std::unique_ptr<TextureRequest>> textures;
    std::list<std::unique_ptr<GroupRequest>> group_requests;
    // The file data a page's texture object decodes from: it lives as long as the texture.
    std::map<int32_t, std::vector<uint8_t>> blobs;
    int32_t texture_ids = 0, group_ids = 0;
    bool implicit = true, debug = false, asynchronous = true;
    int32_t default_sprite = -1;
    TextureFileServices files;
    int32_t (*sprite_page)(int32_t) = nullptr;

    bool LoadTexture(TextureRequest* r, bool async);
    bool ProcessGroupRequest(GroupRequest* r, bool async);
    void OnFileLoaded(const uint8_t* bytes, size_t size, int32_t id);
    TextureRequest* FindTextureRequest(int32_t id);
    void Install(TextureRequest* r);

    // ---- TexturePageLoader ----
    bool ImplicitLoading() const override { return implicit; }
    bool GroupIsDynamic(int32_t group) const override
    {
        const TextureGroup* g = TextureGroup_At(group);
        return g && g->loadType == 1;
    }
    bool GroupLoaded(int32_t group) const override
    {
        const TextureGroup* g = TextureGroup_At(group);
        return g && g->loaded;
    }
    bool GroupRequestPending(int32_t group) override { return TextureLoad_GroupRequestPending(group); }
    void RequestGroup(int32_t group, bool synchronous) override
    {
        TextureLoad_LoadGroup(group, false, asynchronous && !synchronous);
    }
    bool PageRequestPending(int32_t page) override
    {
        std::lock_guard<std::recursive_mutex> hold(lock);
        for (auto& r : textures)
            if (r->page == page && !r->cancelled) return true;
        return false;
    }
    void RequestPage(int32_t page, bool synchronous) override
    {
        const bool async = asynchronous && !synchronous;
        auto r = std::make_unique<TextureRequest>();
        r->id = next_id(texture_ids);
        r->page = page;
        r->decode = true;
        if (async) {
            TextureRequest* raw = r.get();
            {
                std::lock_guard<std::recursive_mutex> hold(lock);
                textures.push_back(std::move(r));
            }
            LoadTexture(raw, true);
        } else {
            LoadTexture(r.get(), false);
        }
    }
    int32_t DefaultSpritePage() const override
    {
        return default_sprite >= 0 && sprite_page ? sprite_page(default_sprite) : -1;
    }
    const char* GroupNameOfPage(int32_t page) const override
    {
        const TextureGroup* g = TextureGroup_FindByPage(page);
        return g ? g->name.c_str() : nullptr;
    }
    void PageFreed(int32_t page) override
    {
        blobs.erase(page);
        int32_t index = -1;
        if (TextureGroup* g = TextureGroup_FindByPage(page, &index)) g->loaded = g->fetched = false;
    }
    void AllPagesFreed() override
    {
        blobs.clear();
        for (int32_t i = 0; i < TextureGroup_Count(); ++i) {
            TextureGroup* g = TextureGroup_At(i);
            if (g->loadType != 0) g->loaded = g->fetched = false;
        }
    }
    void PageTextureReady(int32_t page) override
    {
        int32_t index = -1;
        if (TextureGroup_FindByPage(page, &index)) TextureGroup_UpdateStatus(index);
    }
    // The groups' page lists become page ids; each listed page learns its group and number.
    void PagesLoaded(const int32_t* page_ids, int32_t count) override
    {
        for (int32_t gi = 0; gi < TextureGroup_Count(); ++gi) {
            TextureGroup* g = TextureGroup_At(gi);
            for (size_t j = 0; j < g->pages.size(); ++j) {
                int32_t& p = g->pages[j];
                if (p < 0 || p >= count) continue;
                p = page_ids[p];
                if (TexturePage* page = TexturePage_Lookup(p)) {
                    page->group = gi;
                    page->groupPageNumber = int32_t(j);
                    page->internalGroup = g->Internal();
                }
            }
        }
    }
};

namespace {

TextureLoadManager& manager()
{
    static TextureLoadManager m;
    return m;
}

bool page_ready(const TexturePage* p) { return p && p->texture && !p->borrowed; }

void file_loaded(const uint8_t* bytes, size_t size, void* user)
{
    manager().OnFileLoaded(bytes, size, int32_t(reinterpret_cast<intptr_t>(user)));
}

void refresh_group_of(int32_t page)
{
    int32_t index = -1;
    if (TextureGroup_FindByPage(page, &index)) TextureGroup_UpdateStatus(index);
}

}  // namespace

TextureRequest* TextureLoadManager::FindTextureRequest(int32_t id)
{
    for (auto& r : textures)
        if (r->id == id) return r.get();
    return nullptr;
}

void TextureLoadManager::OnFileLoaded(const uint8_t* bytes, size_t size, int32_t id)
{
    std::lock_guard<std::recursive_mutex> hold(lock);
    TextureRequest* r = FindTextureRequest(id);
    if (!r) return;  // gone: nothing to hand the data to
    if (bytes && size > 0) {
        r->data.assign(bytes, bytes + size);
        r->has_data = true;
        r->state.exchange(r->decode ? 3 : 5);
    } else {
        r->state.exchange(12);
    }
}

void TextureLoadManager::Install(TextureRequest* r)
{
    TexturePage* page = TexturePage_Lookup(r->page);
    const PageTextureServices& services = TexturePage_TextureServices();
    if (debug)
        DebugConsole().Output("Loaded texture - %s - %d(%08x)\n", r->file.c_str(), int(r->data.size()),
                              unsigned(r->data.size()));
    std::vector<uint8_t>& kept = blobs[r->page];
    kept = std::move(r->data);
    r->has_data = false;
    int32_t w = 0, h = 0;
    GRTexture* texture = services.create_from_image
                             ? services.create_from_image(kept.data(), uint32_t(kept.size()), true, &w, &h)
                             : nullptr;
    if (!texture) {
        // Not an image the texture objects know (an unknown magic, or the raw form): the page
        // counts as failed and nothing is installed.
        blobs.erase(r->page);
        page->loadError = -1;
        r->state = 12;
        return;
    }
    page->width = int16_t(w);
    page->height = int16_t(h);
    page->loadError = 0;
    TexturePage_InstallTexture(r->page, texture);
    r->state = r->decode ? 7 : 8;
}

bool TextureLoadManager::LoadTexture(TextureRequest* r, bool async)
{
    for (;;) {
        TexturePage* page = TexturePage_Lookup(r->page);
        switch (r->state.load()) {
        case 0:
            r->state = page ? 1 : 11;
            if (async) return true;
            break;
        case 1: {
            if (r->cancelled) { r->state = 9; break; }
            if (!page) { r->state = 11; break; }
            if (page_ready(page)) { r->state = r->decode ? 7 : 8; break; }
            r->file = TextureGroup_PageFileName(r->page);
            bool read = false;
            if (files.save_exists && files.save_exists(r->file.c_str()) && files.load_save) {
                read = files.load_save(r->file.c_str(), &r->data);
            } else if (async) {
                r->state = 2;
                if (files.load_bundle_async &&
                    files.load_bundle_async(r->file.c_str(), file_loaded, reinterpret_cast<void*>(intptr_t(r->id))))
                    return true;
                page->loadError = -1;
                r->state = 12;
                break;
            } else if (files.load_bundle) {
                read = files.load_bundle(r->file.c_str(), &r->data);
            }
            r->has_data = read && !r->data.empty();
            if (!r->has_data) {
                page->loadError = -1;
                r->state = 12;
                break;
            }
            r->state = async && r->decode ? 3 : 5;
            if (async) return true;
            break;
        }
        case 2:
            return true;  // a worker is reading
        case 3:
        case 5:
            // Page files are not decoded on workers here: the texture object decodes its file
            // on first use, as it does for the pages inside the data file.
            if (r->cancelled) { r->data.clear(); r->state = 9; break; }
            if (page_ready(page)) { r->data.clear(); r->state = r->decode ? 7 : 8; break; }
            if (!page || !r->has_data) {
                if (page) page->loadError = -1;
                r->state = 12;
                break;
            }
            Install(r);
            if (async) return true;
            break;
        case 7:
            if (r->cancelled) { r->state = 9; break; }
            if (page_ready(page) && TexturePage_TextureServices().prefetch)
                TexturePage_TextureServices().prefetch(page->texture);
            r->state = 8;
            break;
        case 8:
        case 9:
            refresh_group_of(r->page);
            r->state = 10;
            return true;
        case 11:
        case 12:
        case 13:
        case 14:
            // A worker that found no file only set the state; the page learns it here.
            if (page && r->state.load() != 11) page->loadError = -1;
            refresh_group_of(r->page);
            r->state = 10;
            return false;
        default:
            return true;  // 10: finished, removed by the update
        }
        if (async) return true;  // one step per call
    }
}

bool TextureLoadManager::ProcessGroupRequest(GroupRequest* r, bool async)
{
    for (;;) {
        TextureGroup* g = TextureGroup_At(r->group);
        switch (r->state.load()) {
        case 0:
            if (!g) { r->state = 5; break; }
            for (int32_t page : g->pages) {
                if (!TexturePage_Lookup(page)) continue;
                auto t = std::make_unique<TextureRequest>();
                t->id = next_id(texture_ids);
                t->page = page;
                t->decode = r->prefetch;
                if (async) {
                    TextureRequest* raw = t.get();
                    {
                        std::lock_guard<std::recursive_mutex> hold(lock);
                        textures.push_back(std::move(t));
                    }
                    LoadTexture(raw, true);
                } else {
                    LoadTexture(t.get(), false);
                }
            }
            TextureGroup_UpdateStatus(r->group);
            r->state = 1;
            if (async) return true;
            break;
        case 1:
            if (r->cancelled) { r->state = 3; break; }
            if (!g) { r->state = 5; break; }
            TextureGroup_UpdateStatus(r->group);
            if (g->failed) { r->state = 6; break; }
            if (g->loaded && (!r->prefetch || g->fetched)) { r->state = 2; break; }
            if (async) return true;
            // Synchronous loads have finished every page: nothing more will arrive.
            r->state = 6;
            break;
        case 2:
        case 3:
            r->state = 4;
            return true;
        case 5:
        case 6:
            r->state = 4;
            return false;
        default:
            return true;
        }
        if (async) return true;  // one step per call
    }
}

TextureLoadManager& TextureLoad_Manager() { return manager(); }

void TextureLoad_Init() { TexturePage_SetLoader(&manager()); }

void TextureLoad_Update()
{
    TextureLoadManager& m = manager();
    std::lock_guard<std::recursive_mutex> hold(m.lock);
    for (auto it = m.textures.begin(); it != m.textures.end();) {
        m.LoadTexture(it->get(), true);
        if ((*it)->state.load() == 10)
            it = m.textures.erase(it);
        else
            ++it;
    }
    for (auto it = m.group_requests.begin(); it != m.group_requests.end();) {
        m.ProcessGroupRequest(it->get(), true);
        if ((*it)->state.load() == 4)
            it = m.group_requests.erase(it);
        else
            ++it;
    }
}

bool TextureLoad_GroupRequestPending(int32_t group)
{
    TextureLoadManager& m = manager();
    std::lock_guard<std::recursive_mutex> hold(m.lock);
    for (auto& r : m.group_requests)
        if (r->group == group && r->state.load() != 4) return true;
    return false;
}

bool TextureLoad_LoadGroup(int32_t group, bool prefetch, bool asynchronous)
{
    TextureLoadManager& m = manager();
    TextureGroup* g = TextureGroup_At(group);
    if (!g) {
        DebugConsole().Output("TextureLoadManager::LoadGroup(): Texture group with index %d not found\n", group);
        return false;
    }
    if (g->loadType == 0) {
        DebugConsole().Output(
            "TextureLoadManager::LoadGroup(): Only dynamic groups can be loaded with texturegroup_load() - \"%s\" is of type Default\n",
            g->name.c_str());
        return true;
    }
    if (g->loaded && (!prefetch || g->fetched)) return true;
    {
        std::lock_guard<std::recursive_mutex> hold(m.lock);
        for (auto& r : m.group_requests)
            if (r->group == group && r->state.load() != 4 && (!prefetch || r->prefetch)) return false;
    }
    auto r = std::make_unique<GroupRequest>();
    r->id = next_id(m.group_ids);
    r->group = group;
    r->prefetch = prefetch;
    if (asynchronous) {
        GroupRequest* raw = r.get();
        {
            std::lock_guard<std::recursive_mutex> hold(m.lock);
            m.group_requests.push_back(std::move(r));
        }
        return m.ProcessGroupRequest(raw, true);
    }
    m.ProcessGroupRequest(r.get(), false);
    return g->loaded && (!prefetch || g->fetched);
}

bool TextureLoad_UnloadGroup(int32_t group)
{
    TextureLoadManager& m = manager();
    TextureGroup* g = TextureGroup_At(group);
    if (!g) {
        DebugConsole().Output("TextureLoadManager::UnloadGroup(): Texture group with index %d not found\n", group);
        return false;
    }
    if (g->loadType == 0) {
        DebugConsole().Output("TextureLoadManager::UnloadGroup(): Texture group %s is in WAD and can't be unloaded\n",
                              g->name.c_str());
        return false;
    }
    {
        std::lock_guard<std::recursive_mutex> hold(m.lock);
        bool pending = false;
        for (auto& r : m.group_requests) {
            if (r->group != group || r->state.load() == 4) continue;
            r->cancelled = true;
            pending = true;
        }
        // The pages' own requests go with a pending group request only.
        if (pending)
            for (auto& t : m.textures)
                for (int32_t page : g->pages)
                    if (t->page == page) t->cancelled = true;
    }
    Batch_Flush();
    for (int32_t page : g->pages)
        if (TexturePage_Lookup(page)) TexturePage_Free(page);
    TextureGroup_UpdateStatus(group);
    return true;
}

void TextureLoad_FlushPage(int32_t page)
{
    TextureLoadManager& m = manager();
    std::lock_guard<std::recursive_mutex> hold(m.lock);
    for (auto& t : m.textures)
        if (t->page == page) t->cancelled = true;
}

void TextureLoad_FlushGroup(int32_t group)
{
    TextureLoadManager& m = manager();
    std::lock_guard<std::recursive_mutex> hold(m.lock);
    const TextureGroup* g = TextureGroup_At(group);
    for (auto& r : m.group_requests)
        if (r->group == group) r->cancelled = true;
    if (g)
        for (int32_t page : g->pages) TextureLoad_FlushPage(page);
}

void TextureLoad_SetImplicit(bool implicit) { manager().implicit = implicit; }
bool TextureLoad_Implicit() { return manager().implicit; }
void TextureLoad_SetDebug(bool on) { manager().debug = on; }
bool TextureLoad_Debug() { return manager().debug; }
void TextureLoad_SetDefaultSprite(int32_t sprite) { manager().default_sprite = sprite; }
int32_t TextureLoad_DefaultSprite() { return manager().default_sprite; }
void TextureLoad_SetAsynchronous(bool on) { manager().asynchronous = on; }
bool TextureLoad_Asynchronous() { return manager().asynchronous; }
void TextureLoad_SetSpritePage(int32_t (*sprite_page)(int32_t)) { manager().sprite_page = sprite_page; }
void TextureLoad_SetFileServices(const TextureFileServices& services) { manager().files = services; }
bool TextureLoad_HasFileServices() { return manager().files.load_bundle != nullptr; }

int32_t TextureLoad_PageRequestState(int32_t page)
{
    TextureLoadManager& m = manager();
    std::lock_guard<std::recursive_mutex> hold(m.lock);
    int32_t state = -1;
    for (auto& t : m.textures)
        if (t->page == page) state = t->state.load();
    return state;
}

int32_t TextureLoad_GroupRequestState(int32_t group)
{
    TextureLoadManager& m = manager();
    std::lock_guard<std::recursive_mutex> hold(m.lock);
    int32_t state = -1;
    for (auto& r : m.group_requests)
        if (r->group == group) state = r->state.load();
    return state;
}

void TextureLoad_Reset()
{
    TextureLoadManager& m = manager();
    std::lock_guard<std::recursive_mutex> hold(m.lock);
    m.textures.clear();
    m.group_requests.clear();
    m.implicit = true;
    m.debug = false;
    m.asynchronous = true;
    m.default_sprite = -1;
}
