// The layer built-ins for background, sprite and tile elements: creating and destroying them,
// testing for them, finding them by name, and reading and writing their fields.
#include <strings.h>

#include <cstdio>
#include <string>

#include "engine/core/console.h"
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/draw/builtins_draw.h"
#include "engine/layer/builtins_layer.h"
#include "engine/layer/builtins_layer_common.h"
#include "engine/script/builtin_rows.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_table.h"

using namespace layer_builtins;

namespace {

template <typename T, LayerElementKind K>
T* element_of(RValue* args)
{
    CRoom* room = target_room();
    const int32_t id = QJGI32(args, 0);
    CLayerElement* e = element(room, id);
    return e != nullptr && e->type == K ? static_cast<T*>(e) : nullptr;
}

CLayerBackground* background_of(RValue* args)
{
    auto* e = element_of<CLayerBackgroundElement, LayerElementKind::Background>(args);
    return e != nullptr ? e->background : nullptr;
}
CLayerSpriteElement* sprite_of(RValue* args)
{
    return element_of<CLayerSpriteElement, LayerElementKind::Sprite>(args);
}
CLayerTileElement* tile_of(RValue* args) { return element_of<CLayerTileElement, LayerElementKind::Tile>(args); }

// A family member's wrong-count text: the name and "() - wrong number of arguments", the
// name in double quotes for the tile members that print it so.
std::string count_text(const char* name, bool quoted = false)
{
    return quoted ? std::string("\"") + name + "\"() - wrong number of arguments"
                  : std::string(name) + "() - wrong number of arguments";
}

// A setter: result -1, the element found first, then argument 1 converted and stored.
template <typename Find, typename Set>
void setter(RValue& r, int argc, RValue* args, const std::string& message, Find find, Set set)
{
    set_real(r, -1);
    if (!count_is(argc, 2, message.c_str())) return;
    if (auto* e = find(args)) set(e);
}

// A getter: preset before the count test, miss after it, then the field.
template <typename Find, typename Get>
void getter(RValue& r, int argc, RValue* args, const std::string& message, double preset, double miss, Find find,
            Get get)
{
    set_real(r, preset);
    if (!count_is(argc, 1, message.c_str())) return;
    set_real(r, miss);
    if (auto* e = find(args)) set_real(r, get(e));
}

// Removes the element of argument 0 whatever its kind; an emptied dynamic layer goes too.
void destroy(RValue& r, int argc, RValue* args, const std::string& message)
{
    set_real(r, -1);
    if (!count_is(argc, 1, message.c_str())) return;
    CRoom* room = target_room();
    const int32_t id = QJGI32(args, 0);
    if (room != nullptr) CLayerManager::RemoveElement(room, id, true, false);
}

double unsigned_colour(uint32_t c) { return double(c); }

// ---- backgrounds ----

void F_BgGetId(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_real(r, -1);
    if (!count_is(argc, 1, "layer_background_get_id() - wrong number of arguments")) return;
    CLayer* layer = layer_arg(target_room(), args, 0);
    if (layer == nullptr || layer->name == nullptr) return;
    for (CLayerElement* e = layer->elements.head; e != nullptr; e = e->next) {
        if (e->name == nullptr || strcasecmp(e->name, layer->name) != 0) continue;
        if (e->type == LayerElementKind::Background) set_real(r, e->id);
        return;
    }
}

void F_BgExists(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_real(r, 0);
    if (!count_is(argc, 2, "layer_background_exists() - wrong number of arguments")) return;
    CLayer* layer = layer_arg(target_room(), args, 0);
    if (layer == nullptr) return;
    CLayerElement* e = first_with_id(layer, QJGI32(args, 1));
    set_real(r, e != nullptr && e->type == LayerElementKind::Background ? 1 : 0);
}

void F_BgCreate(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_real(r, -1);
    if (!count_is(argc, 2, "layer_background_create() - wrong number of arguments")) return;
    CRoom* room = target_room();
    CLayer* layer = layer_arg(room, args, 0);
    if (layer == nullptr)
        return RaiseErrorText("layer_background_create() - could not find specified layer in current room");
    const int32_t sprite = QJGI32(args, 1);
    auto* e = ElementPool::AllocAs<CLayerBackgroundElement>(LayerElementKind::Background);
    auto* bg = new CLayerBackground();
    bg->visible = true;
    bg->sprite_index = sprite;
    bg->blendColour = 0xFFFFFFFF;
    bg->blendAlpha = 1;
    bg->image_speed = 1;
    e->background = bg;
    set_real(r, CLayerManager::AddElement(room, layer, e, is_current(room)));
}

void F_BgDestroy(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    destroy(r, argc, args, count_text("layer_background_destroy"));
}

#define BG_SET(fn, name, stmt)                                                                   \
    void fn(RValue& r, CInstance*, CInstance*, int argc, RValue* args)                           \
    {                                                                                            \
        setter(r, argc, args, count_text(name), background_of, [&](CLayerBackground* b) { stmt; }); \
    }
BG_SET(F_BgVisible, "layer_background_visible", b->visible = QJGB(args, 1))
BG_SET(F_BgHtiled, "layer_background_htiled", b->htiled = QJGB(args, 1))
BG_SET(F_BgVtiled, "layer_background_vtiled", b->vtiled = QJGB(args, 1))
BG_SET(F_BgStretch, "layer_background_stretch", b->stretch = QJGB(args, 1))
BG_SET(F_BgXscale, "layer_background_xscale", b->xscale = QJGF(args, 1))
BG_SET(F_BgYscale, "layer_background_yscale", b->yscale = QJGF(args, 1))
BG_SET(F_BgBlend, "layer_background_blend", b->blendColour = uint32_t(QJGI32(args, 1)))
BG_SET(F_BgAlpha, "layer_background_alpha", b->blendAlpha = QJGF(args, 1))
BG_SET(F_BgSpeed, "layer_background_speed", b->image_speed = QJGF(args, 1))
// layer_background_change shares this function and its text.
BG_SET(F_BgSprite, "layer_background_sprite", b->sprite_index = QJGI32(args, 1))
#undef BG_SET

void F_BgIndex(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    setter(r, argc, args, count_text("layer_background_index"), background_of, [&](CLayerBackground* b) {
        const float value = QJGF(args, 1);
        const CSprite* s = Sprite_AtIndex(b->sprite_index);
        b->image_index = FloatWrap(value, s != nullptr ? float(s->frameCount) : 0.0f);
    });
}

#define BG_GET(fn, name, miss, expr)                                                                     \
    void fn(RValue& r, CInstance*, CInstance*, int argc, RValue* args)                                   \
    {                                                                                                    \
        getter(r, argc, args, count_text(name), -1, miss, background_of,                                 \
               [](CLayerBackground* b) { return double(expr); });                                         \
    }
BG_GET(F_BgGetVisible, "layer_background_get_visible", 1, b->visible ? 1 : 0)
BG_GET(F_BgGetSprite, "layer_background_get_sprite", -1, b->sprite_index)
BG_GET(F_BgGetHtiled, "layer_background_get_htiled", 0, b->htiled ? 1 : 0)
BG_GET(F_BgGetVtiled, "layer_background_get_vtiled", 0, b->vtiled ? 1 : 0)
BG_GET(F_BgGetStretch, "layer_background_get_stretch", 0, b->stretch ? 1 : 0)
BG_GET(F_BgGetXscale, "layer_background_get_xscale", 1, b->xscale)
BG_GET(F_BgGetYscale, "layer_background_get_yscale", 1, b->yscale)
BG_GET(F_BgGetBlend, "layer_background_get_blend", 0, unsigned_colour(b->blendColour))
BG_GET(F_BgGetAlpha, "layer_background_get_alpha", 0, b->blendAlpha)
BG_GET(F_BgGetIndex, "layer_background_get_index", -1, b->image_index)
BG_GET(F_BgGetSpeed, "layer_background_get_speed", 0, b->image_speed)
#undef BG_GET

// ---- sprites ----

void F_SpriteGetId(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_real(r, -1);
    if (!count_is(argc, 2, "layer_sprite_get_id() - wrong number of arguments")) return;
    CLayer* layer = layer_arg(target_room(), args, 0);
    if (layer == nullptr || !args[1].Is(RValueKind::String)) return;
    const std::string name = QJGS(args, 1);
    for (CLayerElement* e = layer->elements.head; e != nullptr; e = e->next) {
        if (e->name == nullptr || strcasecmp(e->name, name.c_str()) != 0) continue;
        if (e->type == LayerElementKind::Sprite) set_real(r, e->id);
        return;
    }
}

void F_SpriteExists(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_real(r, 0);
    if (!count_is(argc, 2, "layer_sprite_exists() - wrong number of arguments")) return;
    CLayer* layer = layer_arg(target_room(), args, 0);
    if (layer == nullptr) return;
    CLayerElement* e = first_with_id(layer, QJGI32(args, 1));
    set_real(r, e != nullptr && e->type == LayerElementKind::Sprite ? 1 : 0);
}

void F_SpriteCreate(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_real(r, -1);
    if (!count_is(argc, 4, "layer_sprite_create() - wrong number of arguments")) return;
    CRoom* room = target_room();
    CLayer* layer = layer_arg(room, args, 0);
    if (layer == nullptr)
        return RaiseErrorText("layer_sprite_create() - could not find specified layer in current room\n");
    auto* e = ElementPool::AllocAs<CLayerSpriteElement>(LayerElementKind::Sprite);
    e->sprite_index = QJGI32(args, 3);
    e->x = QJGF(args, 1);
    e->y = QJGF(args, 2);
    set_real(r, CLayerManager::AddElement(room, layer, e, is_current(room)));
}

void F_SpriteDestroy(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    destroy(r, argc, args, count_text("layer_sprite_destroy"));
}

// Sprites with an embedded sequence would also place the frame on its frames track; until
// sequences exist the index is stored as it comes.
void F_SpriteIndex(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_real(r, 0);
    if (!count_is(argc, 2, "layer_sprite_index() - wrong number of arguments")) return;
    if (CLayerSpriteElement* s = sprite_of(args)) s->image_index = QJGF(args, 1);
}

#define SPRITE_SET(fn, name, stmt)                                                                \
    void fn(RValue& r, CInstance*, CInstance*, int argc, RValue* args)                            \
    {                                                                                             \
        setter(r, argc, args, count_text(name), sprite_of, [&](CLayerSpriteElement* s) { stmt; }); \
    }
SPRITE_SET(F_SpriteChange, "layer_sprite_change", s->sprite_index = QJGI32(args, 1))
SPRITE_SET(F_SpriteSpeed, "layer_sprite_speed", s->image_speed = QJGF(args, 1))
SPRITE_SET(F_SpriteXscale, "layer_sprite_xscale", s->image_xscale = QJGF(args, 1))
SPRITE_SET(F_SpriteYscale, "layer_sprite_yscale", s->image_yscale = QJGF(args, 1))
SPRITE_SET(F_SpriteAngle, "layer_sprite_angle", s->image_angle = QJGF(args, 1))
SPRITE_SET(F_SpriteBlend, "layer_sprite_blend", s->image_blend = uint32_t(QJGI32(args, 1)))
SPRITE_SET(F_SpriteAlpha, "layer_sprite_alpha", s->image_alpha = QJGF(args, 1))
SPRITE_SET(F_SpriteX, "layer_sprite_x", s->x = QJGF(args, 1))
SPRITE_SET(F_SpriteY, "layer_sprite_y", s->y = QJGF(args, 1))
#undef SPRITE_SET

#define SPRITE_GET(fn, name, expr)                                                             \
    void fn(RValue& r, CInstance*, CInstance*, int argc, RValue* args)                         \
    {                                                                                          \
        getter(r, argc, args, count_text(name), -1, -1, sprite_of,                             \
               [](CLayerSpriteElement* s) { return double(expr); });                            \
    }
SPRITE_GET(F_SpriteGetSprite, "layer_sprite_get_sprite", s->sprite_index)
SPRITE_GET(F_SpriteGetIndex, "layer_sprite_get_index", s->image_index)
SPRITE_GET(F_SpriteGetSpeed, "layer_sprite_get_speed", s->image_speed)
SPRITE_GET(F_SpriteGetXscale, "layer_sprite_get_xscale", s->image_xscale)
SPRITE_GET(F_SpriteGetYscale, "layer_sprite_get_yscale", s->image_yscale)
SPRITE_GET(F_SpriteGetAngle, "layer_sprite_get_angle", s->image_angle)
SPRITE_GET(F_SpriteGetBlend, "layer_sprite_get_blend", unsigned_colour(s->image_blend))
SPRITE_GET(F_SpriteGetAlpha, "layer_sprite_get_alpha", s->image_alpha)
SPRITE_GET(F_SpriteGetX, "layer_sprite_get_x", s->x)
SPRITE_GET(F_SpriteGetY, "layer_sprite_get_y", s->y)
#undef SPRITE_GET

// ---- tiles ----

void F_TileExists(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_real(r, 0);
    if (argc != 1 && argc != 2) return RaiseErrorText("layer_tile_exists() - takes one or two parameters");
    CRoom* room = target_room();
    if (argc == 1) {
        set_real(r, element(room, QJGI32(args, 0)) != nullptr ? 1 : 0);
        return;
    }
    CLayer* layer = layer_arg(room, args, 0);
    if (layer == nullptr) return;
    CLayerElement* e = first_with_id(layer, QJGI32(args, 1));
    set_real(r, e != nullptr && e->type == LayerElementKind::Tile ? 1 : 0);
}

void F_TileCreate(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_real(r, -1);
    if (!count_is(argc, 8, "layer_tile_create() - wrong number of arguments")) return;
    CRoom* room = target_room();
    CLayer* layer = layer_arg(room, args, 0);
    if (layer == nullptr) {
        DebugConsole().Output("layer_tile_create() - could not find specified layer in current room\n");
        return;
    }
    auto* e = ElementPool::AllocAs<CLayerTileElement>(LayerElementKind::Tile);
    e->sprite_index = QJGI32(args, 3);
    e->x = QJGF(args, 1);
    e->y = QJGF(args, 2);
    e->xo = QJGI32(args, 4);
    e->yo = QJGI32(args, 5);
    e->width = QJGI32(args, 6);
    e->height = QJGI32(args, 7);
    e->visible = true;
    set_real(r, CLayerManager::AddElement(room, layer, e, is_current(room)));
}

void F_TileDestroy(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    destroy(r, argc, args, count_text("layer_tile_destroy"));
}

void F_TileRegion(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_real(r, -1);
    if (!count_is(argc, 5, "layer_tile_region() - wrong number of arguments")) return;
    if (CLayerTileElement* t = tile_of(args)) {
        t->xo = QJGI32(args, 1);
        t->yo = QJGI32(args, 2);
        t->width = QJGI32(args, 3);
        t->height = QJGI32(args, 4);
    }
}

void F_TileGetRegion(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_real(r, -1);
    if (!count_is(argc, 1, "layer_tile_get_region() - wrong number of arguments")) return;
    if (CLayerTileElement* t = tile_of(args)) {
        const double values[4] = {double(t->xo), double(t->yo), double(t->width), double(t->height)};
        Array_CreateFromReals(&r, 4, values);
    }
}

#define TILE_SET(fn, name, stmt)                                                                      \
    void fn(RValue& r, CInstance*, CInstance*, int argc, RValue* args)                                \
    {                                                                                                 \
        setter(r, argc, args, count_text(name, true), tile_of, [&](CLayerTileElement* t) { stmt; });  \
    }
TILE_SET(F_TileChange, "layer_tile_change", t->sprite_index = QJGI32(args, 1))
// Any value but 0 shows the tile (a NaN too).
TILE_SET(F_TileVisible, "layer_tile_visible", t->visible = !(QJGF(args, 1) == 0.0f))
TILE_SET(F_TileXscale, "layer_tile_xscale", t->image_xscale = QJGF(args, 1))
TILE_SET(F_TileYscale, "layer_tile_yscale", t->image_yscale = QJGF(args, 1))
TILE_SET(F_TileBlend, "layer_tile_blend", t->image_blend = uint32_t(QJGI32(args, 1)))
TILE_SET(F_TileAlpha, "layer_tile_alpha", t->image_alpha = QJGF(args, 1))
TILE_SET(F_TileX, "layer_tile_x", t->x = QJGF(args, 1))
TILE_SET(F_TileY, "layer_tile_y", t->y = QJGF(args, 1))
#undef TILE_SET

#define TILE_GET(fn, name, expr)                                                              \
    void fn(RValue& r, CInstance*, CInstance*, int argc, RValue* args)                        \
    {                                                                                         \
        getter(r, argc, args, count_text(name, true), -1, -1, tile_of,                        \
               [](CLayerTileElement* t) { return double(expr); });                             \
    }
TILE_GET(F_TileGetSprite, "layer_tile_get_sprite", t->sprite_index)
TILE_GET(F_TileGetXscale, "layer_tile_get_xscale", t->image_xscale)
TILE_GET(F_TileGetYscale, "layer_tile_get_yscale", t->image_yscale)
TILE_GET(F_TileGetBlend, "layer_tile_get_blend", unsigned_colour(t->image_blend))
TILE_GET(F_TileGetAlpha, "layer_tile_get_alpha", t->image_alpha)
TILE_GET(F_TileGetX, "layer_tile_get_x", t->x)
TILE_GET(F_TileGetY, "layer_tile_get_y", t->y)
TILE_GET(F_TileGetVisible, "layer_tile_get_visible", t->visible ? 1 : 0)
#undef TILE_GET

const BuiltinSupply k_element_rows[] = {
    {"layer_background_get_id", F_BgGetId},
    {"layer_background_exists", F_BgExists},
    {"layer_background_create", F_BgCreate},
    {"layer_background_destroy", F_BgDestroy},
    {"layer_background_visible", F_BgVisible},
    {"layer_background_htiled", F_BgHtiled},
    {"layer_background_vtiled", F_BgVtiled},
    {"layer_background_xscale", F_BgXscale},
    {"layer_background_yscale", F_BgYscale},
    {"layer_background_stretch", F_BgStretch},
    {"layer_background_blend", F_BgBlend},
    {"layer_background_alpha", F_BgAlpha},
    {"layer_background_index", F_BgIndex},
    {"layer_background_speed", F_BgSpeed},
    {"layer_background_sprite", F_BgSprite},
    {"layer_background_change", F_BgSprite},
    {"layer_background_get_visible", F_BgGetVisible},
    {"layer_background_get_sprite", F_BgGetSprite},
    {"layer_background_get_htiled", F_BgGetHtiled},
    {"layer_background_get_vtiled", F_BgGetVtiled},
    {"layer_background_get_xscale", F_BgGetXscale},
    {"layer_background_get_yscale", F_BgGetYscale},
    {"layer_background_get_stretch", F_BgGetStretch},
    {"layer_background_get_blend", F_BgGetBlend},
    {"layer_background_get_alpha", F_BgGetAlpha},
    {"layer_background_get_index", F_BgGetIndex},
    {"layer_background_get_speed", F_BgGetSpeed},
    {"layer_sprite_get_id", F_SpriteGetId},
    {"layer_sprite_exists", F_SpriteExists},
    {"layer_sprite_create", F_SpriteCreate},
    {"layer_sprite_destroy", F_SpriteDestroy},
    {"layer_sprite_change", F_SpriteChange},
    {"layer_sprite_index", F_SpriteIndex},
    {"layer_sprite_speed", F_SpriteSpeed},
    {"layer_sprite_xscale", F_SpriteXscale},
    {"layer_sprite_yscale", F_SpriteYscale},
    {"layer_sprite_angle", F_SpriteAngle},
    {"layer_sprite_blend", F_SpriteBlend},
    {"layer_sprite_alpha", F_SpriteAlpha},
    {"layer_sprite_x", F_SpriteX},
    {"layer_sprite_y", F_SpriteY},
    {"layer_sprite_get_sprite", F_SpriteGetSprite},
    {"layer_sprite_get_index", F_SpriteGetIndex},
    {"layer_sprite_get_speed", F_SpriteGetSpeed},
    {"layer_sprite_get_xscale", F_SpriteGetXscale},
    {"layer_sprite_get_yscale", F_SpriteGetYscale},
    {"layer_sprite_get_angle", F_SpriteGetAngle},
    {"layer_sprite_get_blend", F_SpriteGetBlend},
    {"layer_sprite_get_alpha", F_SpriteGetAlpha},
    {"layer_sprite_get_x", F_SpriteGetX},
    {"layer_sprite_get_y", F_SpriteGetY},
    {"layer_tile_exists", F_TileExists},
    {"layer_tile_create", F_TileCreate},
    {"layer_tile_destroy", F_TileDestroy},
    {"layer_tile_change", F_TileChange},
    {"layer_tile_xscale", F_TileXscale},
    {"layer_tile_yscale", F_TileYscale},
    {"layer_tile_blend", F_TileBlend},
    {"layer_tile_alpha", F_TileAlpha},
    {"layer_tile_x", F_TileX},
    {"layer_tile_y", F_TileY},
    {"layer_tile_region", F_TileRegion},
    {"layer_tile_visible", F_TileVisible},
    {"layer_tile_get_sprite", F_TileGetSprite},
    {"layer_tile_get_xscale", F_TileGetXscale},
    {"layer_tile_get_yscale", F_TileGetYscale},
    {"layer_tile_get_blend", F_TileGetBlend},
    {"layer_tile_get_alpha", F_TileGetAlpha},
    {"layer_tile_get_x", F_TileGetX},
    {"layer_tile_get_y", F_TileGetY},
    {"layer_tile_get_region", F_TileGetRegion},
    {"layer_tile_get_visible", F_TileGetVisible},
};

}  // namespace

void Layer_SupplyElementBuiltins() { Builtin_SupplyAll(k_element_rows); }
