// The layer record of a saved room and its reader. A record keeps the layer's placement,
// scroll, visibility, scripts (as numbers), shader and its backgrounds, tilemaps, sprites and
// tiles; instance elements come back with the saved instances, and legacy tiles, particle
// systems, sequences and effect descriptions are not kept. The reader trusts the buffer: a
// read past its end gives what the buffer's read gives there.
#include "engine/layer/layer_save.h"

#include <cstring>

#include "engine/core/conversion.h"
#include "engine/core/ibuffer.h"
#include "engine/core/memory_manager.h"
#include "engine/layer/layer_manager.h"
#include "engine/layer/layer_maps.h"
#include "engine/layer/layer_types.h"
#include "engine/layer/layer_world.h"

namespace {

void put_s32(IBuffer* b, int32_t v) { b->WriteNumber(BufferDataType::S32, double(v)); }
void put_u32(IBuffer* b, uint32_t v) { b->WriteNumber(BufferDataType::U32, double(v)); }
void put_f32(IBuffer* b, float v) { b->WriteNumber(BufferDataType::F32, double(v)); }
void put_flag(IBuffer* b, bool v) { put_s32(b, v ? 1 : 0); }
int32_t get_s32(IBuffer* b) { return int32_t(b->ReadNumber(BufferDataType::S32)); }
uint32_t get_u32(IBuffer* b) { return uint32_t(b->ReadNumber(BufferDataType::U32)); }
float get_f32(IBuffer* b) { return float(b->ReadNumber(BufferDataType::F32)); }
bool get_flag(IBuffer* b) { return get_s32(b) != 0; }

// A script slot as saved: a struct or method is -1 (it cannot live outside the running game).
int32_t script_as_saved(const RValue& v) { return v.Is(RValueKind::Object) ? -1 : RValue_ToInt32(&v); }
// The effect as saved: an effect instance (a struct) or no effect is -1.
int32_t effect_as_saved(const RValue& v)
{
    return v.Is(RValueKind::Object) || v.Is(RValueKind::Undefined) || v.Is(RValueKind::Unset) ? -1 : RValue_ToInt32(&v);
}

const LayerElementKind k_saved_kinds[] = {LayerElementKind::Background, LayerElementKind::Tilemap,
                                          LayerElementKind::Sprite, LayerElementKind::Tile};

void write_tilemap(const CLayerTilemapElement* t, IBuffer* b)
{
    put_s32(b, t->tileset_index);
    b->WriteString(t->name);
    put_f32(b, t->x);
    put_f32(b, t->y);
    put_s32(b, t->width);
    put_s32(b, t->height);
    put_f32(b, t->frame);
    const int64_t cells = int64_t(t->width > 0 ? t->width : 0) * int64_t(t->height > 0 ? t->height : 0);
    // A tilemap whose cells were never made (still run-length coded room data) saves as empty.
    for (int64_t i = 0; i < cells; ++i) put_u32(b, t->tiles != nullptr ? t->tiles[i] : 0u);
    put_u32(b, t->data_mask);
}

void write_sprite(const CLayerSpriteElement* s, IBuffer* b)
{
    put_s32(b, s->sprite_index);
    put_f32(b, s->image_speed);
    put_s32(b, s->speed_type);
    put_f32(b, s->image_xscale);
    put_f32(b, s->image_yscale);
    put_f32(b, s->image_angle);
    put_u32(b, s->image_blend);
    put_f32(b, s->image_alpha);
    put_f32(b, s->x);
    put_f32(b, s->y);
}

void write_tile(const CLayerTileElement* t, IBuffer* b)
{
    put_flag(b, t->visible);
    put_s32(b, t->sprite_index);
    put_f32(b, t->x);
    put_f32(b, t->y);
    put_s32(b, t->width);
    put_s32(b, t->height);
    put_f32(b, t->image_xscale);
    put_f32(b, t->image_yscale);
    put_f32(b, t->image_angle);
    put_u32(b, t->image_blend);
    put_f32(b, t->image_alpha);
    put_s32(b, t->xo);
    put_s32(b, t->yo);
}

void write_element(const CLayerElement* e, IBuffer* b)
{
    switch (e->type) {
    case LayerElementKind::Background: {
        // An element without settings still takes its place in the count: it saves the defaults.
        static const CLayerBackground k_empty{};
        const CLayerBackground* bg = static_cast<const CLayerBackgroundElement*>(e)->background;
        BackgroundElement_Serialise(bg != nullptr ? bg : &k_empty, b);
        break;
    }
    case LayerElementKind::Tilemap: write_tilemap(static_cast<const CLayerTilemapElement*>(e), b); break;
    case LayerElementKind::Sprite: write_sprite(static_cast<const CLayerSpriteElement*>(e), b); break;
    case LayerElementKind::Tile: write_tile(static_cast<const CLayerTileElement*>(e), b); break;
    default: break;
    }
}

CLayerBackground* read_background(IBuffer* b)
{
    auto* bg = new CLayerBackground();
    bg->visible = get_flag(b);
    bg->foreground = get_flag(b);
    bg->sprite_index = get_s32(b);
    bg->htiled = get_flag(b);
    bg->vtiled = get_flag(b);
    bg->xscale = get_f32(b);
    bg->yscale = get_f32(b);
    bg->stretch = get_flag(b);
    bg->blendColour = uint32_t(get_s32(b));
    bg->blendAlpha = get_f32(b);
    bg->image_index = get_f32(b);
    bg->image_speed = get_f32(b);
    bg->speed_type = get_s32(b);
    return bg;
}

CLayerElement* read_element(LayerElementKind kind, IBuffer* b)
{
    switch (kind) {
    case LayerElementKind::Background: {
        auto* e = ElementPool::AllocAs<CLayerBackgroundElement>(kind);
        e->background = read_background(b);
        return e;
    }
    case LayerElementKind::Tilemap: {
        auto* t = ElementPool::AllocAs<CLayerTilemapElement>(kind);
        t->tileset_index = get_s32(b);
        if (char* text = b->ReadString()) {
            t->owned_name = Layer_DuplicateText(text);
            t->name = t->owned_name;
            MemoryManager_Free(text);
        }
        t->x = get_f32(b);
        t->y = get_f32(b);
        t->width = get_s32(b);
        t->height = get_s32(b);
        t->frame = get_f32(b);
        const int64_t cells = int64_t(t->width > 0 ? t->width : 0) * int64_t(t->height > 0 ? t->height : 0);
        // The cell count comes from the save: a damaged size reads no further than the buffer
        // holds rather than asking for memory the save cannot fill.
        const int64_t left = int64_t(b->m_size) - int64_t(b->m_position);
        if (cells > 0 && cells * 4 <= (left > 0 ? left : 0)) {
            t->tiles = new uint32_t[size_t(cells)]();
            for (int64_t i = 0; i < cells; ++i) t->tiles[i] = get_u32(b);
        } else if (cells > 0) {
            t->width = t->height = 0;
            b->Seek(int32_t(BufferSeekBase::End), 0);
        }
        t->data_mask = get_u32(b);
        return t;
    }
    case LayerElementKind::Sprite: {
        // The fields not saved keep the pool defaults, so a restored sprite starts at frame 0.
        auto* s = ElementPool::AllocAs<CLayerSpriteElement>(kind);
        s->sprite_index = get_s32(b);
        s->image_speed = get_f32(b);
        s->speed_type = get_s32(b);
        s->image_xscale = get_f32(b);
        s->image_yscale = get_f32(b);
        s->image_angle = get_f32(b);
        s->image_blend = get_u32(b);
        s->image_alpha = get_f32(b);
        s->x = get_f32(b);
        s->y = get_f32(b);
        return s;
    }
    case LayerElementKind::Tile: {
        auto* t = ElementPool::AllocAs<CLayerTileElement>(kind);
        t->visible = get_flag(b);
        t->sprite_index = get_s32(b);
        t->x = get_f32(b);
        t->y = get_f32(b);
        t->width = get_s32(b);
        t->height = get_s32(b);
        t->image_xscale = get_f32(b);
        t->image_yscale = get_f32(b);
        t->image_angle = get_f32(b);
        t->image_blend = get_u32(b);
        t->image_alpha = get_f32(b);
        t->xo = get_s32(b);
        t->yo = get_s32(b);
        return t;
    }
    default: return nullptr;
    }
}

RValue int32_value(int32_t i)
{
    RValue v;
    v.v64 = 0;
    v.v32 = i;
    v.kind = uint32_t(RValueKind::Int32);
    return v;
}

RValue real_value(double d)
{
    RValue v;
    value_from_real(&v, d);
    return v;
}

}  // namespace

void BackgroundElement_Serialise(const CLayerBackground* bg, IBuffer* b)
{
    put_flag(b, bg->visible);
    put_flag(b, bg->foreground);
    put_s32(b, bg->sprite_index);
    put_flag(b, bg->htiled);
    put_flag(b, bg->vtiled);
    put_f32(b, bg->xscale);
    put_f32(b, bg->yscale);
    put_flag(b, bg->stretch);
    put_s32(b, int32_t(bg->blendColour));
    put_f32(b, bg->blendAlpha);
    put_f32(b, bg->image_index);
    put_f32(b, bg->image_speed);
    put_s32(b, bg->speed_type);
}

void Layer_Serialise(CLayer* layer, IBuffer* b)
{
    put_s32(b, layer->id);
    b->WriteString(layer->name);
    put_s32(b, layer->depth);
    put_f32(b, layer->xoffset);
    put_f32(b, layer->yoffset);
    put_f32(b, layer->hspeed);
    put_f32(b, layer->vspeed);
    put_flag(b, layer->visible);
    put_flag(b, layer->dynamic);
    put_s32(b, script_as_saved(layer->beginScript));
    put_s32(b, script_as_saved(layer->endScript));
    put_s32(b, effect_as_saved(layer->effect));
    put_s32(b, layer->shaderID);
    int32_t counts[4] = {0, 0, 0, 0};
    for (const CLayerElement* e = layer->elements.head; e != nullptr; e = e->next)
        for (int k = 0; k < 4; ++k)
            if (e->type == k_saved_kinds[k]) ++counts[k];
    for (int k = 0; k < 4; ++k) {
        put_s32(b, counts[k]);
        for (const CLayerElement* e = layer->elements.head; e != nullptr; e = e->next)
            if (e->type == k_saved_kinds[k]) write_element(e, b);
    }
}

void Room_ReadLayersFromBuffer(CRoom* room, IBuffer* b)
{
    CLayer* layer = LayerPool::Alloc();
    layer->id = get_s32(b);
    if (char* text = b->ReadString()) {
        layer->SetOwnedName(text);
        MemoryManager_Free(text);
    }
    layer->depth = get_s32(b);
    layer->xoffset = get_f32(b);
    layer->yoffset = get_f32(b);
    layer->hspeed = get_f32(b);
    layer->vspeed = get_f32(b);
    layer->visible = get_flag(b);
    layer->dynamic = get_flag(b);
    layer->SetBeginScript(real_value(double(get_s32(b))));
    layer->SetEndScript(real_value(double(get_s32(b))));
    // Saved as a number, the effect comes back as no effect instance.
    layer->SetEffect(int32_value(get_s32(b)));
    if ((layer->HasBeginScript() || layer->HasEndScript()) && LayerScript_Instance() == nullptr &&
        Layer_World().make_script_instance != nullptr)
        LayerScript_EnsureInstance();
    layer->shaderID = get_s32(b);
    if (room != nullptr) CLayerManager::InsertLayerByDepth(room, layer);

    const bool current = room != nullptr && room == Layer_CurrentRoom();
    bool ended = false;
    for (LayerElementKind kind : k_saved_kinds) {
        const int32_t n = ended ? 0 : get_s32(b);
        for (int32_t i = 0; i < n && !ended; ++i) {
            // A count larger than the buffer holds ends the reading at its end rather than
            // making elements from nothing.
            ended = !b->IsWrap() && b->m_position >= b->m_size;
            if (ended) break;
            CLayerElement* e = read_element(kind, b);
            if (room == nullptr) {
                ElementPool::Release(e);
                continue;
            }
            e->id = ElementIds_Next();
            CLayerManager::LinkElement(room, layer, e, false);
            if (current) CLayerManager::InstantiateElement(room, layer, e);
        }
    }
    if (room == nullptr) {
        layer->DestroyContents();
        LayerPool::Release(layer);
    }
}

void Room_SerialiseLayers(CRoom* room, IBuffer* b)
{
    RoomLayers* rl = Room_LayersIfAny(room);
    put_s32(b, rl != nullptr ? rl->layers.count : 0);
    if (rl == nullptr) return;
    for (CLayer* l = rl->layers.head; l != nullptr; l = l->next) Layer_Serialise(l, b);
}

void Room_DeserialiseLayers(CRoom* room, IBuffer* b)
{
    Layers_InitPools();
    const int32_t n = get_s32(b);
    for (int32_t i = 0; i < n && (b->IsWrap() || b->m_position < b->m_size); ++i) Room_ReadLayersFromBuffer(room, b);
}
