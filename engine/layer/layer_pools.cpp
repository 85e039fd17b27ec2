// The pools of layers, elements and legacy tile blocks, the layer and element id counters and
// the instance that layer scripts run as. Layers and elements come and go all through play
// (dynamic layers follow depths, scripts add sprites and tiles), so each kind is taken from a
// pool refilled in doubling batches and reset in place when it goes back.
#include <algorithm>
#include <vector>

#include "engine/core/gc.h"
#include "engine/core/instance.h"
#include "engine/layer/layer_types.h"
#include "engine/layer/layer_world.h"

namespace {

// A pool of records linked through their own next/prev fields; the most recently returned
// record is taken first. Blocks are kept until Layers_FreePools.
template <typename T, typename Link> struct Pool {
    int32_t initial;
    int32_t batch;
    T* head = nullptr;
    int32_t free_count = 0;
    std::vector<T*> blocks;

    explicit Pool(int32_t n) : initial(n), batch(n) {}

    void put(T* r)
    {
        r->prev = nullptr;
        r->next = head;
        if (head) head->prev = r;
        head = r;
        ++free_count;
    }
    void fill(int32_t n)
    {
        T* block = new T[size_t(n)];
        blocks.push_back(block);
        for (int32_t i = 0; i < n; ++i) put(&block[i]);
    }
    T* take()
    {
        if (free_count == 0) {
            fill(batch);
            batch *= 2;
        }
        T* r = head;
        head = static_cast<T*>(static_cast<Link*>(r->next));
        if (head) head->prev = nullptr;
        r->next = r->prev = nullptr;
        --free_count;
        return r;
    }
    void free_all()
    {
        for (T* b : blocks) delete[] b;
        blocks.clear();
        head = nullptr;
        free_count = 0;
        batch = initial;
    }
};

struct Pools {
    Pool<CLayer, CLayer> layers{32};
    Pool<CLayerBackgroundElement, CLayerElement> backgrounds{32};
    Pool<CLayerInstanceElement, CLayerElement> instances{256};
    Pool<CLayerLegacyTilesElement, CLayerElement> legacy{32};
    Pool<CLayerSpriteElement, CLayerElement> sprites{64};
    Pool<CLayerTilemapElement, CLayerElement> tilemaps{32};
    Pool<CLayerParticleSystemElement, CLayerElement> particles{32};
    Pool<CLayerTileElement, CLayerElement> tiles{1024};
    Pool<CLayerSequenceElement, CLayerElement> sequences{32};
    Pool<LegacyTileBlock, LegacyTileBlock> blocks{32};
};

Pools* g_pools = nullptr;
uint32_t g_tile_mask = 0x7FFFFFFF;
int32_t g_highest_room_layer_id = 0;
int32_t g_last_layer_id = 0;
int32_t g_element_counter = 0;
CInstance* g_script_instance = nullptr;

Pools& pools()
{
    Layers_InitPools();
    return *g_pools;
}

template <typename T, typename P> void reset_and_put(P& pool, CLayerElement* e)
{
    *static_cast<T*>(e) = T{};
    pool.put(static_cast<T*>(e));
}

}  // namespace

void Layers_InitPools()
{
    if (g_pools != nullptr) return;
    g_pools = new Pools();
    // Each pool starts filled with its initial size; its first refill brings the same again.
    Pools& p = *g_pools;
    p.layers.fill(p.layers.initial);
    p.backgrounds.fill(p.backgrounds.initial);
    p.instances.fill(p.instances.initial);
    p.legacy.fill(p.legacy.initial);
    p.sprites.fill(p.sprites.initial);
    p.tilemaps.fill(p.tilemaps.initial);
    p.particles.fill(p.particles.initial);
    p.tiles.fill(p.tiles.initial);
    p.sequences.fill(p.sequences.initial);
    p.blocks.fill(p.blocks.initial);
    g_tile_mask = 0x7FFFFFFF;
}

bool Layers_PoolsExist() { return g_pools != nullptr; }

void Layers_FreePools()
{
    if (g_pools == nullptr) return;
    Pools& p = *g_pools;
    p.layers.free_all();
    p.backgrounds.free_all();
    p.instances.free_all();
    p.legacy.free_all();
    p.sprites.free_all();
    p.tilemaps.free_all();
    p.particles.free_all();
    p.tiles.free_all();
    p.sequences.free_all();
    p.blocks.free_all();
    delete g_pools;
    g_pools = nullptr;
}

CLayer* LayerPool::Alloc() { return pools().layers.take(); }

void LayerPool::Release(CLayer* layer)
{
    if (layer == nullptr) return;
    layer->DestroyContents();
    layer->ResetFields();
    pools().layers.put(layer);
}

CLayerElement* ElementPool::Alloc(LayerElementKind kind)
{
    Pools& p = pools();
    switch (kind) {
    case LayerElementKind::Background: return p.backgrounds.take();
    case LayerElementKind::Instance: return p.instances.take();
    case LayerElementKind::LegacyTiles: return p.legacy.take();
    case LayerElementKind::Sprite: return p.sprites.take();
    case LayerElementKind::Tilemap: return p.tilemaps.take();
    case LayerElementKind::ParticleSystem: return p.particles.take();
    case LayerElementKind::Tile: return p.tiles.take();
    case LayerElementKind::Sequence: return p.sequences.take();
    default: return nullptr;
    }
}

void ElementPool::Release(CLayerElement* e)
{
    if (e == nullptr) return;
    Pools& p = pools();
    switch (e->type) {
    case LayerElementKind::Background: {
        auto* b = static_cast<CLayerBackgroundElement*>(e);
        delete b->background;
        reset_and_put<CLayerBackgroundElement>(p.backgrounds, e);
        break;
    }
    case LayerElementKind::Instance: reset_and_put<CLayerInstanceElement>(p.instances, e); break;
    case LayerElementKind::LegacyTiles: {
        auto* t = static_cast<CLayerLegacyTilesElement*>(e);
        if (t->tileDefs_owned && t->tileDefs) {
            for (int32_t i = 0; i < t->tileDefs->count; ++i) delete t->tileDefs->defs[i];
            delete[] t->tileDefs->defs;
            delete t->tileDefs;
        }
        while (LegacyTileBlock* b = t->tileBlocks.head) {
            t->tileBlocks.head = b->next;
            TileBlockPool_Release(b);
        }
        reset_and_put<CLayerLegacyTilesElement>(p.legacy, e);
        break;
    }
    case LayerElementKind::Sprite: reset_and_put<CLayerSpriteElement>(p.sprites, e); break;
    case LayerElementKind::Tilemap:
        delete[] static_cast<CLayerTilemapElement*>(e)->tiles;
        delete[] static_cast<CLayerTilemapElement*>(e)->owned_name;
        reset_and_put<CLayerTilemapElement>(p.tilemaps, e);
        break;
    case LayerElementKind::ParticleSystem: reset_and_put<CLayerParticleSystemElement>(p.particles, e); break;
    case LayerElementKind::Tile: reset_and_put<CLayerTileElement>(p.tiles, e); break;
    case LayerElementKind::Sequence: reset_and_put<CLayerSequenceElement>(p.sequences, e); break;
    default: break;
    }
}

LegacyTileBlock* TileBlockPool_Alloc() { return pools().blocks.take(); }

void TileBlockPool_Release(LegacyTileBlock* block)
{
    if (block == nullptr) return;
    *block = LegacyTileBlock{};
    pools().blocks.put(block);
}

PoolFigures LayerPool_Figures() { return {pools().layers.free_count, pools().layers.batch}; }
PoolFigures TileBlockPool_Figures() { return {pools().blocks.free_count, pools().blocks.batch}; }

PoolFigures ElementPool_Figures(LayerElementKind kind)
{
    Pools& p = pools();
    switch (kind) {
    case LayerElementKind::Background: return {p.backgrounds.free_count, p.backgrounds.batch};
    case LayerElementKind::Instance: return {p.instances.free_count, p.instances.batch};
    case LayerElementKind::LegacyTiles: return {p.legacy.free_count, p.legacy.batch};
    case LayerElementKind::Sprite: return {p.sprites.free_count, p.sprites.batch};
    case LayerElementKind::Tilemap: return {p.tilemaps.free_count, p.tilemaps.batch};
    case LayerElementKind::ParticleSystem: return {p.particles.free_count, p.particles.batch};
    case LayerElementKind::Tile: return {p.tiles.free_count, p.tiles.batch};
    case LayerElementKind::Sequence: return {p.sequences.free_count, p.sequences.batch};
    default: return {0, 0};
    }
}

// ---- ids ----

int32_t LayerIds_Next()
{
    g_last_layer_id = std::max(g_highest_room_layer_id, g_last_layer_id) + 1;
    return g_last_layer_id;
}
void LayerIds_SetNext(int32_t id) { g_highest_room_layer_id = id; }
void LayerIds_NoteRoomId(int32_t id) { g_highest_room_layer_id = std::max(g_highest_room_layer_id, id); }
int32_t LayerIds_HighestFromRooms() { return g_highest_room_layer_id; }
int32_t ElementIds_Next() { return g_element_counter++; }
void LayerIds_Reset()
{
    g_highest_room_layer_id = 0;
    g_last_layer_id = 0;
    g_element_counter = 0;
}

uint32_t& Layers_GlobalTileMask() { return g_tile_mask; }

// ---- the layer-script instance ----

CInstance* LayerScript_Instance() { return g_script_instance; }

CInstance* LayerScript_EnsureInstance()
{
    if (g_script_instance == nullptr) g_script_instance = Layer_World().make_script_instance();
    return g_script_instance;
}

void LayerScript_DropInstance()
{
    if (g_script_instance == nullptr) return;
    const LayerWorld& w = Layer_World();
    if (w.free_script_instance) {
        w.free_script_instance(g_script_instance);
    } else if (!GC().enabled) {
        // Without the collector nothing else will free it; with it, it is collected once unused.
        delete g_script_instance;
    }
    g_script_instance = nullptr;
}
