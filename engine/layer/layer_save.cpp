// The layer record of a saved room and its reader. A record keeps the layer's placement,
// scroll, visibility, scripts (as numbers), shader and its backgrounds, tilemaps, sprites and
// tiles; instance elements come back with the saved instances, and legacy tiles, particle
// systems, sequences and effect descriptions are not kept. The reader checks every size and
// count against the bytes left: a damaged record is dropped whole and ends the reading.
#include "engine/layer/layer_save.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/conversion.h"
#include "engine/core/ibuffer.h"
#include "engine/core/memory_manager.h"
#include "engine/layer/layer_manager.h"
#include "engine/layer/layer_maps.h"
#include "engine/layer/layer_types.h"
#include "engine/layer/layer_world.h"
#include "engine/layer/tilemap.h"

namespace {

// One pass over a record's fields serves both directions: the writer puts each field, the
// reader gets it, so the two cannot drift apart. The reader stops (and stays stopped) at the
// first value the buffer does not hold.
class RecordWriter {
public:
    explicit RecordWriter(IBuffer* b) : m_b(b) {}
    void s32(int32_t& v) { m_b->WriteNumber(BufferDataType::S32, double(v)); }
    void u32(uint32_t& v) { m_b->WriteNumber(BufferDataType::U32, double(v)); }
    void f32(float& v) { m_b->WriteNumber(BufferDataType::F32, double(v)); }
    void flag(bool& v) { m_b->WriteNumber(BufferDataType::S32, v ? 1.0 : 0.0); }
    void colour(uint32_t& v) { m_b->WriteNumber(BufferDataType::S32, double(int32_t(v))); }
    void text(const char* v) { m_b->WriteString(v); }

private:
    IBuffer* m_b;
};

class RecordReader {
public:
    explicit RecordReader(IBuffer* b) : m_b(b) {}
    void s32(int32_t& v) { v = int32_t(number(BufferDataType::S32)); }
    void u32(uint32_t& v) { v = uint32_t(number(BufferDataType::U32)); }
    void f32(float& v) { v = float(number(BufferDataType::F32)); }
    void flag(bool& v) { v = int32_t(number(BufferDataType::S32)) != 0; }
    void colour(uint32_t& v) { v = uint32_t(int32_t(number(BufferDataType::S32))); }
    // An owned copy of the text read, null when none was read.
    char* text()
    {
        if (!m_ok || left() < 1) return fail<char*>(nullptr);
        char* read = m_b->ReadString();
        char* copy = Layer_DuplicateText(read);
        if (read != nullptr) MemoryManager_Free(read);
        return copy;
    }
    // Bytes the buffer holds after the position (a wrap buffer holds as many as are asked).
    int64_t left() const
    {
        return m_b->IsWrap() ? INT64_MAX : std::max<int64_t>(0, int64_t(m_b->m_size) - int64_t(m_b->m_position));
    }
    // A count of records of at least bytes each: false when the buffer cannot hold them.
    bool count(int32_t& n, int64_t bytes)
    {
        s32(n);
        if (m_ok && (n < 0 || int64_t(n) * bytes > left())) m_ok = false;
        return m_ok;
    }
    bool ok() const { return m_ok; }
    void fail() { m_ok = false; }

private:
    template <typename T> T fail(T v)
    {
        m_ok = false;
        return v;
    }
    double number(BufferDataType type)
    {
        if (!m_ok || left() < 4) return fail(0.0);
        return m_b->ReadNumber(type);
    }

    IBuffer* m_b;
    bool m_ok = true;
};

// ---- the field lists of the element records ----

template <typename IO> void background_fields(IO& io, CLayerBackground* bg)
{
    io.flag(bg->visible);
    io.flag(bg->foreground);
    io.s32(bg->sprite_index);
    io.flag(bg->htiled);
    io.flag(bg->vtiled);
    io.f32(bg->xscale);
    io.f32(bg->yscale);
    io.flag(bg->stretch);
    io.colour(bg->blendColour);
    io.f32(bg->blendAlpha);
    io.f32(bg->image_index);
    io.f32(bg->image_speed);
    io.s32(bg->speed_type);
}

// The image index, frame position and direction are not saved: a restored sprite starts at
// frame 0.
template <typename IO> void sprite_fields(IO& io, CLayerSpriteElement* s)
{
    io.s32(s->sprite_index);
    io.f32(s->image_speed);
    io.s32(s->speed_type);
    io.f32(s->image_xscale);
    io.f32(s->image_yscale);
    io.f32(s->image_angle);
    io.u32(s->image_blend);
    io.f32(s->image_alpha);
    io.f32(s->x);
    io.f32(s->y);
}

template <typename IO> void tile_fields(IO& io, CLayerTileElement* t)
{
    io.flag(t->visible);
    io.s32(t->sprite_index);
    io.f32(t->x);
    io.f32(t->y);
    io.s32(t->width);
    io.s32(t->height);
    io.f32(t->image_xscale);
    io.f32(t->image_yscale);
    io.f32(t->image_angle);
    io.u32(t->image_blend);
    io.f32(t->image_alpha);
    io.s32(t->xo);
    io.s32(t->yo);
}

// The tilemap fields after its tileset index and name, up to its cells.
template <typename IO> void tilemap_fields(IO& io, CLayerTilemapElement* t)
{
    io.f32(t->x);
    io.f32(t->y);
    io.s32(t->width);
    io.s32(t->height);
    io.f32(t->frame);
}

// The smallest record of each saved kind, in bytes (a tilemap's name is at least one byte).
constexpr int64_t k_background_bytes = 13 * 4, k_tilemap_bytes = 7 * 4 + 1 + 4, k_sprite_bytes = 10 * 4,
                  k_tile_bytes = 13 * 4;

struct SavedKind {
    LayerElementKind kind;
    int64_t bytes;
};
constexpr SavedKind k_saved_kinds[] = {{LayerElementKind::Background, k_background_bytes},
                                       {LayerElementKind::Tilemap, k_tilemap_bytes},
                                       {LayerElementKind::Sprite, k_sprite_bytes},
                                       {LayerElementKind::Tile, k_tile_bytes}};

// A script slot as saved: a struct or method is -1 (it cannot live outside the running game).
int32_t script_as_saved(const RValue& v) { return v.Is(RValueKind::Object) ? -1 : RValue_ToInt32(&v); }
// The effect as saved: an effect instance (a struct) or no effect is -1.
int32_t effect_as_saved(const RValue& v)
{
    return v.Is(RValueKind::Object) || v.Is(RValueKind::Undefined) || v.Is(RValueKind::Unset) ? -1 : RValue_ToInt32(&v);
}

void write_element(CLayerElement* e, RecordWriter& w)
{
    switch (e->type) {
    case LayerElementKind::Background: {
        // An element without settings still takes its place in the count: it saves the defaults.
        CLayerBackground empty{};
        CLayerBackground* bg = static_cast<CLayerBackgroundElement*>(e)->background;
        background_fields(w, bg != nullptr ? bg : &empty);
        break;
    }
    case LayerElementKind::Tilemap: {
        auto* t = static_cast<CLayerTilemapElement*>(e);
        // Cells still coded in the room data are saved as the cells they stand for.
        Tilemap_EnsureOwnCells(t);
        w.s32(t->tileset_index);
        w.text(t->name);
        tilemap_fields(w, t);
        const int64_t cells = int64_t(std::max(t->width, 0)) * int64_t(std::max(t->height, 0));
        for (int64_t i = 0; i < cells; ++i) {
            uint32_t cell = t->tiles != nullptr ? t->tiles[i] : 0u;
            w.u32(cell);
        }
        w.u32(t->data_mask);
        break;
    }
    case LayerElementKind::Sprite: sprite_fields(w, static_cast<CLayerSpriteElement*>(e)); break;
    case LayerElementKind::Tile: tile_fields(w, static_cast<CLayerTileElement*>(e)); break;
    default: break;
    }
}

// One element of a saved kind, or null (given back to its pool) when its record is damaged.
CLayerElement* read_element(LayerElementKind kind, RecordReader& r)
{
    CLayerElement* e = ElementPool::Alloc(kind);
    switch (kind) {
    case LayerElementKind::Background: {
        auto* bg = new CLayerBackground();
        static_cast<CLayerBackgroundElement*>(e)->background = bg;
        background_fields(r, bg);
        break;
    }
    case LayerElementKind::Tilemap: {
        auto* t = static_cast<CLayerTilemapElement*>(e);
        r.s32(t->tileset_index);
        t->owned_name = r.text();
        t->name = t->owned_name;
        tilemap_fields(r, t);
        // The size comes from the save: cells it cannot hold are not asked for.
        const int64_t cells = int64_t(t->width) * int64_t(t->height);
        if (!r.ok() || t->width < 0 || t->height < 0 || cells * 4 + 4 > r.left()) {
            r.fail();
            break;
        }
        t->tiles = Tilemap_NewCells(t->width, t->height, nullptr);
        if (cells > 0 && t->tiles == nullptr) {
            r.fail();
            break;
        }
        for (int64_t i = 0; i < cells; ++i) r.u32(t->tiles[i]);
        r.u32(t->data_mask);
        break;
    }
    case LayerElementKind::Sprite: sprite_fields(r, static_cast<CLayerSpriteElement*>(e)); break;
    case LayerElementKind::Tile: tile_fields(r, static_cast<CLayerTileElement*>(e)); break;
    default: break;
    }
    if (r.ok()) return e;
    ElementPool::Release(e);
    return nullptr;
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

// Gives a layer read for no room, or a damaged one, back with its elements.
void drop_layer(CLayer* layer, std::vector<CLayerElement*>& elements)
{
    for (CLayerElement* e : elements) ElementPool::Release(e);
    layer->DestroyContents();
    LayerPool::Release(layer);
}

}  // namespace

void BackgroundElement_Serialise(const CLayerBackground* bg, IBuffer* b)
{
    RecordWriter w(b);
    CLayerBackground copy = *bg;
    background_fields(w, &copy);
}

void Layer_Serialise(CLayer* layer, IBuffer* b)
{
    RecordWriter w(b);
    w.s32(layer->id);
    w.text(layer->name);
    w.s32(layer->depth);
    w.f32(layer->xoffset);
    w.f32(layer->yoffset);
    w.f32(layer->hspeed);
    w.f32(layer->vspeed);
    w.flag(layer->visible);
    w.flag(layer->dynamic);
    int32_t begin = script_as_saved(layer->beginScript), end = script_as_saved(layer->endScript);
    int32_t effect = effect_as_saved(layer->effect);
    w.s32(begin);
    w.s32(end);
    w.s32(effect);
    w.s32(layer->shaderID);
    int32_t counts[4] = {0, 0, 0, 0};
    for (const CLayerElement* e = layer->elements.head; e != nullptr; e = e->next)
        for (int k = 0; k < 4; ++k)
            if (e->type == k_saved_kinds[k].kind) ++counts[k];
    for (int k = 0; k < 4; ++k) {
        w.s32(counts[k]);
        for (CLayerElement* e = layer->elements.head; e != nullptr; e = e->next)
            if (e->type == k_saved_kinds[k].kind) write_element(e, w);
    }
}

bool Room_ReadLayersFromBuffer(CRoom* room, IBuffer* b)
{
    RecordReader r(b);
    CLayer* layer = LayerPool::Alloc();
    std::vector<CLayerElement*> elements;
    r.s32(layer->id);
    if (char* text = r.text()) {
        layer->SetOwnedName(text);
        delete[] text;
    }
    r.s32(layer->depth);
    r.f32(layer->xoffset);
    r.f32(layer->yoffset);
    r.f32(layer->hspeed);
    r.f32(layer->vspeed);
    r.flag(layer->visible);
    r.flag(layer->dynamic);
    int32_t begin = -1, end = -1, effect = -1;
    r.s32(begin);
    r.s32(end);
    r.s32(effect);
    r.s32(layer->shaderID);
    // Every element is read before anything joins the room, so a damaged record leaves no trace.
    for (const SavedKind& saved : k_saved_kinds) {
        int32_t n = 0;
        if (!r.count(n, saved.bytes)) break;
        for (int32_t i = 0; i < n && r.ok(); ++i)
            if (CLayerElement* e = read_element(saved.kind, r)) elements.push_back(e);
    }
    if (!r.ok() || room == nullptr) {
        drop_layer(layer, elements);
        return r.ok();
    }
    layer->SetBeginScript(real_value(double(begin)));
    layer->SetEndScript(real_value(double(end)));
    // Saved as a number, the effect comes back as no effect instance.
    layer->SetEffect(int32_value(effect));
    if ((layer->HasBeginScript() || layer->HasEndScript()) && LayerScript_Instance() == nullptr &&
        Layer_World().make_script_instance != nullptr)
        LayerScript_EnsureInstance();
    CLayerManager::InsertLayerByDepth(room, layer);
    const bool current = room == Layer_CurrentRoom();
    for (CLayerElement* e : elements) {
        e->id = ElementIds_Next();
        CLayerManager::LinkElement(room, layer, e, false);
        if (current) CLayerManager::InstantiateElement(room, layer, e);
    }
    return true;
}

void Room_SerialiseLayers(CRoom* room, IBuffer* b)
{
    RoomLayers* rl = Room_LayersIfAny(room);
    b->WriteNumber(BufferDataType::S32, rl != nullptr ? rl->layers.count : 0);
    if (rl == nullptr) return;
    for (CLayer* l = rl->layers.head; l != nullptr; l = l->next) Layer_Serialise(l, b);
}

bool Room_DeserialiseLayers(CRoom* room, IBuffer* b)
{
    Layers_InitPools();
    RecordReader r(b);
    int32_t n = 0;
    // Each record takes at least its 17 numbers and a one-byte name.
    if (!r.count(n, 17 * 4 + 1)) return false;
    for (int32_t i = 0; i < n; ++i) {
        if (Room_ReadLayersFromBuffer(room, b)) continue;
        if (room != nullptr)
            DebugConsole().Output("saved room layers: layer record %d of %d is damaged; the rest are not read\n", i + 1, n);
        return false;
    }
    return true;
}
