// The layer walks of the draw events. Draw events may create and destroy instances and
// elements while a layer is walked; the walk checks that the element it took as next is still
// in the room before stepping to it, so a destroyed neighbour never leads it into the pool.
#include "engine/layer/layer_draw.h"

#include <algorithm>

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/reference.h"
#include "engine/core/instance.h"
#include "engine/draw/display.h"
#include "engine/draw/draw_state.h"
#include "engine/draw/draw_vertex.h"
#include "engine/gfx/matrix_state.h"
#include "engine/gfx/render_state.h"
#include "engine/layer/layer_manager.h"
#include "engine/layer/layer_maps.h"
#include "engine/runner/room.h"

namespace {

CInstance* g_drawing_instance = nullptr;
LayerViewExtents g_extents{0, 0, 0, 0};

constexpr int32_t k_event_draw = 8;

bool drawable(const CInstance* inst) { return (inst->m_inst_flags & 0x100013u) == k_InstVisible; }

// Whether an object has a Draw event, kept for the last object asked about while
// Room_DrawLayers runs: an object's events do not change while the game runs, and a layer
// holds long runs of one object's instances. Outside that pass every instance asks.
struct DrawEventMemo {
    bool in_pass = false;
    int32_t object = -1;
    bool has = false;
};
DrawEventMemo g_draw_event_memo;

[[gnu::noinline]] bool ask_draw_event(const LayerWorld& w, int32_t object)
{
    DrawEventMemo& m = g_draw_event_memo;
    if (!m.in_pass) return w.object_has_event(object, k_event_draw, 0);
    m.has = w.object_has_event(object, k_event_draw, 0);
    m.object = object;
    return m.has;
}

// Inline in the layer walk: the instance before was most often of the same object, whose
// answer the memo holds; anything else asks out of line.
inline bool has_draw_event(const LayerWorld& w, int32_t object)
{
    const DrawEventMemo& m = g_draw_event_memo;
    if (m.in_pass && m.object == object) [[likely]] return m.has;
    return ask_draw_event(w, object);
}

// The memo's life: one Room_DrawLayers pass (a nested one, drawing a room from a draw event,
// keeps its own and gives the outer one back).
class DrawEventMemoScope {
public:
    DrawEventMemoScope() : m_saved(g_draw_event_memo) { g_draw_event_memo = DrawEventMemo{true, -1, false}; }
    ~DrawEventMemoScope() { g_draw_event_memo = m_saved; }
    DrawEventMemoScope(const DrawEventMemoScope&) = delete;
    DrawEventMemoScope& operator=(const DrawEventMemoScope&) = delete;

private:
    DrawEventMemo m_saved;
};

void set_extents(const LayerViewExtents& e)
{
    g_extents = e;
    gfx::Graphics_SetViewExtents(e.left, e.top, e.right - e.left, e.bottom - e.top, 0.0f);
}

// Whether e is still the element it was when the walk took it, on the same layer. Elements
// live in pools that keep their memory while the room's layers exist: one that goes back is
// reset (its id to -1, its layer to none) and one taken again gets a new id from the element
// counter, so comparing the id and the layer answers without a look-up.
bool alive(RoomLayers*, CLayer* layer, CLayerElement* e, int32_t id) { return e->id == id && e->layer == layer; }

// The element to visit after e: the one taken before e ran when it is still there, else e's
// own successor, else none (both went away: the rest of the layer is left for the next frame).
CLayerElement* step(RoomLayers* rl, CLayer* layer, CLayerElement* e, int32_t e_id, CLayerElement* next,
                    int32_t next_id)
{
    if (next == nullptr || alive(rl, layer, next, next_id)) {
        if (next == nullptr && alive(rl, layer, e, e_id)) return e->next;
        return next;
    }
    return alive(rl, layer, e, e_id) ? e->next : nullptr;
}

void effect_hook(CLayer* layer, const char* method, int32_t type, int32_t subtype)
{
    Layer_CallEffectMethod(layer, method, type, subtype);
}

void begin_layer(CLayer* l, int32_t type, int32_t subtype, bool scripts)
{
    effect_hook(l, "layer_begin", type, subtype);
    Layer_SetShader(l->shaderID);
    if (scripts) Layer_RunScript(l->id, l->beginScript, type, subtype);
}

void end_layer(CLayer* l, int32_t type, int32_t subtype, bool scripts)
{
    if (scripts) Layer_RunScript(l->id, l->endScript, type, subtype);
    if (l->shaderID != -1) Layer_World().shader_reset();
    effect_hook(l, "layer_end", type, subtype);
}

bool in_extents(float x1, float y1, float x2, float y2)
{
    const float left = std::min(x1, x2), right = std::max(x1, x2), top = std::min(y1, y2), bottom = std::max(y1, y2);
    return right >= g_extents.left && bottom >= g_extents.top && g_extents.right >= left && g_extents.bottom >= top;
}

// An instance's draw: its Draw event, else the default draw of its sprite. Inline in the layer
// walk, which hands in the world it holds, so that an instance drawn costs no call of its own.
[[gnu::always_inline]] inline void draw_instance_in(const LayerWorld& w, CInstance* inst)
{
    if (!drawable(inst)) return;
    if (inst->m_object_index < 0) return;
    if (has_draw_event(w, inst->m_object_index)) {
        CInstance* saved = g_drawing_instance;
        g_drawing_instance = inst;
        w.perform_event(inst, k_event_draw, 0);
        g_drawing_instance = saved;
    } else if (w.sprite_exists && w.sprite_draw_instance) {
        // The default draw finds the sprite itself and draws nothing when there is none: one
        // call for every instance drawn rather than a look-up and then the draw.
        w.sprite_draw_instance(inst, (inst->m_inst_flags & k_InstSimpleDraw) != 0);
    }
}

// The instances of a layer drawn by the default draw one after another, gathered as the walk
// meets them and handed to the sprite area as one run: no game code runs between them, so
// nothing can change what the walk has gathered, and the sprite area finds what the run
// shares once. The run is drawn before anything else of the layer is, so the order of draws
// stays the walk's.
class DefaultDrawRun {
public:
    explicit DefaultDrawRun(const LayerWorld& w)
        : m_world(w), m_on(w.sprite_draw_instances != nullptr && w.sprite_exists != nullptr &&
                           w.sprite_draw_instance != nullptr)
    {
    }
    DefaultDrawRun(const DefaultDrawRun&) = delete;
    DefaultDrawRun& operator=(const DefaultDrawRun&) = delete;
    // Takes e when it is an instance that the default draw would draw, or one that draw_element
    // would leave undrawn without a word; false for anything else, which the walk draws itself
    // after flush.
    bool take(CLayerElement* e)
    {
        if (!m_on || e->type != LayerElementKind::Instance) return false;
        CInstance* inst = static_cast<CLayerInstanceElement*>(e)->instance;
        if (inst == nullptr) return true;
        const uint32_t flags = inst->m_inst_flags;
        if (flags & k_InstDeactivated) return false;
        if ((flags & k_InstSequenceControlled) && (flags & k_InstDrawnBySequence)) return true;
        if (!drawable(inst) || inst->m_object_index < 0) return true;
        if (has_draw_event(m_world, inst->m_object_index)) return false;
        m_instances[m_count++] = inst;
        if (m_count == k_capacity) flush();
        return true;
    }
    void flush()
    {
        if (m_count == 0) return;
        const int32_t n = m_count;
        m_count = 0;
        m_world.sprite_draw_instances(m_instances, n);
    }

private:
    static constexpr int32_t k_capacity = 128;
    const LayerWorld& m_world;
    const bool m_on;
    int32_t m_count = 0;
    CInstance* m_instances[k_capacity];
};

void draw_instance(const LayerWorld& w, CInstance* inst)
{
    if ((inst->m_inst_flags & k_InstSequenceControlled) && (inst->m_inst_flags & k_InstDrawnBySequence)) return;
    draw_instance_in(w, inst);
}

}  // namespace

void Layer_DrawInstance(CInstance* inst) { draw_instance_in(Layer_World(), inst); }

namespace {

void draw_legacy(CLayer* l, CLayerLegacyTilesElement* e)
{
    const LayerWorld& w = Layer_World();
    if (!w.sprite_exists || !w.sprite_draw_part) return;
    for (LegacyTileBlock* b = e->tileBlocks.head; b != nullptr; b = b->next) {
        for (int32_t i = 0; i < b->used; ++i) {
            const LegacyTile& t = b->tiles[i];
            if (!t.visible || !w.sprite_exists(t.index)) continue;
            if (!in_extents(t.x, t.y, t.x + float(t.width) * t.xscale, t.y + float(t.height) * t.yscale)) continue;
            w.sprite_draw_part(t.index, 0, float(t.left), float(t.top), float(t.width), float(t.height),
                               l->xoffset + t.x, l->yoffset + t.y, t.xscale, t.yscale, t.blend, t.alpha);
        }
    }
}

void draw_element(const LayerWorld& w, CLayer* l, CLayerElement* e, bool* stop)
{
    switch (e->type) {
    case LayerElementKind::Background:
        Layer_DrawBackground(g_extents, l, static_cast<CLayerBackgroundElement*>(e));
        break;
    case LayerElementKind::Instance: {
        CInstance* inst = static_cast<CLayerInstanceElement*>(e)->instance;
        if (inst == nullptr) break;
        if (inst->m_inst_flags & k_InstDeactivated) {
            *stop = true;
            break;
        }
        draw_instance(w, inst);
        break;
    }
    case LayerElementKind::LegacyTiles: draw_legacy(l, static_cast<CLayerLegacyTilesElement*>(e)); break;
    case LayerElementKind::Sprite: {
        auto* s = static_cast<CLayerSpriteElement*>(e);
        if (w.sprite_exists && w.sprite_exists(s->sprite_index) && w.sprite_draw)
            w.sprite_draw(s->sprite_index, s->image_index, l->xoffset + s->x, l->yoffset + s->y, s->image_xscale,
                          s->image_yscale, s->image_angle, s->image_blend, s->image_alpha);
        break;
    }
    case LayerElementKind::Tilemap:
        if (w.draw_tilemap) w.draw_tilemap(g_extents, l, static_cast<CLayerTilemapElement*>(e));
        break;
    case LayerElementKind::ParticleSystem: {
        auto* p = static_cast<CLayerParticleSystemElement*>(e);
        if (p->systemId >= 0 && w.particle_draw) w.particle_draw(p->systemId, p);
        break;
    }
    case LayerElementKind::Tile: {
        auto* t = static_cast<CLayerTileElement*>(e);
        if (!t->visible || !w.sprite_exists || !w.sprite_exists(t->sprite_index) || !w.sprite_draw_part) break;
        if (!in_extents(t->x, t->y, t->x + float(t->width) * t->image_xscale,
                        t->y + float(t->height) * t->image_yscale))
            break;
        w.sprite_draw_part(t->sprite_index, 0, float(t->xo), float(t->yo), float(t->width), float(t->height),
                           l->xoffset + t->x, l->yoffset + t->y, t->image_xscale, t->image_yscale, t->image_blend,
                           t->image_alpha);
        break;
    }
    case LayerElementKind::Sequence:
        if (w.draw_sequence) w.draw_sequence(g_extents, l, static_cast<CLayerSequenceElement*>(e));
        break;
    default: break;
    }
}

// Walks the layers back to front: the list runs from the smallest depth up and a smaller depth
// is nearer the viewer, so the walk starts at the tail. The layer drawn after l is looked up
// again after l's pass, since the pass may have destroyed layers.
template <typename Visit> void walk_layers(CRoom* room, RoomLayers* rl, Visit visit)
{
    for (CLayer* l = rl->layers.tail; l != nullptr;) {
        CLayer* next = l->prev;
        const int32_t id = l->id, next_id = next ? next->id : -1;
        visit(l);
        if (CLayerManager::GetLayerFromID(room, id) == l) next = l->prev;
        else next = next_id >= 0 ? CLayerManager::GetLayerFromID(room, next_id) : nullptr;
        l = next;
    }
}

// One event over the instance elements at the front of a layer.
void event_walk(RoomLayers* rl, CLayer* l, int32_t type, int32_t subtype)
{
    const LayerWorld& w = Layer_World();
    for (CLayerElement* e = l->elements.head; e != nullptr && e->type == LayerElementKind::Instance;) {
        CLayerElement* next = e->next;
        const int32_t id = e->id, next_id = next ? next->id : -1;
        CInstance* inst = static_cast<CLayerInstanceElement*>(e)->instance;
        if (inst != nullptr) {
            if (inst->m_inst_flags & k_InstDeactivated) break;
            if (drawable(inst) && inst->m_object_index >= 0 && w.object_has_event(inst->m_object_index, type, subtype))
                w.perform_event(inst, type, subtype);
        }
        e = step(rl, l, e, id, next, next_id);
    }
}

enum class PassKind { Draw, PreDraw };

bool event_pass(const LayerViewExtents& extents, int32_t type, int32_t subtype, PassKind kind, bool clear)
{
    set_extents(extents);
    CRoom* room = Layer_CurrentRoom();
    RoomLayers* rl = Room_LayersIfAny(room);
    if (rl == nullptr) return false;
    const LayerWorld& w = Layer_World();
    bool cleared = false;
    auto clear_once = [&] {
        if (clear && !cleared) {
            Draw_Clear(0xFF000000u | (Window_GetColour() & 0xFFFFFF));
            cleared = true;
        }
    };
    const bool scripts = LayerScript_Instance() != nullptr;
    if (!scripts) {
        const std::vector<int32_t>* objects = w.objects_with_event(type, subtype);
        if (objects == nullptr || objects->empty()) return false;
        int32_t live = 0;
        CInstance* single = nullptr;
        for (int32_t object : *objects) {
            bool second = false;
            CInstance* first = w.object_first_instance(object, &second);
            if (first == nullptr || (first->m_inst_flags & (k_InstDeleted | k_InstDestroyScheduled))) continue;
            ++live;
            if (objects->size() == 1 && !second) single = first;
        }
        if (live == 0) return false;
        if (single != nullptr) {
            CLayer* l = CLayerManager::GetLayerFromID(room, single->m_layer_id);
            if (l == nullptr || !l->visible) return false;
            const bool pre = kind == PassKind::PreDraw;
            begin_layer(l, type, subtype, pre);
            if (drawable(single) && w.object_has_event(single->m_object_index, type, subtype)) {
                if (!pre) Draw_SetDepth(float(l->depth));
                clear_once();
                w.perform_event(single, type, subtype);
            }
            end_layer(l, type, subtype, pre);
            return cleared;
        }
    }
    walk_layers(room, rl, [&](CLayer* l) {
        if (!l->visible) return;
        begin_layer(l, type, subtype, scripts);
        if (kind == PassKind::Draw) Draw_SetDepth(float(l->depth));
        // The clear comes just before the first event that runs.
        for (CLayerElement* e = l->elements.head; clear && !cleared && e && e->type == LayerElementKind::Instance;
             e = e->next) {
            CInstance* inst = static_cast<CLayerInstanceElement*>(e)->instance;
            if (inst == nullptr) continue;
            if (inst->m_inst_flags & k_InstDeactivated) break;
            if (drawable(inst) && inst->m_object_index >= 0 && w.object_has_event(inst->m_object_index, type, subtype))
                clear_once();
        }
        event_walk(rl, l, type, subtype);
        end_layer(l, type, subtype, scripts);
    });
    return cleared;
}

}  // namespace

CInstance* Layer_CurrentDrawingInstance() { return g_drawing_instance; }
const LayerViewExtents& Layer_CurrentExtents() { return g_extents; }

void Layer_SetShader(int32_t shader)
{
    if (shader != -1) Layer_World().shader_set(shader);
}

void Layer_CallEffectMethod(CLayer* layer, const char* method, int32_t type, int32_t subtype)
{
    if (layer == nullptr || method == nullptr || layer->effect.Is(RValueKind::Undefined) || !layer->effectEnabled)
        return;
    const LayerWorld& w = Layer_World();
    if (!w.effect_call) return;
    int32_t st = 0, ss = 0, so = 0;
    if (w.event_context_get) w.event_context_get(&st, &ss, &so);
    if (w.event_context_set) w.event_context_set(type, subtype, layer->id);
    w.effect_call(layer->effect, method, layer->id);
    if (w.event_context_set) w.event_context_set(st, ss, so);
}

void Layer_RunScript(int32_t layer_id, const RValue& script, int32_t type, int32_t subtype)
{
    const LayerWorld& w = Layer_World();
    int32_t st = 0, ss = 0, so = 0;
    if (w.event_context_get) w.event_context_get(&st, &ss, &so);
    if (w.event_context_set) w.event_context_set(type, subtype, layer_id);
    if (script.Is(RValueKind::Object)) {
        w.call_method(w.method_self(), script);
    } else {
        const int32_t index = script.Is(RValueKind::Ref) ? Ref_Index(script.v64) : RValue_ToInt32(&script);
        if (index != -1) {
            if (CInstance* self = LayerScript_EnsureInstance()) {
                self->m_inst_flags |= k_InstOnLayer;
                self->m_layer_id = layer_id;
                w.run_script(index, self);
                self->m_inst_flags &= ~k_InstOnLayer;
                self->m_layer_id = -1;
            }
        }
    }
    if (w.event_context_set) w.event_context_set(st, ss, so);
}

void Layer_DrawBackground(const LayerViewExtents& ext, CLayer* layer, CLayerBackgroundElement* e)
{
    CLayerBackground* b = e->background;
    if (b == nullptr || !b->visible) return;
    const LayerWorld& w = Layer_World();
    if (w.sprite_exists && w.sprite_exists(b->sprite_index)) {
        float sx = b->xscale, sy = b->yscale;
        CRoom* room = Layer_CurrentRoom();
        float sw = 0, sh = 0;
        if (b->stretch && room != nullptr && w.sprite_size && w.sprite_size(b->sprite_index, &sw, &sh) && sw > 0 &&
            sh > 0) {
            sx = float(room->width) / sw;
            sy = float(room->height) / sh;
        }
        if (w.sprite_nine_slice && w.sprite_nine_slice(b->sprite_index)) {
            RaiseError("Background can't draw sprites that have nine-slice drawing enabled\n");
            return;
        }
        if (w.sprite_draw_tiled)
            w.sprite_draw_tiled(b->sprite_index, float(int32_t(b->image_index)), layer->xoffset, layer->yoffset, sx,
                                sy, b->htiled, b->vtiled, ext.left, ext.top, ext.right - ext.left,
                                ext.bottom - ext.top, b->blendColour, b->blendAlpha);
        return;
    }
    // Colour only: one strip over the whole of clip space, whatever the view.
    const gfx::Matrix world = gfx::Matrix_Get(gfx::k_matrix_world), view = gfx::Matrix_Get(gfx::k_matrix_view),
                      projection = gfx::Matrix_Get(gfx::k_matrix_projection);
    const gfx::Matrix identity = gfx::Matrix_Identity();
    gfx::Matrix_SetWorldViewProjection(&identity, &identity, &identity);
    gfx::RenderStateManager& rs = gfx::RenderStates();
    rs.PushState();
    rs.SetRenderState(gfx::k_rs_cullmode, 0);
    rs.SetRenderState(gfx::k_rs_fogenable, 0);
    int32_t a = int32_t(b->blendAlpha * 255.0f);
    if (a >= 256) a = 0xFF;
    if (a < 0) a = 0;
    const uint32_t colour = uint32_t(a) << 24 | (b->blendColour & 0xFFFFFF);
    // An opaque colour over the whole target is laid as a clear, which leaves the same pixels.
    if (Graphics_FillByClear(colour)) {
        gfx::Matrix_SetWorldViewProjection(&world, &view, &projection);
        rs.PopState(false);
        return;
    }
    TexVertex* v = Draw_AllocVerts(k_prim_triangle_strip, Draw_WhiteTexture(), 4);
    Draw_SetVertex(v[0], -1, -1, 1, colour, 0, 0);
    Draw_SetVertex(v[1], -1, 1, 1, colour, 0, 1);
    Draw_SetVertex(v[2], 1, -1, 1, colour, 1, 0);
    Draw_SetVertex(v[3], 1, 1, 1, colour, 1, 1);
    Batch_Flush();
    gfx::Matrix_SetWorldViewProjection(&world, &view, &projection);
    rs.PopState(false);
}

void Room_DrawLayers(const LayerViewExtents& extents)
{
    g_extents = extents;
    CRoom* room = Layer_CurrentRoom();
    RoomLayers* rl = Room_LayersIfAny(room);
    if (rl == nullptr) return;
    const bool scripts = true;
    DrawEventMemoScope memo;
    walk_layers(room, rl, [&](CLayer* l) {
        if (!l->visible) return;
        Draw_SetDepth(float(l->depth));
        begin_layer(l, k_event_draw, 0, scripts);
        bool stop = false;
        const LayerWorld& w = Layer_World();
        DefaultDrawRun run(w);
        for (CLayerElement* e = l->elements.head; e != nullptr && !stop;) {
            // Nothing runs while an element joins the run, so the element after it is its own
            // successor, as step would find.
            if (run.take(e)) {
                e = e->next;
                continue;
            }
            run.flush();
            CLayerElement* next = e->next;
            const int32_t id = e->id, next_id = next ? next->id : -1;
            draw_element(w, l, e, &stop);
            e = step(rl, l, e, id, next, next_id);
        }
        run.flush();
        end_layer(l, k_event_draw, 0, scripts);
    });
    Batch_Flush();
}

void Room_PerformDrawEvent(const LayerViewExtents& extents, int32_t type, int32_t subtype)
{
    event_pass(extents, type, subtype, PassKind::Draw, false);
}

bool Room_PerformPreDrawEvent(const LayerViewExtents& extents, int32_t type, int32_t subtype, bool clear)
{
    return event_pass(extents, type, subtype, PassKind::PreDraw, clear);
}

bool Room_PerformDrawEventClearing(const LayerViewExtents& extents, int32_t type, int32_t subtype, bool clear)
{
    // Layer scripts may draw before any event runs: the clear comes first for them.
    if (clear && LayerScript_Instance() != nullptr) {
        Draw_Clear(0xFF000000u | (Window_GetColour() & 0xFFFFFF));
        event_pass(extents, type, subtype, PassKind::Draw, false);
        return true;
    }
    return event_pass(extents, type, subtype, PassKind::Draw, clear);
}
