// Resource built-ins of rooms: existence, names, room_get_info's description of a room as a
// struct (views, instances, layers, their elements and tilemap cells), the setters, the view
// and camera rows, and adding, copying and filling rooms.
#include <vector>

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/qj_object.h"
#include "engine/core/ref_array.h"
#include "engine/core/reference.h"
#include "engine/core/rvalue.h"
#include "engine/draw/camera.h"
#include "engine/layer/layer_maps.h"
#include "engine/layer/layer_types.h"
#include "engine/layer/room_layers.h"
#include "engine/object/object_def.h"
#include "engine/runner/resource.h"
#include "engine/runner/room.h"
#include "engine/script/asset_registry.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/builtin_rows.h"
#include "engine/script/maths_group.h"
#include "engine/script/padded_args.h"
#include "engine/script/property.h"

namespace {

using Args = PaddedArgs;
using Mode = AssetArgMode;
constexpr uint32_t k_attr = 7;  // enumerable, configurable, writable

CRoom* room_arg(RValue* args, int i) { return Room_AtIndex(AssetArg_Index(args, i, k_AssetRoom, Mode::Strict)); }

// A view number is valid from 0 to 7; negative numbers compare as large ones.
RoomView* view_of(CRoom* room, int32_t view)
{
    return room && uint32_t(view) < uint32_t(k_RoomViewCount) ? &room->views[view] : nullptr;
}

// ---- building the description ----

QJObjectBase* new_struct(RValue* holder)
{
    RValue_NewStruct(holder);
    return holder->obj;
}

// An array value of n undefined slots; the caller fills it.
RefArray* new_array(RValue* holder, int32_t n)
{
    holder->arr = RefArray_Create();
    holder->kind = uint32_t(RValueKind::Array);
    holder->flags = 0;
    if (n > 0) RefArray_EnsureLength(holder->arr, n);
    return holder->arr;
}

// Adds the value under name and releases the holder's reference.
void add_owned(QJObjectBase* s, const char* name, RValue* value)
{
    s->AddRValue(name, value, k_attr);
    free_value(value);
}

int32_t code_id(int32_t code_index) { return code_index >= 0 ? k_ScriptIdBase + code_index : -1; }

int32_t function_of(const RValue& v)
{
    return JS_IsCallable(&v) && v.Is(RValueKind::Object) ? Method_GetFunctionIndex(&v) : -1;
}

void describe_view(QJObjectBase* s, const RoomView& v)
{
    s->AddBool("visible", v.visible, k_attr);
    s->AddReal("xview", v.view_x, k_attr);
    s->AddReal("yview", v.view_y, k_attr);
    s->AddReal("wview", v.view_w, k_attr);
    s->AddReal("hview", v.view_h, k_attr);
    const struct {
        const char* name;
        int32_t value;
    } ints[] = {{"xport", v.port_x},     {"yport", v.port_y},     {"wport", v.port_w},   {"hport", v.port_h},
                {"hborder", v.border_h}, {"vborder", v.border_v}, {"hspeed", v.speed_h}, {"vspeed", v.speed_v},
                {"object", v.object},    {"cameraID", v.camera}};
    for (const auto& i : ints) s->AddInt(i.name, i.value, k_attr);
}

void describe_instance(QJObjectBase* s, const RoomInstanceDefinition& d)
{
    s->AddInt("x", d.x, k_attr);
    s->AddInt("y", d.y, k_attr);
    s->AddString("object_index", Object_GetName(d.object), k_attr);
    s->AddInt("id", d.id, k_attr);
    s->AddInt("creation_code", code_id(d.creation_code), k_attr);
    s->AddInt("pre_creation_code", code_id(d.pre_create_code), k_attr);
    s->AddReal("xscale", d.xscale, k_attr);
    s->AddReal("yscale", d.yscale, k_attr);
    s->AddReal("image_speed", d.image_speed, k_attr);
    s->AddInt("image_index", d.image_index, k_attr);
    s->AddInt("colour", int32_t(d.colour), k_attr);
    s->AddReal("angle", d.angle, k_attr);
}

// "tiles": width x height words, from the running cells or decoded from the stored runs.
void describe_tiles(QJObjectBase* s, const CLayerTilemapElement& t)
{
    const int32_t n = t.width > 0 && t.height > 0 ? t.width * t.height : 0;
    std::vector<uint32_t> cells(size_t(n), 0);
    if (t.tiles != nullptr) {
        for (int32_t i = 0; i < n; ++i) cells[size_t(i)] = t.tiles[i];
    } else if (t.rle != nullptr && n > 0) {
        Tilemap_DecodeRLE(t.rle, t.rle_size, cells.data(), n);
    }
    RValue holder;
    RefArray* a = new_array(&holder, n);
    for (int32_t i = 0; i < n; ++i) value_from_int64(&a->m_items[i], int64_t(cells[size_t(i)]));
    add_owned(s, "tiles", &holder);
}

void describe_element(QJObjectBase* s, const CLayerElement* e, bool tilemap_data)
{
    if (e->name) s->AddString("name", e->name, k_attr);
    s->AddInt("id", e->id, k_attr);
    s->AddInt("type", int32_t(e->type), k_attr);
    switch (e->type) {
    case LayerElementKind::Background: {
        const CLayerBackground* b = static_cast<const CLayerBackgroundElement*>(e)->background;
        if (!b) break;
        s->AddBool("visible", b->visible, k_attr);
        s->AddInt("sprite_index", b->sprite_index, k_attr);
        s->AddBool("htiled", b->htiled, k_attr);
        s->AddBool("vtiled", b->vtiled, k_attr);
        s->AddReal("xscale", b->xscale, k_attr);
        s->AddReal("yscale", b->yscale, k_attr);
        s->AddBool("stretch", b->stretch, k_attr);
        s->AddInt("blendColour", int32_t(b->blendColour), k_attr);
        s->AddReal("blendAlpha", b->blendAlpha, k_attr);
        s->AddReal("image_index", b->image_index, k_attr);
        s->AddReal("image_speed", b->image_speed, k_attr);
        s->AddInt("speed_type", b->speed_type, k_attr);
        break;
    }
    case LayerElementKind::Instance:
        s->AddInt("inst_id", static_cast<const CLayerInstanceElement*>(e)->inst_id, k_attr);
        break;
    case LayerElementKind::Sprite: {
        const auto* p = static_cast<const CLayerSpriteElement*>(e);
        s->AddInt("sprite_index", p->sprite_index, k_attr);
        s->AddReal("image_index", p->image_index, k_attr);
        s->AddReal("image_speed", p->image_speed, k_attr);
        s->AddInt("speed_type", p->speed_type, k_attr);
        s->AddReal("image_xscale", p->image_xscale, k_attr);
        s->AddReal("image_yscale", p->image_yscale, k_attr);
        s->AddReal("image_angle", p->image_angle, k_attr);
        s->AddInt("image_blend", int32_t(p->image_blend), k_attr);
        s->AddReal("image_alpha", p->image_alpha, k_attr);
        s->AddReal("x", p->x, k_attr);
        s->AddReal("y", p->y, k_attr);
        break;
    }
    case LayerElementKind::Tilemap: {
        const auto* t = static_cast<const CLayerTilemapElement*>(e);
        s->AddReal("x", t->x, k_attr);
        s->AddReal("y", t->y, k_attr);
        s->AddInt("width", t->width, k_attr);
        s->AddInt("height", t->height, k_attr);
        s->AddInt("data_mask", int32_t(t->data_mask), k_attr);
        s->AddInt("tileset_index", t->tileset_index, k_attr);
        if (tilemap_data) describe_tiles(s, *t);
        break;
    }
    case LayerElementKind::ParticleSystem: {
        const auto* p = static_cast<const CLayerParticleSystemElement*>(e);
        s->AddReal("x", p->x, k_attr);
        s->AddReal("y", p->y, k_attr);
        s->AddInt("ps", p->ps, k_attr);
        s->AddReal("xscale", p->xscale, k_attr);
        s->AddReal("yscale", p->yscale, k_attr);
        s->AddReal("angle", p->angle, k_attr);
        s->AddInt("blend", int32_t(p->blend), k_attr);
        s->AddReal("alpha", p->alpha, k_attr);
        break;
    }
    case LayerElementKind::Tile: {
        const auto* t = static_cast<const CLayerTileElement*>(e);
        s->AddBool("visible", t->visible, k_attr);
        s->AddInt("sprite_index", t->sprite_index, k_attr);
        s->AddReal("x", t->x, k_attr);
        s->AddReal("y", t->y, k_attr);
        s->AddInt("width", t->width, k_attr);
        s->AddInt("height", t->height, k_attr);
        s->AddReal("image_xscale", t->image_xscale, k_attr);
        s->AddReal("image_yscale", t->image_yscale, k_attr);
        s->AddReal("image_angle", t->image_angle, k_attr);
        s->AddInt("image_blend", int32_t(t->image_blend), k_attr);
        s->AddReal("image_alpha", t->image_alpha, k_attr);
        s->AddInt("xo", t->xo, k_attr);
        s->AddInt("yo", t->yo, k_attr);
        break;
    }
    case LayerElementKind::Sequence: {
        const auto* q = static_cast<const CLayerSequenceElement*>(e);
        s->AddInt("seq_id", q->seq_id, k_attr);
        s->AddReal("image_speed", q->image_speed, k_attr);
        s->AddInt("speedType", q->speedType, k_attr);
        s->AddReal("image_xscale", q->image_xscale, k_attr);
        s->AddReal("image_yscale", q->image_yscale, k_attr);
        s->AddReal("image_angle", q->image_angle, k_attr);
        s->AddInt("image_blend", q->image_blend, k_attr);
        s->AddReal("image_alpha", q->image_alpha, k_attr);
        s->AddReal("x", q->x, k_attr);
        s->AddReal("y", q->y, k_attr);
        s->AddReal("head_position", q->head_position, k_attr);
        break;
    }
    default: break;
    }
}

void describe_effect(QJObjectBase* s, const LayerEffectInfo& info)
{
    RValue holder;
    QJObjectBase* e = new_struct(&holder);
    e->AddString("name", info.name ? info.name : "", k_attr);
    e->AddBool("singleLayerOnly", info.singleLayerOnly, k_attr);
    RValue params;
    RefArray* list = new_array(&params, info.paramCount);
    for (int32_t i = 0; i < info.paramCount; ++i) {
        const LayerEffectParam& p = info.params[i];
        QJObjectBase* ps = new_struct(&list->m_items[i]);
        ps->AddString("name", p.name ? p.name : "", k_attr);
        RValue values;
        RefArray* v = new_array(&values, p.count);
        for (int32_t k = 0; k < p.count; ++k) {
            RValue* out = &v->m_items[k];
            switch (p.kind) {
            case 1: value_from_real(out, static_cast<const float*>(p.values)[k]); break;
            case 2: value_from_real(out, static_cast<const int32_t*>(p.values)[k]); break;
            case 3: value_from_bool(out, static_cast<const uint8_t*>(p.values)[k] != 0); break;
            case 4: RValue_InitString(out, static_cast<char* const*>(p.values)[k]); break;
            default: break;
            }
        }
        add_owned(ps, "values", &values);
    }
    add_owned(e, "effectParams", &params);
    add_owned(s, "effectInfo", &holder);
}

void describe_layer(QJObjectBase* s, const CLayer* l, bool elements, bool tilemap_data)
{
    s->AddInt("id", l->id, k_attr);
    s->AddString("name", l->name ? l->name : "", k_attr);
    s->AddInt("depth", l->depth, k_attr);
    s->AddReal("xoffset", l->xoffset, k_attr);
    s->AddReal("yoffset", l->yoffset, k_attr);
    s->AddReal("hspeed", l->hspeed, k_attr);
    s->AddReal("vspeed", l->vspeed, k_attr);
    s->AddBool("visible", l->visible, k_attr);
    s->AddInt("beginScript", function_of(l->beginScript), k_attr);
    s->AddInt("endScript", function_of(l->endScript), k_attr);
    s->AddInt("effect", function_of(l->effect), k_attr);
    s->AddBool("effectEnabled", l->effectEnabled, k_attr);
    s->AddBool("effectToBeEnabled", l->effectToBeEnabled, k_attr);
    s->AddInt("shaderID", l->shaderID, k_attr);
    if (l->effectInfo) describe_effect(s, *l->effectInfo);
    if (!elements) return;
    RValue holder;
    RefArray* list = new_array(&holder, l->elements.count);
    int32_t i = 0;
    for (const CLayerElement* e = l->elements.head; e && i < l->elements.count; e = e->next)
        describe_element(new_struct(&list->m_items[i++]), e, tilemap_data);
    add_owned(s, "elements", &holder);
}

void F_RoomGetInfo(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 6);
    CRoom* room = room_arg(a.get(), 0);
    if (!room) return;
    auto flag = [&](int i) { return argc <= i || a.b(i); };
    const bool views = flag(1), instances = flag(2), layers = flag(3), elements = flag(4), tiles = flag(5);
    QJObjectBase* s = new_struct(&r);
    s->AddInt("width", room->width, k_attr);
    s->AddInt("height", room->height, k_attr);
    s->AddBool("persistent", room->persistent, k_attr);
    s->AddInt("colour", int32_t(room->colour), k_attr);
    s->AddInt("creationCode", code_id(room->creation_code), k_attr);
    s->AddBool("physicsWorld", room->physics_world_enabled, k_attr);
    s->AddReal("physicsGravityX", room->gravity_x, k_attr);
    s->AddReal("physicsGravityY", room->gravity_y, k_attr);
    s->AddReal("physicsPixToMeters", room->pixels_to_metres, k_attr);
    s->AddBool("enableViews", room->views_enabled, k_attr);
    s->AddBool("clearDisplayBuffer", room->clear_display_buffer, k_attr);
    s->AddBool("clearViewportBackground", room->clear_view_background, k_attr);
    if (views) {
        RValue holder;
        RefArray* list = new_array(&holder, k_RoomViewCount);
        for (int32_t i = 0; i < k_RoomViewCount; ++i) describe_view(new_struct(&list->m_items[i]), room->views[i]);
        add_owned(s, "views", &holder);
    }
    if (layers) {
        RValue holder;
        const RoomLayers* rl = Room_LayersIfAny(room);
        const int32_t n = rl ? rl->layers.count : 0;
        RefArray* list = new_array(&holder, n);
        int32_t i = 0;
        for (const CLayer* l = rl ? rl->layers.head : nullptr; l && i < n; l = l->next)
            describe_layer(new_struct(&list->m_items[i++]), l, elements, tiles);
        add_owned(s, "layers", &holder);
    }
    if (instances) {
        RValue holder;
        const std::vector<RoomInstanceDefinition>* defs = room->definition ? &room->definition->instances : nullptr;
        const int32_t n = defs ? int32_t(defs->size()) : 0;
        RefArray* list = new_array(&holder, n);
        for (int32_t i = 0; i < n; ++i) describe_instance(new_struct(&list->m_items[i]), (*defs)[size_t(i)]);
        add_owned(s, "instances", &holder);
    }
}

// ---- the rest of the room rows ----

void F_RoomExists(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    value_from_real(&r, Room_Exists(AssetArg_Index(a.get(), 0, k_AssetRoom, Mode::Exists)) ? 1 : 0);
}

void F_RoomGetName(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    bool ok = true;
    const int32_t index = AssetArg_Index(a.get(), 0, k_AssetRoom, Mode::Name, &ok);
    if (ok) RValue_InitString(&r, Room_Exists(index) ? Room_GetName(index) : "<undefined>");
}

template <typename Set>
void room_setter(int argc, RValue* args, int n, Set set)
{
    Args a(argc, args, n);
    if (CRoom* room = room_arg(a.get(), 0)) set(room, a);
}

void F_RoomSetWidth(RValue&, CInstance*, CInstance*, int n, RValue* a) { room_setter(n, a, 2, [](CRoom* r, Args& v) { r->width = v.i(1); }); }
void F_RoomSetHeight(RValue&, CInstance*, CInstance*, int n, RValue* a) { room_setter(n, a, 2, [](CRoom* r, Args& v) { r->height = v.i(1); }); }
void F_RoomSetPersistent(RValue&, CInstance*, CInstance*, int n, RValue* a) { room_setter(n, a, 2, [](CRoom* r, Args& v) { r->persistent = v.b(1); }); }
void F_RoomSetViewEnabled(RValue&, CInstance*, CInstance*, int n, RValue* a) { room_setter(n, a, 2, [](CRoom* r, Args& v) { r->views_enabled = v.b(1); }); }
void F_RoomSetBackgroundColour(RValue&, CInstance*, CInstance*, int n, RValue* a)
{
    room_setter(n, a, 3, [](CRoom* r, Args& v) {
        r->colour = uint32_t(v.i(1));
        r->show_colour = v.b(2);
    });
}

void F_RoomSetViewport(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 7);
    CRoom* room = room_arg(a.get(), 0);
    RoomView* v = view_of(room, a.i(1));
    if (!v) return;
    v->visible = a.b(2);
    v->port_x = a.i(3);
    v->port_y = a.i(4);
    v->port_w = a.i(5);
    v->port_h = a.i(6);
}

void F_RoomGetViewport(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 2);
    CRoom* room = room_arg(a.get(), 0);
    const RoomView* v = view_of(room, a.i(1));
    const double values[5] = {v && v->visible ? 1.0 : 0.0, v ? double(v->port_x) : 0.0, v ? double(v->port_y) : 0.0,
                              v ? double(v->port_w) : 0.0, v ? double(v->port_h) : 0.0};
    RefArray* list = new_array(&r, 5);
    for (int i = 0; i < 5; ++i) value_from_real(&list->m_items[i], values[i]);
}

void F_RoomGetCamera(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 2);
    const RoomView* v = view_of(room_arg(a.get(), 0), a.i(1));
    value_from_real(&r, v ? v->camera : -1);
}

void F_RoomSetCamera(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 3);
    if (RoomView* v = view_of(room_arg(a.get(), 0), a.i(1))) v->camera = a.i(2);
}

void F_RoomAdd(RValue& r, CInstance*, CInstance*, int, RValue*) { value_from_real(&r, Room_Add()); }

void F_RoomDuplicate(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    value_from_real(&r, -1);
    if (!room_arg(a.get(), 0)) return;
    const int32_t copy = Room_Duplicate(AssetArg_Index(a.get(), 0, k_AssetRoom, Mode::Name));
    value_from_real(&r, copy);
    // The copy's cameras belong to the game, not to one run of the room.
    if (CRoom* room = Room_AtIndex(copy)) {
        for (const RoomView& v : room->views) {
            if (v.camera == -1) continue;
            if (CCamera* c = CameraManager().Find(v.camera)) c->SetRoomCopy(false);
        }
    }
}

void F_RoomAssign(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 2);
    const int32_t destination = AssetArg_Index(a.get(), 0, k_AssetRoom, Mode::Strict);
    const int32_t source = AssetArg_Index(a.get(), 1, k_AssetRoom, Mode::Strict);
    if (!Room_Assign(destination, source)) RaiseError("Error assigning a room.");
}

void F_RoomInstanceAdd(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 4);
    CRoom* room = room_arg(a.get(), 0);
    value_from_ref(&r, k_RefInstance, room ? room->AddInstanceDefinition(TruncToInt32(a.f(1)), TruncToInt32(a.f(2)), a.i(3)) : -1);
}

void F_RoomInstanceClear(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Args a(argc, args, 1);
    if (CRoom* room = room_arg(a.get(), 0)) room->ClearInstanceDefinitions();
}

const BuiltinFunction k_rows[] = {
    {"room_exists", F_RoomExists, 1},
    {"room_get_name", F_RoomGetName, 1},
    {"room_get_info", F_RoomGetInfo, 1},
    {"room_set_width", F_RoomSetWidth, 2},
    {"room_set_height", F_RoomSetHeight, 2},
    {"room_set_persistent", F_RoomSetPersistent, 2},
    {"room_set_background_color", F_RoomSetBackgroundColour, 3},
    {"room_set_background_colour", F_RoomSetBackgroundColour, 3},
    {"room_set_viewport", F_RoomSetViewport, 7},
    {"room_get_viewport", F_RoomGetViewport, 2},
    {"room_set_view_enabled", F_RoomSetViewEnabled, 2},
    {"room_add", F_RoomAdd, 0},
    {"room_duplicate", F_RoomDuplicate, 1},
    {"room_assign", F_RoomAssign, 2},
    {"room_instance_add", F_RoomInstanceAdd, 4},
    {"room_instance_clear", F_RoomInstanceClear, 1},
    {"room_get_camera", F_RoomGetCamera, 2},
    {"room_set_camera", F_RoomSetCamera, 3},
};

}  // namespace

int32_t Resource_SupplyRoomRows() { return Builtin_SupplyAll(k_rows); }
