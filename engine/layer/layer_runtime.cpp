// Run-time parts of elements: an instance element bound to its instance, legacy tiles expanded
// into tile blocks, a particle system or a sequence instance made for the element; and their
// release at room end or when the element goes.
#include <algorithm>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/instance.h"
#include "engine/layer/layer_manager.h"
#include "engine/layer/layer_maps.h"
#include "engine/layer/layer_world.h"
#include "engine/runner/room.h"

namespace CLayerManager {

namespace {

// Takes an older element that holds the instance off its layer.
void drop_older_binding(CRoom* room, CInstance* inst, CLayerInstanceElement* keep)
{
    CLayer* old_layer = GetLayerFromID(room, inst->m_layer_id);
    if (old_layer == nullptr) return;
    RoomLayers* rl = Room_LayersIfAny(room);
    for (CLayerElement* e = old_layer->elements.head; e != nullptr; e = e->next) {
        if (e == keep || e->type != LayerElementKind::Instance) continue;
        if (static_cast<CLayerInstanceElement*>(e)->instance != inst) continue;
        old_layer->elements.Unlink(e);
        rl->element_hash.Remove(e->id);
        if (rl->lastElement == e) rl->lastElement = nullptr;
        // The instance map must not keep pointing at a pooled record.
        if (rl->instance_map.Find(inst->m_id) == e) rl->instance_map.Insert(inst->m_id, keep);
        ElementPool::Release(e);
        return;
    }
}

}  // namespace

void InstantiateElement(CRoom* room, CLayer* layer, CLayerElement* e)
{
    if (room == nullptr || layer == nullptr || e == nullptr || e->instantiated) return;
    const LayerWorld& w = Layer_World();
    switch (e->type) {
    case LayerElementKind::Instance: {
        auto* ie = static_cast<CLayerInstanceElement*>(e);
        CInstance* inst = Layer_FindInstance(ie->inst_id);
        if (inst == nullptr) return;
        if ((inst->m_inst_flags & k_InstOnLayer) && inst->m_layer_id != -1) drop_older_binding(room, inst, ie);
        ie->instance = inst;
        inst->m_inst_flags |= k_InstOnLayer;
        inst->m_layer_id = layer->id;
        break;
    }
    case LayerElementKind::LegacyTiles:
        ExpandLegacyTiles(room, layer, static_cast<CLayerLegacyTilesElement*>(e));
        break;
    case LayerElementKind::ParticleSystem: {
        auto* pe = static_cast<CLayerParticleSystemElement*>(e);
        if (pe->ps != -1 && pe->systemId == -1 && w.particle_asset_exists && w.particle_asset_exists(pe->ps) &&
            w.particle_instantiate)
            pe->systemId = w.particle_instantiate(pe->ps, layer, e);
        break;
    }
    case LayerElementKind::Sequence: {
        // Sequences are built elsewhere; without them a sequence element has no run-time part.
        if (!w.sequence_create) return;
        auto* se = static_cast<CLayerSequenceElement*>(e);
        const int32_t id = w.sequence_create(se);
        if (id < 0) {
            DebugConsole().Output("Couldn't create new sequence instance for layer element\n");
            return;
        }
        room->AddSequenceElementId(e->id);
        se->sequenceInstance = id;
        e->instantiated = true;
        if (w.sequence_event) w.sequence_event(id, 0, 0);
        return;
    }
    case LayerElementKind::Background:
    case LayerElementKind::Sprite:
    case LayerElementKind::Tilemap:
    case LayerElementKind::Tile: break;
    default: return;
    }
    e->instantiated = true;
}

void ExpandLegacyTiles(CRoom*, CLayer*, CLayerLegacyTilesElement* e)
{
    const int32_t n = e->tileDefs != nullptr ? std::max(e->tileDefs->count, 0) : 0;
    e->tileCount = n;
    LegacyTileBlock* block = nullptr;
    for (int32_t i = 0; i < n; ++i) {
        if (i % k_TilesPerBlock == 0) {
            block = TileBlockPool_Alloc();
            LegacyTileBlockList& list = e->tileBlocks;
            block->prev = list.tail;
            block->next = nullptr;
            if (list.tail) list.tail->next = block; else list.head = block;
            list.tail = block;
            ++list.count;
        }
        const LegacyTileDef& d = *e->tileDefs->defs[i];
        LegacyTile& t = block->tiles[i % k_TilesPerBlock];
        t.x = float(d.x);
        t.y = float(d.y);
        t.depth = float(d.depth);
        t.index = d.index;
        t.left = d.left;
        t.top = d.top;
        t.width = d.width;
        t.height = d.height;
        t.tile_id = d.tile_id;
        t.xscale = d.xscale;
        t.yscale = d.yscale;
        t.blend = d.colour & 0xFFFFFF;
        t.alpha = float(d.colour >> 24) / 255.0f;
        t.visible = true;
        ++block->used;
    }
    e->instantiated = true;
}

void ReleaseElementRuntime(CRoom* room, CLayerElement* e)
{
    if (e == nullptr || !e->instantiated) return;
    const LayerWorld& w = Layer_World();
    switch (e->type) {
    case LayerElementKind::Instance: {
        auto* ie = static_cast<CLayerInstanceElement*>(e);
        if (CInstance* inst = Layer_FindInstance(ie->inst_id)) {
            inst->m_inst_flags &= ~k_InstOnLayer;
            inst->m_layer_id = -1;
        }
        ie->instance = nullptr;
        break;
    }
    case LayerElementKind::LegacyTiles: {
        auto* te = static_cast<CLayerLegacyTilesElement*>(e);
        while (LegacyTileBlock* b = te->tileBlocks.head) {
            te->tileBlocks.head = b->next;
            TileBlockPool_Release(b);
        }
        te->tileBlocks = LegacyTileBlockList{};
        break;
    }
    case LayerElementKind::Sequence: {
        auto* se = static_cast<CLayerSequenceElement*>(e);
        if (room != nullptr) {
            std::vector<int32_t>& ids = room->sequence_element_ids;
            ids.erase(std::remove(ids.begin(), ids.end(), e->id), ids.end());
        }
        const int32_t instance = se->sequenceInstance;
        se->sequenceInstance = -1;
        if (instance >= 0 && w.sequence_event) w.sequence_event(instance, 12, 0);
        if (instance >= 0 && w.sequence_destroy) w.sequence_destroy(instance);
        break;
    }
    default: break;
    }
    e->instantiated = false;
}

void DestroyRoomSequences(CRoom* room)
{
    if (RoomLayers* rl = Room_LayersIfAny(room)) {
        for (CLayer* l = rl->layers.head; l != nullptr; l = l->next)
            for (CLayerElement* e = l->elements.head; e != nullptr; e = e->next) ReleaseElementRuntime(room, e);
    }
    LayerScript_DropInstance();
}

}  // namespace CLayerManager
