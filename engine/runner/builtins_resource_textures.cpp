// Resource rows over texture pages and texture groups: readiness, prefetch and flush of a page
// or a group, the groups' lists and names, loading, unloading and status of dynamic groups,
// the loading mode, and the prefetch and flush of sprites' pages.
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/ref_array.h"
#include "engine/core/rvalue.h"
#include "engine/draw/builtins_draw.h"
#include "engine/draw/texture_groups.h"
#include "engine/draw/texture_page.h"
#include "engine/draw/texture_page_services.h"
#include "engine/gfx/batcher.h"
#include "engine/script/builtins_misc.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/builtin_rows.h"
#include "engine/script/padded_args.h"
#include "engine/sprite/skeleton_sprite.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_table.h"

namespace {

using Args = PaddedArgs;

void real(RValue& r, double d) { value_from_real(&r, d); }

// A page that shows its own texture, not a placeholder lent by another page.
TexturePage* own_page(int32_t id)
{
    TexturePage* p = TexturePage_Lookup(id);
    return p && p->texture && !p->borrowed ? p : nullptr;
}

bool resident(const TexturePage* p)
{
    const PageTextureServices& s = TexturePage_TextureServices();
    return p && s.is_resident && s.is_resident(p->texture);
}

// The group a string argument names; null (with the built-in's not-found line) when none.
TextureGroup* group_arg(RValue* args, const char* who, int32_t* index)
{
    const char* name = RValue_GetTextOrNull(&args[0]);
    TextureGroup* g = TextureGroup_Find(name, index);
    if (!g) DebugConsole().Output("%s(): Texture group %s not found\n", who, name ? name : "");
    return g;
}

bool is_text(const RValue& v) { return RValue_GetTextOrNull(&v) != nullptr; }

// Makes the page's device texture; false for a page that shows a placeholder.
bool prefetch_page(int32_t id)
{
    TexturePage_Get(id, true, true, false, false);
    TexturePage* p = own_page(id);
    if (!p) return false;
    if (TexturePage_TextureServices().prefetch) TexturePage_TextureServices().prefetch(p->texture);
    return true;
}

void unload_page(int32_t id)
{
    TexturePage* p = own_page(id);
    if (p && TexturePage_TextureServices().unload) TexturePage_TextureServices().unload(p->texture);
}

void update_group_of(int32_t page)
{
    int32_t index = -1;
    if (TextureGroup_FindByPage(page, &index)) TextureGroup_UpdateStatus(index);
}

void F_TextureIsReady(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    real(r, 0);
    if (is_text(a.get()[0])) {
        int32_t index = -1;
        const TextureGroup* g = group_arg(a.get(), "texture_is_ready", &index);
        if (!g) return;
        for (int32_t page : g->pages)
            if (!resident(own_page(page))) return;
        real(r, 1);
        return;
    }
    real(r, resident(own_page(a.i(0))) ? 1 : 0);
}

void F_TexturePrefetch(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    real(r, -1);
    if (is_text(a.get()[0])) {
        int32_t index = -1;
        const TextureGroup* g = group_arg(a.get(), "texture_prefetch", &index);
        if (!g) return;
        for (int32_t page : g->pages) prefetch_page(page);
        TextureGroup_UpdateStatus(index);
        return;
    }
    const int32_t page = a.i(0);
    if (prefetch_page(page)) update_group_of(page);
}

void F_TextureFlush(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    real(r, -1);
    Batch_Flush();
    if (is_text(a.get()[0])) {
        int32_t index = -1;
        const TextureGroup* g = group_arg(a.get(), "texture_flush", &index);
        if (!g) return;
        TextureLoad_FlushGroup(index);
        for (int32_t page : g->pages) unload_page(page);
        TextureGroup_UpdateStatus(index);
        return;
    }
    const int32_t page = a.i(0);
    TextureLoad_FlushPage(page);
    unload_page(page);
    update_group_of(page);
}

// The four list getters: a new array of the named group's list; empty for an unknown name.
template <int List>
void F_GroupList(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    static const char* const k_messages[] = {"texturegroup_get_textures() - needs the name of the texture group",
                                             "texturegroup_get_sprites() - needs the name of the texture group",
                                             "texturegroup_get_fonts() - needs the name of the texture group",
                                             "texturegroup_get_tilesets() - needs the name of the texture group"};
    if (argc != 1) {
        RaiseError("%s", k_messages[List]);
        return;
    }
    const TextureGroup* g = TextureGroup_Find(RValue_GetTextOrNull(&args[0]));
    std::vector<double> values;
    if (g) {
        const std::vector<int32_t>* lists[] = {&g->pages, &g->sprites, &g->fonts, &g->tilesets};
        for (int32_t v : *lists[List]) values.push_back(v);
    }
    Array_CreateFromReals(&r, int32_t(values.size()), values.data());
}

void F_GroupNames(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    RefArray* array = RefArray_Create();
    const int32_t n = TextureGroup_Count();
    if (n > 0) RefArray_EnsureLength(array, n);
    for (int32_t i = 0; i < n; ++i) RValue_InitString(&array->m_items[i], TextureGroup_At(i)->name.c_str());
    free_value(&r);
    r.arr = array;
    r.kind = uint32_t(RValueKind::Array);
    r.flags = 0;
}

void F_GroupLoad(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    real(r, -1);
    if (argc < 1 || !is_text(args[0])) return;
    int32_t index = -1;
    const char* name = RValue_GetTextOrNull(&args[0]);
    if (!TextureGroup_Find(name, &index)) {
        DebugConsole().Output("texturegroup_load(): Texture group \"%s\" not found\n", name);
        return;
    }
    const bool prefetch = argc < 2 || QJGB(args, 1);
    if (TextureLoad_LoadGroup(index, prefetch, TextureLoad_Asynchronous())) real(r, 0);
}

void F_GroupUnload(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    real(r, -1);
    if (argc < 1 || !is_text(args[0])) return;
    int32_t index = -1;
    if (!group_arg(args, "texturegroup_unload", &index)) return;
    if (TextureLoad_UnloadGroup(index)) real(r, 0);
}

void F_GroupGetStatus(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    real(r, -1);
    if (argc < 1 || !is_text(args[0])) return;
    int32_t index = -1;
    const TextureGroup* g = group_arg(args, "texturegroup_get_status", &index);
    if (!g) return;
    const int32_t status = TextureGroup_GetStatus(index);
    if (status == -1) {
        DebugConsole().Output("texturegroup_get_status(): Status of texture group %s cannot be determined\n",
                              g->name.c_str());
        return;
    }
    real(r, status);
}

void F_GroupSetMode(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    real(r, -1);
    if (argc >= 1) TextureLoad_SetImplicit(!QJGB(args, 0));
    if (argc >= 2) {
        // The overlay draws the groups' names and states while its bit 0x80 is set.
        const bool debug = QJGB(args, 1);
        TextureLoad_SetDebug(debug);
        if (debug) Debug_OverlayState().flags |= 0x40000080u;
        else Debug_OverlayState().flags &= ~0x40000080u;
    }
    if (argc >= 3) {
        const int32_t sprite = QJGI32(args, 2);
        if (Sprite_AtIndex(sprite)) {
            TextureLoad_SetDefaultSprite(sprite);
        } else {
            DebugConsole().Output("texturegroup_mode: Specified sprite %d does not exist, switching back to default\n",
                                  sprite);
            TextureLoad_SetDefaultSprite(-1);
        }
    }
}

// ---- sprites ----

// The page of a frame's texture value (an entry's page, or a run-time page id).
int32_t frame_page(const CSprite* s, int32_t frame)
{
    const intptr_t value = s->GetTexture(frame);
    if (value == -1) return -1;
    if (value >= 0 && value < TexturePage_Count()) return int32_t(value);
    const TextureRef ref = Texture_Resolve(int64_t(value));
    return ref.kind == TextureValueKind::Entry ? ref.page : -1;
}

// One sprite of the prefetch and flush rows: false ends a walk (vector and skeleton sprites).
bool sprite_pages(const char* who, int32_t index, bool prefetch)
{
    const CSprite* s = Sprite_AtIndex(index);
    if (!s) {
        DebugConsole().Output("%s: Sprite id %d not found\n", who, index);
        return true;
    }
    if (s->spriteType == k_sprite_vector) {
        DebugConsole().Output("%s: not supported for vector sprites (sprite id %d)\n", who, index);
        return false;
    }
    int32_t last = -1;
    if (s->spriteType == k_sprite_skeleton) {
        if (!s->skeleton) {
            DebugConsole().Output("%s: spine sprite does not have skeleton (sprite id %d)\n", who, index);
            return false;
        }
        // The atlas pages' texture pages.
        for (int32_t i = 0; i < s->skeleton->GetAtlasPageCount(); ++i) {
            const int32_t page = s->skeleton->GetAtlasPageTexture(i);
            if (page < 0) continue;
            if (prefetch) {
                if (prefetch_page(page)) last = page;
            } else {
                unload_page(page);
            }
        }
        if (last >= 0) update_group_of(last);
        return true;
    }
    for (int32_t f = 0; f < s->frameCount; ++f) {
        const int32_t page = frame_page(s, f);
        if (page < 0) continue;
        if (prefetch) {
            if (prefetch_page(page)) last = page;
        } else {
            unload_page(page);
        }
    }
    if (last >= 0) update_group_of(last);
    return true;
}

template <bool Prefetch>
void F_SpritePages(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    real(r, -1);
    if (!Prefetch) Batch_Flush();
    const char* who = Prefetch ? "sprite_prefetch" : "sprite_flush";
    const int32_t index = a.i(0);
    if (!Sprite_AtIndex(index)) {
        DebugConsole().Output("%s: Sprite id %d not found\n", who, index);
        return;
    }
    if (sprite_pages(who, index, Prefetch)) real(r, 0);
}

template <bool Prefetch>
void F_SpritePagesMulti(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    real(r, -1);
    const char* who = Prefetch ? "sprite_prefetch_multi" : "sprite_flush_multi";
    const RValue& list = a.get()[0];
    if (!list.Is(RValueKind::Array)) {
        DebugConsole().Output("%s: parameter should be array of sprite indices\n", who);
        return;
    }
    if (!list.arr) {
        DebugConsole().Output("%s: array parameter invalid\n", who);
        return;
    }
    if (!Prefetch) Batch_Flush();
    for (int32_t i = 0; i < list.arr->m_length; ++i)
        if (!sprite_pages(who, QJGI32(list.arr->m_items, i), Prefetch)) return;
    real(r, 0);
}

const BuiltinSupply k_rows[] = {
    {"texture_is_ready", F_TextureIsReady},
    {"texture_prefetch", F_TexturePrefetch},
    {"texture_flush", F_TextureFlush},
    {"texturegroup_get_textures", F_GroupList<0>},
    {"texturegroup_get_sprites", F_GroupList<1>},
    {"texturegroup_get_fonts", F_GroupList<2>},
    {"texturegroup_get_tilesets", F_GroupList<3>},
    {"texturegroup_get_names", F_GroupNames},
    {"texturegroup_load", F_GroupLoad},
    {"texturegroup_unload", F_GroupUnload},
    {"texturegroup_get_status", F_GroupGetStatus},
    {"texturegroup_set_mode", F_GroupSetMode},
    {"sprite_prefetch", F_SpritePages<true>},
    {"sprite_prefetch_multi", F_SpritePagesMulti<true>},
    {"sprite_flush", F_SpritePages<false>},
    {"sprite_flush_multi", F_SpritePagesMulti<false>},
};

}  // namespace

int32_t Resource_SupplyTextureRows() { return Builtin_SupplyAll(k_rows); }
