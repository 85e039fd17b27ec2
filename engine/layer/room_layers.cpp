// Reading a room definition's layers from its ROOM record and building a running room's
// layers from the definition. Definitions keep pointing into the loaded data for their names
// and compressed tilemap cells; only running rooms own expanded cells.
#include "engine/layer/room_layers.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/number.h"
#include "engine/datafile/data_reader.h"
#include "engine/layer/layer_manager.h"
#include "engine/layer/layer_maps.h"
#include "engine/layer/layer_world.h"
#include "engine/runner/room.h"

namespace {

// Cells one tilemap may hold; larger sizes in the data are refused rather than allocated.
constexpr int64_t k_max_tilemap_cells = int64_t(1) << 26;

struct EffectEntry {
    int32_t type;
    uint32_t name_at;
    const char* name;
    const char* value;
};

void append_values(LayerEffectParam& p, const void* values, int32_t n)
{
    const size_t unit = p.kind == 4 ? sizeof(char*) : 4;
    uint8_t* block = new uint8_t[unit * size_t(p.count + n)];
    if (p.count > 0) std::memcpy(block, p.values, unit * size_t(p.count));
    std::memcpy(block + unit * size_t(p.count), values, unit * size_t(n));
    delete[] static_cast<uint8_t*>(p.values);
    p.values = block;
    p.count += n;
}

LayerEffectInfo* read_effect(const char* type_name, const std::vector<EffectEntry>& entries)
{
    auto* info = new LayerEffectInfo();
    info->name = Layer_DuplicateText(type_name);
    auto counts = [](const EffectEntry& e) {
        return e.value != nullptr && std::strstr(e.value, ".png") == nullptr && std::strstr(e.value, ".jpg") == nullptr;
    };
    int32_t params = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!counts(entries[i])) continue;
        bool seen = false;
        for (size_t k = 0; k < i && !seen; ++k) seen = entries[k].name_at == entries[i].name_at;
        params += !seen;
    }
    info->paramCount = params;
    info->params = params > 0 ? new LayerEffectParam[size_t(params)] : nullptr;
    int32_t current = -1;
    uint32_t previous_name = 0;
    bool any = false;
    for (const EffectEntry& e : entries) {
        if (!counts(e)) continue;
        if (!any || e.name_at != previous_name) {
            // A name that comes back after another would start a parameter the count did not
            // allow for; its values are dropped instead of written past the array.
            if (current + 1 >= params) continue;
            ++current;
            LayerEffectParam& p = info->params[current];
            p.name = Layer_DuplicateText(e.name);
            p.kind = e.type == 2 ? 4 : 1;
            previous_name = e.name_at;
            any = true;
        }
        LayerEffectParam& p = info->params[current];
        if ((e.type == 2) != (p.kind == 4)) continue;
        if (e.type == 0) {
            double d = 0;
            ParseNumberString(e.value, &d);
            const float f = float(d);
            append_values(p, &f, 1);
        } else if (e.type == 1) {
            float rgba[4] = {0, 0, 0, 0};
            if (e.value[0] == '#') {
                std::string hex = std::string("0x") + (e.value + 1);
                double d = 0;
                ParseNumberString(hex.c_str(), &d);
                const uint32_t c = uint32_t(int64_t(d));
                rgba[0] = float(c & 0xFF) / 255.0f;
                rgba[1] = float((c >> 8) & 0xFF) / 255.0f;
                rgba[2] = float((c >> 16) & 0xFF) / 255.0f;
                rgba[3] = float(c >> 24) / 255.0f;
            }
            append_values(p, rgba, 4);
        } else {
            char* text = Layer_DuplicateText(e.value);
            append_values(p, &text, 1);
        }
    }
    return info;
}

void link_new(CRoom* room, CLayer* layer, CLayerElement* e)
{
    e->id = ElementIds_Next();
    CLayerManager::LinkElement(room, layer, e, false);
}

float colour_alpha(uint32_t c) { return float(c >> 24) / 255.0f; }

// The asset lists of an assets layer: tiles, sprites, sequences, particle systems.
bool read_assets(CRoom* room, CLayer* layer, DataReader& file, DataReader& r)
{
    uint32_t lists[4];
    for (uint32_t& at : lists) at = r.u32();
    if (!r.ok()) return false;
    static const uint32_t sizes[4] = {48, 44, 44, 32};
    for (int kind = 0; kind < 4; ++kind) {
        if (lists[kind] == 0) continue;
        DataReader list = file.from(lists[kind]);
        const uint32_t n = list.u32();
        if (!list.fits(n, 4)) return false;
        for (uint32_t i = 0; i < n; ++i) {
            DataReader rec = file.window(list.u32(), sizes[kind]);
            if (!rec.ok()) return false;
            if (kind == 0) {
                auto* t = ElementPool::AllocAs<CLayerTileElement>(LayerElementKind::Tile);
                t->x = float(rec.i32_at(0));
                t->y = float(rec.i32_at(4));
                t->sprite_index = rec.i32_at(8);
                t->xo = rec.i32_at(12);
                t->yo = rec.i32_at(16);
                t->width = rec.i32_at(20);
                t->height = rec.i32_at(24);
                t->image_xscale = rec.f32_at(36);
                t->image_yscale = rec.f32_at(40);
                const uint32_t c = rec.u32_at(44);
                t->image_blend = c & 0xFFFFFF;
                t->image_alpha = colour_alpha(c);
                t->image_angle = 0;
                t->visible = true;
                link_new(room, layer, t);
            } else if (kind == 1) {
                auto* s = ElementPool::AllocAs<CLayerSpriteElement>(LayerElementKind::Sprite);
                s->name = rec.string_at(rec.u32_at(0));
                s->sprite_index = rec.i32_at(4);
                s->x = float(rec.i32_at(8));
                s->y = float(rec.i32_at(12));
                s->image_xscale = rec.f32_at(16);
                s->image_yscale = rec.f32_at(20);
                const uint32_t c = rec.u32_at(24);
                s->image_blend = c & 0xFFFFFF;
                s->image_alpha = colour_alpha(c);
                s->image_speed = rec.f32_at(28);
                s->speed_type = rec.i32_at(32);
                s->image_index = s->framePosition = rec.f32_at(36);
                s->image_angle = rec.f32_at(40);
                link_new(room, layer, s);
            } else if (kind == 2) {
                auto* s = ElementPool::AllocAs<CLayerSequenceElement>(LayerElementKind::Sequence);
                s->name = rec.string_at(rec.u32_at(0));
                s->seq_id = rec.i32_at(4);
                s->x = float(rec.i32_at(8));
                s->y = float(rec.i32_at(12));
                s->image_xscale = rec.f32_at(16);
                s->image_yscale = rec.f32_at(20);
                const uint32_t c = rec.u32_at(24);
                s->image_blend = int32_t(c & 0xFFFFFF);
                s->image_alpha = colour_alpha(c);
                s->image_speed = rec.f32_at(28);
                s->speedType = rec.i32_at(32);
                s->head_position = rec.f32_at(36);
                s->image_angle = rec.f32_at(40);
                link_new(room, layer, s);
            } else {
                auto* p = ElementPool::AllocAs<CLayerParticleSystemElement>(LayerElementKind::ParticleSystem);
                p->name = rec.string_at(rec.u32_at(0));
                p->ps = rec.i32_at(4);
                p->systemId = -1;
                p->x = float(rec.i32_at(8));
                p->y = float(rec.i32_at(12));
                p->xscale = rec.f32_at(16);
                p->yscale = rec.f32_at(20);
                const uint32_t c = rec.u32_at(24);
                p->blend = c & 0xFFFFFF;
                p->alpha = colour_alpha(c);
                p->angle = rec.f32_at(28);
                link_new(room, layer, p);
            }
            if (!rec.ok()) return false;
        }
    }
    return true;
}

bool read_layer(CRoom* room, DataReader& file, uint32_t at)
{
    DataReader r = file.from(at);
    const uint32_t name_at = r.u32();
    const int32_t id = r.i32();
    const int32_t type = r.i32();
    const int32_t depth = r.i32();
    const float xoffset = r.f32(), yoffset = r.f32(), hspeed = r.f32(), vspeed = r.f32();
    const bool visible = r.u32() != 0;
    const bool effect_enabled = r.u32() != 0;
    const uint32_t effect_at = r.u32();
    const int32_t n = r.i32();
    if (!r.ok() || n < 0 || !r.fits(uint64_t(n), 12)) return false;
    std::vector<EffectEntry> entries;
    for (int32_t i = 0; i < n; ++i) {
        EffectEntry e{};
        e.type = r.i32();
        e.name_at = r.u32();
        const uint32_t value_at = r.u32();
        e.name = r.string_at(e.name_at);
        e.value = value_at != 0 ? r.string_at(value_at) : nullptr;
        if (e.name == nullptr) e.name = "";
        entries.push_back(e);
    }
    const char* name = r.string_at(name_at);
    const char* effect_name = r.string_at(effect_at);
    if (!r.ok()) return false;

    CLayer* layer = LayerPool::Alloc();
    layer->name = name;
    layer->name_owned = false;
    layer->id = id;
    layer->depth = depth;
    layer->xoffset = xoffset;
    layer->yoffset = yoffset;
    layer->hspeed = hspeed;
    layer->vspeed = vspeed;
    layer->visible = visible;
    layer->effectEnabled = layer->effectToBeEnabled = effect_enabled;
    if (effect_at != 0) layer->effectInfo = read_effect(effect_name ? effect_name : "", entries);
    // The layer joins the room before its elements so that a failure leaves nothing loose.
    CLayerManager::InsertLayerByDepth(room, layer);
    LayerIds_NoteRoomId(id);

    switch (type) {
    case 1: {
        uint32_t f[10];
        for (uint32_t& v : f) v = r.u32();
        if (!r.ok()) return false;
        auto* e = ElementPool::AllocAs<CLayerBackgroundElement>(LayerElementKind::Background);
        e->name = name;
        auto* b = new CLayerBackground();
        b->visible = f[0] != 0;
        b->foreground = f[1] != 0;
        b->sprite_index = int32_t(f[2]);
        b->htiled = f[3] != 0;
        b->vtiled = f[4] != 0;
        b->stretch = f[5] != 0;
        b->blendColour = f[6] & 0xFFFFFF;
        b->blendAlpha = colour_alpha(f[6]);
        std::memcpy(&b->image_index, &f[7], 4);
        std::memcpy(&b->image_speed, &f[8], 4);
        b->speed_type = int32_t(f[9]);
        b->xscale = b->yscale = 1;
        e->background = b;
        link_new(room, layer, e);
        break;
    }
    case 2: {
        const uint32_t count = r.u32();
        if (!r.fits(count, 4)) return false;
        for (uint32_t i = 0; i < count; ++i) {
            auto* e = ElementPool::AllocAs<CLayerInstanceElement>(LayerElementKind::Instance);
            e->inst_id = r.i32();
            link_new(room, layer, e);
        }
        break;
    }
    case 3:
        if (!read_assets(room, layer, file, r)) return false;
        break;
    case 4: {
        const int32_t tileset = r.i32(), w = r.i32(), h = r.i32();
        if (!r.ok()) return false;
        if (tileset < 0) break;
        if (w < 0 || h < 0 || int64_t(w) * int64_t(h) > k_max_tilemap_cells) {
            if (r.errors()) r.errors()->fail("room %s: tilemap of %d x %d cells", room->name.c_str(), w, h);
            return false;
        }
        auto* e = ElementPool::AllocAs<CLayerTilemapElement>(LayerElementKind::Tilemap);
        e->name = name;
        e->tileset_index = tileset;
        e->width = w;
        e->height = h;
        const uint32_t cells_at = r.absolute(r.tell());
        const uint32_t size = file.file_size() > cells_at ? file.file_size() - cells_at : 0;
        e->rle = size > 0 ? file.mutable_at(cells_at, size) : nullptr;
        e->rle_size = e->rle != nullptr ? size : 0;
        link_new(room, layer, e);
        break;
    }
    case 6:
        if (layer->effectInfo) layer->effectInfo->singleLayerOnly = false;
        break;
    default: break;
    }
    return true;
}

CLayerElement* copy_element(const CLayerElement* s)
{
    CLayerElement* d = nullptr;
    switch (s->type) {
    case LayerElementKind::Background: {
        auto* src = static_cast<const CLayerBackgroundElement*>(s);
        if (src->background == nullptr) return nullptr;
        auto* e = ElementPool::AllocAs<CLayerBackgroundElement>(LayerElementKind::Background);
        e->background = new CLayerBackground(*src->background);
        d = e;
        break;
    }
    case LayerElementKind::Instance: {
        auto* e = ElementPool::AllocAs<CLayerInstanceElement>(LayerElementKind::Instance);
        e->inst_id = static_cast<const CLayerInstanceElement*>(s)->inst_id;
        e->id = s->id;
        return e;
    }
    case LayerElementKind::LegacyTiles: {
        auto* src = static_cast<const CLayerLegacyTilesElement*>(s);
        if (src->tileDefs == nullptr && src->tileBlocks.head == nullptr) return nullptr;
        auto* e = ElementPool::AllocAs<CLayerLegacyTilesElement>(LayerElementKind::LegacyTiles);
        if (src->tileDefs != nullptr) {
            auto* table = new LegacyTileDefTable{src->tileDefs->count, nullptr};
            table->defs = new LegacyTileDef*[size_t(std::max(table->count, 0))];
            for (int32_t i = 0; i < table->count; ++i) table->defs[i] = new LegacyTileDef(*src->tileDefs->defs[i]);
            e->tileDefs = table;
            e->tileDefs_owned = true;
        }
        for (const LegacyTileBlock* b = src->tileBlocks.head; b != nullptr; b = b->next) {
            LegacyTileBlock* n = TileBlockPool_Alloc();
            std::memcpy(n->tiles, b->tiles, sizeof b->tiles);
            n->used = b->used;
            LegacyTileBlockList& list = e->tileBlocks;
            n->prev = list.tail;
            if (list.tail) list.tail->next = n; else list.head = n;
            list.tail = n;
            ++list.count;
            e->instantiated = true;
        }
        e->tileCount = src->tileCount;
        e->id = s->id;
        return e;
    }
    case LayerElementKind::Sprite: {
        auto* e = ElementPool::AllocAs<CLayerSpriteElement>(LayerElementKind::Sprite);
        CLayerElement base = *e;
        *e = *static_cast<const CLayerSpriteElement*>(s);
        static_cast<CLayerElement&>(*e) = base;
        e->framePosition = e->image_index;
        e->playbackDirection = 1;
        d = e;
        break;
    }
    case LayerElementKind::Tilemap: {
        auto* src = static_cast<const CLayerTilemapElement*>(s);
        auto* e = ElementPool::AllocAs<CLayerTilemapElement>(LayerElementKind::Tilemap);
        e->tileset_index = src->tileset_index;
        e->x = src->x;
        e->y = src->y;
        e->width = src->width;
        e->height = src->height;
        e->frame = src->frame;
        const int32_t cells = std::max(src->width, 0) * std::max(src->height, 0);
        e->tiles = new uint32_t[size_t(std::max(cells, 1))]();
        if (src->rle != nullptr) Tilemap_DecodeRLE(src->rle, src->rle_size, e->tiles, cells);
        else if (src->tiles != nullptr) std::memcpy(e->tiles, src->tiles, sizeof(uint32_t) * size_t(cells));
        d = e;
        break;
    }
    case LayerElementKind::ParticleSystem: {
        auto* e = ElementPool::AllocAs<CLayerParticleSystemElement>(LayerElementKind::ParticleSystem);
        CLayerElement base = *e;
        *e = *static_cast<const CLayerParticleSystemElement*>(s);
        static_cast<CLayerElement&>(*e) = base;
        d = e;
        break;
    }
    case LayerElementKind::Tile: {
        auto* e = ElementPool::AllocAs<CLayerTileElement>(LayerElementKind::Tile);
        CLayerElement base = *e;
        *e = *static_cast<const CLayerTileElement*>(s);
        static_cast<CLayerElement&>(*e) = base;
        d = e;
        break;
    }
    case LayerElementKind::Sequence: {
        auto* e = ElementPool::AllocAs<CLayerSequenceElement>(LayerElementKind::Sequence);
        CLayerElement base = *e;
        *e = *static_cast<const CLayerSequenceElement*>(s);
        static_cast<CLayerElement&>(*e) = base;
        e->changedProperties = 0;
        e->sequenceInstance = -1;
        d = e;
        break;
    }
    default: return nullptr;
    }
    d->id = s->id;
    d->name = s->name;
    if (s->type == LayerElementKind::Tilemap) {
        // A name the source owns is copied: the source may go first.
        auto* e = static_cast<CLayerTilemapElement*>(d);
        if (const char* owned = static_cast<const CLayerTilemapElement*>(s)->owned_name) {
            e->owned_name = Layer_DuplicateText(owned);
            e->name = e->owned_name;
        }
        e->data_mask = static_cast<const CLayerTilemapElement*>(s)->data_mask;
    }
    return d;
}

}  // namespace

bool Room_ReadLayers(CRoom* room, DataReader& file, uint32_t list_offset)
{
    if (room == nullptr || list_offset == 0) return true;
    Layers_InitPools();
    DataReader list = file.from(list_offset);
    const uint32_t n = list.u32();
    if (!list.fits(n, 4)) return false;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t at = list.u32();
        if (!list.ok() || !read_layer(room, file, at)) return false;
    }
    return true;
}

int32_t Tilemap_DecodeRLE(const uint8_t* source, uint32_t source_size, uint32_t* destination, int32_t expected)
{
    int32_t produced = 0;
    uint32_t pos = 0;
    auto word = [&](uint32_t at) {
        uint32_t v;
        std::memcpy(&v, source + at, 4);
        return v;
    };
    while (expected - produced > 0 && source != nullptr && pos < source_size) {
        const uint8_t c = source[pos++];
        const int32_t n = (c & 0x80) ? (c & 0x7F) + 1 : (c & 0x7F);
        if (c & 0x80) {
            if (source_size - pos < 4) break;
            const uint32_t v = word(pos);
            pos += 4;
            for (int32_t k = 0; k < n; ++k, ++produced)
                if (produced < expected) destination[produced] = v;
        } else {
            if ((source_size - pos) / 4 < uint32_t(n)) break;
            for (int32_t k = 0; k < n; ++k, ++produced, pos += 4)
                if (produced < expected) destination[produced] = word(pos);
        }
    }
    if (produced != expected)
        MainConsole().Output("size mismatch got %d expected %d - sz=%d\n", produced, expected, expected - produced);
    return produced;
}

void Room_CreateLayersFromDefinition(CRoom* room, CRoom* def)
{
    if (room == nullptr || def == nullptr) return;
    CLayerManager::FreeRoomLayers(room);
    RoomLayers* rl = Room_Layers(room);
    room->fx_layer_ids.clear();
    RoomLayers* dl = Room_LayersIfAny(def);
    if (dl == nullptr) return;
    const LayerWorld& w = Layer_World();
    for (const CLayer* l = dl->layers.head; l != nullptr; l = l->next) {
        CLayer* n = LayerPool::Alloc();
        n->id = l->id;
        n->depth = l->depth;
        n->xoffset = l->xoffset;
        n->yoffset = l->yoffset;
        n->hspeed = l->hspeed;
        n->vspeed = l->vspeed;
        n->visible = l->visible;
        n->SetBeginScript(l->beginScript);
        n->SetEndScript(l->endScript);
        n->effectEnabled = l->effectEnabled;
        n->effectToBeEnabled = l->effectToBeEnabled;
        n->SetEffect(l->effect);
        n->shaderID = l->shaderID;
        if (w.is_effect_instance && w.is_effect_instance(n->effect)) {
            std::vector<int32_t>& fx = room->fx_layer_ids;
            if (std::find(fx.begin(), fx.end(), n->id) == fx.end()) fx.push_back(n->id);
        }
        if (l->effectInfo != nullptr) {
            n->effectInfo = new LayerEffectInfo();
            n->effectInfo->CopyFrom(*l->effectInfo);
        }
        if (n->HasBeginScript() || n->HasEndScript()) LayerScript_EnsureInstance();
        if (l->name_owned) n->SetOwnedName(l->name);
        else n->name = l->name;
        for (const CLayerElement* e = l->elements.head; e != nullptr; e = e->next)
            if (CLayerElement* copy = copy_element(e)) CLayerManager::LinkElement(room, n, copy, false);
        rl->layers.PushBack(n);
        rl->layer_hash.Insert(n->id, n);
    }
}

void PlatformHook_RoomStart() {}
