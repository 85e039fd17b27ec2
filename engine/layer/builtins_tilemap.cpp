// The tilemap built-ins (creating, finding, reading and writing tilemaps and their cells, the
// two masks), the ten tile data word built-ins and the two tile drawing built-ins.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/console.h"
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/instance.h"
#include "engine/core/reference.h"
#include "engine/draw/draw_state.h"
#include "engine/layer/builtins_layer.h"
#include "engine/layer/builtins_layer_common.h"
#include "engine/layer/layer_draw.h"
#include "engine/layer/tilemap.h"
#include "engine/layer/tilemap_draw.h"
#include "engine/runner/background.h"
#include "engine/script/builtin_rows.h"

using namespace layer_builtins;

namespace {

// A word coming in: the number truncated to 64 bits, its low 32 bits kept (so 4294967295 and
// -1 are the same word).
uint32_t word_arg(RValue* args, int i) { return uint32_t(GetArgInt64(args, i)); }

void set_unsigned(RValue& r, uint32_t value) { set_real(r, double(value)); }
void set_signed_word(RValue& r, uint32_t value) { set_real(r, double(int32_t(value))); }

enum class Need { Element, Layer };

// The tilemap of argument 0 in the target room: also on a layer when need says so; cells
// still coded in the room data become the element's own.
CLayerTilemapElement* tilemap_arg(RValue* args, Need need = Need::Element)
{
    CRoom* room = target_room();
    const int32_t id = QJGI32(args, 0);
    CLayerTilemapElement* t = Tilemap_Find(room, id);
    if (t == nullptr || (need == Need::Layer && t->layer == nullptr)) return nullptr;
    Tilemap_EnsureOwnCells(t);
    return t;
}

void not_found(const char* name) { DebugConsole().Output("%s() - couldn't find specified tilemap\n", name); }

// ---- layers and tilemaps ----

void F_LayerTilemapGetId(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_ref(r, k_RefTilemap, -1);
    if (!count_is(argc, 1, "layer_tilemap_get_id() - wrong number of arguments")) return;
    CLayer* layer = layer_arg(target_room(), args, 0);
    if (layer == nullptr) {
        DebugConsole().Output("layer_tilemap_get_id() - specified tilemap not found\n");
        return;
    }
    for (CLayerElement* e = layer->elements.tail; e != nullptr; e = e->prev)
        if (e->type == LayerElementKind::Tilemap) {
            set_ref(r, k_RefTilemap, e->id);
            return;
        }
}

void F_LayerTilemapExists(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_real(r, 0);
    if (!count_is(argc, 2, "layer_tilemap_exists() - wrong number of arguments")) return;
    CLayer* layer = layer_arg(target_room(), args, 0);
    if (layer == nullptr) {
        DebugConsole().Output("layer_tilemap_exists() - specified tilemap not found\n");
        return;
    }
    CLayerElement* e = first_with_id(layer, QJGI32(args, 1));
    set_real(r, e != nullptr && e->type == LayerElementKind::Tilemap ? 1 : 0);
}

void F_LayerTilemapCreate(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_ref(r, k_RefTilemap, -1);
    if (!count_is(argc, 6, "layer_tilemap_create() - wrong number of arguments")) return;
    CRoom* room = target_room();
    CLayer* layer = layer_arg(room, args, 0);
    if (layer == nullptr) {
        RaiseErrorText("layer_tilemap_create() - could not find specified layer in current room\n");
        return;
    }
    const int32_t tileset = QJGI32(args, 3);
    const float x = QJGF(args, 1), y = QJGF(args, 2);
    // A negative side counts as 0; a grid too large to hold is refused before anything is made.
    const int32_t width = std::max(QJGI32(args, 4), 0), height = std::max(QJGI32(args, 5), 0);
    bool too_large = false;
    uint32_t* cells = Tilemap_NewCells(width, height, &too_large);
    if (too_large) {
        RaiseError("layer_tilemap_create() - a tilemap of %d by %d cells is too large", width, height);
        return;
    }
    auto* t = ElementPool::AllocAs<CLayerTilemapElement>(LayerElementKind::Tilemap);
    t->tileset_index = tileset;
    t->x = x;
    t->y = y;
    t->width = width;
    t->height = height;
    t->tiles = cells;
    const int32_t id = CLayerManager::AddElement(room, layer, t, is_current(room));
    set_ref(r, k_RefTilemap, id);
}

void F_LayerTilemapDestroy(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_real(r, -1);
    if (!count_is(argc, 1, "layer_tilemap_destroy() - wrong number of arguments")) return;
    CRoom* room = target_room();
    const int32_t id = QJGI32(args, 0);
    if (room != nullptr) CLayerManager::RemoveElement(room, id, true, false);
}

// ---- fields ----

void F_TilemapTileset(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_real(r, -1);
    if (!count_is(argc, 2, "tilemap_tileset() - wrong number of arguments")) return;
    if (CLayerTilemapElement* t = tilemap_arg(args)) t->tileset_index = QJGI32(args, 1);
}

void F_TilemapX(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_real(r, -1);
    if (!count_is(argc, 2, "tilemap_x() - wrong number of arguments")) return;
    if (CLayerTilemapElement* t = tilemap_arg(args)) t->x = QJGF(args, 1);
}

void F_TilemapY(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_real(r, -1);
    if (!count_is(argc, 2, "tilemap_y() - wrong number of arguments")) return;
    if (CLayerTilemapElement* t = tilemap_arg(args)) t->y = QJGF(args, 1);
}

// The plain getters: -1 for a missing tilemap.
template <typename Field>
void get_field(RValue& r, int argc, RValue* args, const char* message, Field field)
{
    set_real(r, -1);
    if (!count_is(argc, 1, message)) return;
    if (CLayerTilemapElement* t = tilemap_arg(args)) set_real(r, field(t));
}

void F_TilemapGetTileset(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    get_field(r, argc, args, "tilemap_get_tileset() - wrong number of arguments",
              [](CLayerTilemapElement* t) { return double(t->tileset_index); });
}
void F_TilemapGetX(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    get_field(r, argc, args, "tilemap_get_x() - wrong number of arguments",
              [](CLayerTilemapElement* t) { return double(t->x); });
}
void F_TilemapGetY(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    get_field(r, argc, args, "tilemap_get_y() - wrong number of arguments",
              [](CLayerTilemapElement* t) { return double(t->y); });
}
void F_TilemapGetWidth(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    get_field(r, argc, args, "tilemap_get_width() - wrong number of arguments",
              [](CLayerTilemapElement* t) { return double(t->width); });
}
void F_TilemapGetHeight(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    get_field(r, argc, args, "tilemap_get_height() - wrong number of arguments",
              [](CLayerTilemapElement* t) { return double(t->height); });
}

void tile_size(RValue& r, int argc, RValue* args, const char* name, bool width)
{
    set_real(r, -1);
    char message[96];
    std::snprintf(message, sizeof message, "%s() - wrong number of arguments", name);
    if (!count_is(argc, 1, message)) return;
    CLayerTilemapElement* t = tilemap_arg(args);
    if (t == nullptr) return;
    const CBackgroundAsset* ts = Tilemap_Tileset(t);
    if (ts == nullptr) {
        RaiseError("%s() - could not find tileset for this map", name);
        return;
    }
    set_real(r, width ? ts->tile_width : ts->tile_height);
}
void F_TilemapGetTileWidth(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    tile_size(r, argc, args, "tilemap_get_tile_width", true);
}
void F_TilemapGetTileHeight(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    tile_size(r, argc, args, "tilemap_get_tile_height", false);
}

void F_TilemapGetFrame(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_real(r, -1);
    if (!count_is(argc, 1, "tilemap_get_frame() - wrong number of arguments")) return;
    if (CLayerTilemapElement* t = tilemap_arg(args)) set_real(r, t->frame);
    else not_found("tilemap_get_frame");
}

void resize(RValue& r, int argc, RValue* args, const char* name, bool width)
{
    set_real(r, -1);
    char message[96];
    std::snprintf(message, sizeof message, "%s() - wrong number of arguments", name);
    if (!count_is(argc, 2, message)) return;
    CLayerTilemapElement* t = tilemap_arg(args);
    if (t == nullptr) return;
    const int32_t side = QJGI32(args, 1);
    const int32_t w = width ? side : t->width, h = width ? t->height : side;
    if (!t->Resize(w, h)) RaiseError("%s() - a tilemap of %d by %d cells is too large", name, w, h);
}
void F_TilemapSetWidth(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    resize(r, argc, args, "tilemap_set_width", true);
}
void F_TilemapSetHeight(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    resize(r, argc, args, "tilemap_set_height", false);
}

// ---- cells ----

void F_TilemapGet(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_real(r, -1);
    if (!count_is(argc, 3, "tilemap_get() - wrong number of arguments")) return;
    CLayerTilemapElement* t = tilemap_arg(args);
    if (t == nullptr) return not_found("tilemap_get");
    if (t->tiles == nullptr) return RaiseErrorText("tilemap_get() - tilemap element corrupted");
    const int32_t cx = QJGI32(args, 1), cy = QJGI32(args, 2);
    if (cx >= 0 && cx < t->width && cy >= 0 && cy < t->height)
        set_unsigned(r, t->tiles[size_t(cy) * size_t(t->width) + size_t(cx)]);
}

// Whether the word's effective index fits the tile set (always when there is none).
bool index_fits(const CLayerTilemapElement* t, const CBackgroundAsset* ts, uint32_t word)
{
    return ts == nullptr || int64_t(Tilemap_Effective(t, word) & k_TileIndexMask) < int64_t(ts->tile_count);
}

void F_TilemapSet(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_bool(r, false);
    if (!count_is(argc, 4, "tilemap_set() - wrong number of arguments\n")) return;
    CLayerTilemapElement* t = tilemap_arg(args);
    if (t == nullptr) return not_found("tilemap_set");
    if (t->tiles == nullptr) {
        DebugConsole().Output("tilemap_set() - tilemap is 0 by 0, not setting anything\n");
        return;
    }
    const int32_t cx = QJGI32(args, 2), cy = QJGI32(args, 3);
    if (cx < 0 || cx >= t->width || cy < 0 || cy >= t->height) return;
    const uint32_t word = word_arg(args, 1);
    if (!index_fits(t, Tilemap_Tileset(t), word)) {
        DebugConsole().Output("tilemap_set() - tile index outside tile set size\n");
        return;
    }
    t->tiles[size_t(cy) * size_t(t->width) + size_t(cx)] = word;
    set_bool(r, true);
}

// The tilemap, tile set and cell of the pixel built-ins; false after their failures (the
// errors raised, the point outside the grid left silent). clamp keeps the cell on the grid.
bool pixel_cell(RValue* args, const char* name, const char* corrupted, int xi, bool clamp, CLayerTilemapElement** out,
                const CBackgroundAsset** out_ts, int32_t* cx, int32_t* cy)
{
    CLayerTilemapElement* t = tilemap_arg(args, Need::Layer);
    if (t == nullptr) {
        not_found(name);
        return false;
    }
    if (t->tiles == nullptr) {
        RaiseErrorText(corrupted);
        return false;
    }
    const CBackgroundAsset* ts = Tilemap_Tileset(t);
    if (ts == nullptr) {
        // The setter's text ends in a line break, the getters' do not.
        RaiseError("%s() - could not find tileset for this map%s", name, clamp && xi == 2 ? "\n" : "");
        return false;
    }
    const float px = QJGF(args, xi), py = QJGF(args, xi + 1);
    if (!Tilemap_CellAtPixel(t, ts, t->layer->xoffset, t->layer->yoffset, px, py, cx, cy)) return false;
    if (clamp) {
        *cx = std::clamp(*cx, 0, std::max(t->width - 1, 0));
        *cy = std::clamp(*cy, 0, std::max(t->height - 1, 0));
    }
    *out = t;
    *out_ts = ts;
    return true;
}

void F_TilemapGetAtPixel(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_real(r, -1);
    if (!count_is(argc, 3, "tilemap_get_at_pixel() - wrong number of arguments")) return;
    CLayerTilemapElement* t;
    const CBackgroundAsset* ts;
    int32_t cx, cy;
    if (pixel_cell(args, "tilemap_get_at_pixel", "tilemap_get_at_pixel() - tilemap element corrupted", 1, true, &t,
                   &ts, &cx, &cy))
        set_unsigned(r, t->tiles[size_t(cy) * size_t(t->width) + size_t(cx)]);
}

void F_TilemapSetAtPixel(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_bool(r, false);
    if (!count_is(argc, 4, "tilemap_set_at_pixel() - wrong number of arguments")) return;
    CLayerTilemapElement* t;
    const CBackgroundAsset* ts;
    int32_t cx, cy;
    if (!pixel_cell(args, "tilemap_set_at_pixel", "tilemap_set_at_pixel() - tilemap element corrupted\n", 2, true, &t,
                    &ts, &cx, &cy))
        return;
    const uint32_t word = word_arg(args, 1);
    if (!index_fits(t, ts, word)) {
        DebugConsole().Output("tilemap_set_at_pixel() - tile index outside tile set count\n");
        return;
    }
    t->tiles[size_t(cy) * size_t(t->width) + size_t(cx)] = word;
    set_bool(r, true);
}

void F_TilemapGetCellXAtPixel(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_real(r, -1);
    if (!count_is(argc, 3, "tilemap_get_cell_x_at_pixel() - wrong number of arguments")) return;
    CLayerTilemapElement* t;
    const CBackgroundAsset* ts;
    int32_t cx, cy;
    if (pixel_cell(args, "tilemap_get_cell_x_at_pixel", "tilemap_get_cell_x_at_pixel() - tilemap element corrupted", 1,
                   false, &t, &ts, &cx, &cy))
        set_real(r, cx);
}

void F_TilemapGetCellYAtPixel(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_real(r, -1);
    if (!count_is(argc, 3, "tilemap_get_cell_y_at_pixel() - wrong number of arguments")) return;
    CLayerTilemapElement* t;
    const CBackgroundAsset* ts;
    int32_t cx, cy;
    if (pixel_cell(args, "tilemap_get_cell_y_at_pixel", "tilemap_get_cell_y_at_pixel() - tilemap element corrupted", 1,
                   false, &t, &ts, &cx, &cy))
        set_real(r, cy);
}

void F_TilemapClear(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_real(r, -1);
    if (!count_is(argc, 2, "tilemap_clear() - wrong number of arguments")) return;
    CLayerTilemapElement* t = tilemap_arg(args, Need::Layer);
    if (t == nullptr) return;
    if (t->tiles == nullptr) return RaiseErrorText("tilemap_clear() - tilemap element corrupted");
    const uint32_t word = word_arg(args, 1);
    std::fill_n(t->tiles, size_t(t->width) * size_t(t->height), word);
}

// ---- masks ----

void F_TilemapSetGlobalMask(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_real(r, -1);
    if (!count_is(argc, 1, "tilemap_set_global_mask() - wrong number of arguments")) return;
    Layers_GlobalTileMask() = QJGU32(args, 0);
}

void F_TilemapGetGlobalMask(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    set_unsigned(r, Layers_GlobalTileMask());
}

void F_TilemapSetMask(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_real(r, -1);
    if (!count_is(argc, 2, "tilemap_set_mask() - wrong number of arguments")) return;
    if (CLayerTilemapElement* t = tilemap_arg(args)) t->data_mask = QJGU32(args, 1);
    else not_found("tilemap_set_mask");
}

void F_TilemapGetMask(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_real(r, -1);
    if (!count_is(argc, 1, "tilemap_get_mask() - wrong number of arguments")) return;
    if (CLayerTilemapElement* t = tilemap_arg(args)) set_unsigned(r, t->data_mask);
    else not_found("tilemap_get_mask");
}

// ---- tile data words ----

void tile_set_bit(RValue& r, int argc, RValue* args, const char* message, uint32_t bit)
{
    set_real(r, -1);
    if (!count_is(argc, 2, message)) return;
    uint32_t word = word_arg(args, 0);
    word = QJGF(args, 1) > 0.5f ? word | bit : word & ~bit;
    set_signed_word(r, word);
}

void tile_get_bit(RValue& r, int argc, RValue* args, const char* message, uint32_t bit)
{
    set_real(r, -1);
    if (!count_is(argc, 1, message)) return;
    set_real(r, (word_arg(args, 0) & bit) != 0 ? 1 : 0);
}

void F_TileSetEmpty(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_real(r, -1);
    if (!count_is(argc, 1, "tile_set_empty() - wrong number of arguments")) return;
    set_signed_word(r, word_arg(args, 0) & ~k_TileIndexMask);
}

void F_TileSetIndex(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_real(r, -1);
    if (!count_is(argc, 2, "tile_set_index() - wrong number of arguments")) return;
    // The index is ORed in as given, not cut to the index bits.
    set_signed_word(r, (word_arg(args, 0) & ~k_TileIndexMask) | word_arg(args, 1));
}

void F_TileSetFlip(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    tile_set_bit(r, argc, args, "tile_set_flip() - wrong number of arguments", k_TileFlip);
}
void F_TileSetMirror(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    tile_set_bit(r, argc, args, "tile_set_mirror() - wrong number of arguments", k_TileMirror);
}
void F_TileSetRotate(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    tile_set_bit(r, argc, args, "tile_set_rotate() - wrong number of arguments", k_TileRotate);
}

void F_TileGetEmpty(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_real(r, -1);
    if (!count_is(argc, 1, "tilemap_tile_get_empty() - wrong number of arguments")) return;
    set_real(r, (word_arg(args, 0) & k_TileIndexMask) == 0 ? 1 : 0);
}

void F_TileGetIndex(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_real(r, -1);
    if (!count_is(argc, 1, "tilemap_tile_get_index() - wrong number of arguments")) return;
    set_real(r, word_arg(args, 0) & k_TileIndexMask);
}

void F_TileGetFlip(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    tile_get_bit(r, argc, args, "tilemap_tile_get_flip() - wrong number of arguments", k_TileFlip);
}
void F_TileGetMirror(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    tile_get_bit(r, argc, args, "tilemap_tile_get_mirror() - wrong number of arguments", k_TileMirror);
}
void F_TileGetRotate(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    tile_get_bit(r, argc, args, "tilemap_tile_get_rotate() - wrong number of arguments", k_TileRotate);
}

// ---- drawing ----

float clamped_depth(float depth) { return std::clamp(depth, -16000.0f, 16000.0f); }

void F_DrawTilemap(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    set_real(r, -1);
    if (!count_is(argc, 3, "draw_tilemap() - wrong number of arguments")) return;
    CLayerTilemapElement* t = tilemap_arg(args);
    if (t == nullptr) return not_found("draw_tilemap");
    if (t->tiles == nullptr) return RaiseErrorText("draw_tilemap() - tilemap element corrupted");
    Layer_DrawTilemap(&Layer_CurrentExtents(), nullptr, t, QJGF(args, 1), QJGF(args, 2),
                      clamped_depth(Draw_GetDepth()));
}

void F_DrawTile(RValue& r, CInstance* self, CInstance*, int argc, RValue* args)
{
    set_real(r, -1);
    if (!count_is(argc, 5, "draw_tile() - wrong number of arguments")) return;
    const CBackgroundAsset* ts = Layer_Tileset(QJGI32(args, 0));
    if (ts == nullptr) return not_found("draw_tile");
    const uint32_t word = word_arg(args, 1);
    if (int64_t(word & k_TileIndexMask) >= int64_t(ts->tile_count)) {
        DebugConsole().Output("draw_tile() - tile index outside tile set count\n");
        return;
    }
    const bool instance = self != nullptr && self->Kind() == ObjectKind::Instance;
    const float depth = instance ? self->m_depth : Draw_GetDepth();
    Tile_Draw(&Layer_CurrentExtents(), ts, word, QJGI32(args, 2), QJGF(args, 3), QJGF(args, 4), clamped_depth(depth));
}

const BuiltinSupply k_tilemap_rows[] = {
    {"layer_tilemap_get_id", F_LayerTilemapGetId},
    {"layer_tilemap_exists", F_LayerTilemapExists},
    {"layer_tilemap_create", F_LayerTilemapCreate},
    {"layer_tilemap_destroy", F_LayerTilemapDestroy},
    {"tilemap_tileset", F_TilemapTileset},
    {"tilemap_x", F_TilemapX},
    {"tilemap_y", F_TilemapY},
    {"tilemap_set", F_TilemapSet},
    {"tilemap_set_at_pixel", F_TilemapSetAtPixel},
    {"tilemap_get_tileset", F_TilemapGetTileset},
    {"tilemap_get_tile_width", F_TilemapGetTileWidth},
    {"tilemap_get_tile_height", F_TilemapGetTileHeight},
    {"tilemap_get_width", F_TilemapGetWidth},
    {"tilemap_get_height", F_TilemapGetHeight},
    {"tilemap_set_width", F_TilemapSetWidth},
    {"tilemap_set_height", F_TilemapSetHeight},
    {"tilemap_get_x", F_TilemapGetX},
    {"tilemap_get_y", F_TilemapGetY},
    {"tilemap_get", F_TilemapGet},
    {"tilemap_get_at_pixel", F_TilemapGetAtPixel},
    {"tilemap_get_cell_x_at_pixel", F_TilemapGetCellXAtPixel},
    {"tilemap_get_cell_y_at_pixel", F_TilemapGetCellYAtPixel},
    {"tilemap_clear", F_TilemapClear},
    {"draw_tilemap", F_DrawTilemap},
    {"draw_tile", F_DrawTile},
    {"tilemap_set_global_mask", F_TilemapSetGlobalMask},
    {"tilemap_get_global_mask", F_TilemapGetGlobalMask},
    {"tilemap_set_mask", F_TilemapSetMask},
    {"tilemap_get_mask", F_TilemapGetMask},
    {"tilemap_get_frame", F_TilemapGetFrame},
    {"tile_set_empty", F_TileSetEmpty},
    {"tile_set_index", F_TileSetIndex},
    {"tile_set_flip", F_TileSetFlip},
    {"tile_set_mirror", F_TileSetMirror},
    {"tile_set_rotate", F_TileSetRotate},
    {"tile_get_empty", F_TileGetEmpty},
    {"tile_get_index", F_TileGetIndex},
    {"tile_get_flip", F_TileGetFlip},
    {"tile_get_mirror", F_TileGetMirror},
    {"tile_get_rotate", F_TileGetRotate},
};

}  // namespace

void Tilemap_SupplyBuiltins() { Builtin_SupplyAll(k_tilemap_rows); }
