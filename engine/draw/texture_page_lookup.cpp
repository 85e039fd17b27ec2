// On-demand texture pages: the loaded-state check that starts loads, and the lookup that lends
// a fallback image to a page while its own texture is on its way.
#include <vector>

#include "engine/core/console.h"
#include "engine/draw/texture_page.h"
#include "engine/draw/texture_page_internal.h"

namespace {

int32_t g_debug_level = 0;

TexturePage* in_use(int32_t id)
{
    std::vector<TexturePage*>& table = TexturePage_Table();
    if (id < 0 || size_t(id) >= table.size()) return nullptr;
    TexturePage* p = table[size_t(id)];
    return p && p->inUse ? p : nullptr;
}

bool owns_texture(const TexturePage* p) { return p && p->texture && !p->borrowed; }

// Lends the lender page's own texture to page; false when the lender has none to lend.
bool lend_from(TexturePage* page, int32_t lender_id)
{
    TexturePage* lender = in_use(lender_id);
    if (!owns_texture(lender) || lender == page) return false;
    TexturePage_Lend(page, lender->texture);
    return true;
}

}  // namespace

bool TexturePage_EnsureLoaded(int32_t id, bool any_state, bool force, bool synchronous, bool by_group)
{
    TexturePage* p = in_use(id);
    if (!p) return false;
    bool ready = owns_texture(p);
    TexturePageLoader& loader = TexturePage_CurrentLoader();

    // In explicit mode only forced and internal pages load on demand.
    if (!force && !p->internalGroup && !loader.ImplicitLoading()) return any_state ? true : ready;

    if (by_group && p->group >= 0 && loader.GroupIsDynamic(p->group)) {
        if (loader.GroupLoaded(p->group)) return true;
        if (loader.GroupRequestPending(p->group)) return any_state ? true : ready;
        const int32_t group = p->group;
        loader.RequestGroup(group, synchronous);
        ready = owns_texture(in_use(id));
        return any_state ? true : ready;
    }

    if (ready) return true;
    if (loader.PageRequestPending(id)) return any_state;
    loader.RequestPage(id, synchronous);
    ready = owns_texture(in_use(id));
    return any_state ? true : ready;
}

TexturePage* TexturePage_Get(int32_t id, bool any_state, bool force, bool synchronous, bool by_group)
{
    TexturePage* p = in_use(id);
    if (!p) return nullptr;
    // Every draw asks for its page. A page that owns its texture is the answer, with nothing
    // to start, unless it belongs to a dynamic group, whose load a draw asks for as a whole.
    if (owns_texture(p) && (!by_group || p->group < 0 || !TexturePage_CurrentLoader().GroupIsDynamic(p->group)))
        return p;
    if (TexturePage_EnsureLoaded(id, any_state, force, synchronous, by_group)) return in_use(id);
    p = in_use(id);
    if (!p) return nullptr;
    if (owns_texture(p)) {
        DebugConsole().Output("State error for texture %d\n", id);
        return p;
    }

    TexturePageLoader& loader = TexturePage_CurrentLoader();
    const int32_t sprite_page = loader.DefaultSpritePage();
    if (sprite_page >= 0 && in_use(sprite_page)) {
        TexturePage_EnsureLoaded(sprite_page, true, true, false, false);
        if (lend_from(p, sprite_page)) return p;
    }

    if (const TPE* fallback = EmbeddedImage_Fallback()) {
        const int32_t page = fallback->page;
        if (TexturePage_EnsureLoaded(page, false, true, false, false) && lend_from(p, page)) return p;
    }
    return nullptr;
}

TexturePage* TexturePage_Lookup(int32_t id) { return in_use(id); }

GRTexture* TexturePage_GetTexture(int32_t id)
{
    TexturePage* p = in_use(id);
    return owns_texture(p) ? p->texture : nullptr;
}

void TexturePage_Preload(int32_t id)
{
    if (!TexturePage_EnsureLoaded(id, false, false, false, true)) return;
    TexturePage* p = in_use(id);
    const PageTextureServices& s = TexturePage_TextureServices();
    if (owns_texture(p) && s.prefetch) s.prefetch(p->texture);
}

TexturePage* TexturePage_Touch(int32_t id) { return TexturePage_Get(id, false, false, false, true); }

bool Texture_FormatIsSupported(int32_t format)
{
    const PageTextureServices& s = TexturePage_TextureServices();
    return s.format_supported ? s.format_supported(format) : false;
}

void TexturePage_NotifyTextureReady(int32_t id) { TexturePage_CurrentLoader().PageTextureReady(id); }

void TexturePage_SetDebugLevel(int32_t level) { g_debug_level = level; }
bool TexturePage_DebugMessagesOn() { return g_debug_level >= 1; }

namespace {

void log_texture(const char* what, int32_t page, int32_t width, int32_t height)
{
    if (page < 0 || g_debug_level < 1) return;
    if (const char* group = TexturePage_CurrentLoader().GroupNameOfPage(page)) {
        DebugConsole().Output("Texture %s - Group: \"%s\", Texture ID: %d, Width: %d, Height %d\n", what, group,
                              page, width, height);
    } else if (g_debug_level >= 2) {
        DebugConsole().Output("Texture %s - Group: None, Texture ID: %d, Width: %d, Height %d\n", what, page, width,
                              height);
    }
}

}  // namespace

void TexturePage_LogFlushed(int32_t page_id, int32_t width, int32_t height)
{
    log_texture("flushed", page_id, width, height);
}

void TexturePage_LogUnpacked(int32_t page_id, int32_t width, int32_t height)
{
    log_texture("unpacked", page_id, width, height);
}
