// Connects room layers: the layer entries of the room and frame hooks, and the layer world's
// rooms, instances, sprites, events and frame services.
#include "engine/app/app_install.h"

#include <vector>

#include "engine/core/errors_display.h"
#include "engine/core/instance.h"
#include "engine/core/qj_object.h"
#include "engine/datafile/format/chunk_format.h"
#include "engine/datafile/game_data.h"
#include "engine/input/io_state.h"
#include "engine/layer/builtins_gui.h"
#include "engine/layer/builtins_layer.h"
#include "engine/layer/layer_install.h"
#include "engine/layer/layer_world.h"
#include "engine/layer/tilemap_draw.h"
#include "engine/runner/background.h"
#include "engine/script/builtin_registrars.h"
#include "engine/object/instance_commands.h"
#include "engine/object/instance_state.h"
#include "engine/object/object_world.h"
#include "engine/runner/frame.h"
#include "engine/runner/room.h"
#include "engine/runner/room_services.h"
#include "engine/runner/update.h"
#include "engine/script/builtin_vars_services.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_hooks.h"
#include "engine/sprite/sprite_table.h"

namespace {

// Active instances first, then the deactivated ones.
void room_instances(CRoom* room, std::vector<CInstance*>* out)
{
    out->clear();
    if (room == nullptr) return;
    for (CInstance* inst : room->active.Snapshot()) out->push_back(inst);
    for (CInstance* inst : room->deactivated.Snapshot()) out->push_back(inst);
}

void destroy_instance(int32_t id)
{
    CInstance* inst = FindInstanceByIdObject(id);
    if (inst != nullptr && (inst->m_inst_flags & k_IfSkipMask) == 0) Instance_DestroyOne(inst);
}

void event_context_get(int32_t* type, int32_t* subtype, int32_t* object)
{
    const ErrorContext& c = Error_Context();
    *type = c.kind;
    *subtype = c.subtype;
    *object = c.object;
}

void event_context_set(int32_t type, int32_t subtype, int32_t object)
{
    ErrorContext& c = Error_Context();
    c.kind = type;
    c.subtype = subtype;
    c.object = object;
}

// ---- sprites ----

bool sprite_exists(int32_t sprite) { return Sprite_AtIndex(sprite) != nullptr; }

bool sprite_size(int32_t sprite, float* width, float* height)
{
    const CSprite* s = Sprite_AtIndex(sprite);
    if (s == nullptr) return false;
    *width = float(s->width);
    *height = float(s->height);
    return true;
}

bool sprite_nine_slice(int32_t sprite)
{
    const CSprite* s = Sprite_AtIndex(sprite);
    const SpriteAreaHooks& h = Sprite_AreaHooks();
    return s != nullptr && s->nineSlice != nullptr && h.nine_slice_enabled && h.nine_slice_enabled(s->nineSlice);
}

void sprite_draw(int32_t sprite, float image, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                 float alpha)
{
    if (CSprite* s = Sprite_AtIndex(sprite)) s->Draw(image, x, y, xscale, yscale, angle, colour, alpha);
}

void sprite_draw_part(int32_t sprite, float image, float left, float top, float width, float height, float x, float y,
                      float xscale, float yscale, uint32_t colour, float alpha)
{
    if (CSprite* s = Sprite_AtIndex(sprite))
        s->DrawPart(image, left, top, width, height, x, y, xscale, yscale, colour, alpha);
}

// Background layers tile from the layer's corner, so the sprite's origin is set aside for
// the draw and put back after it.
void sprite_draw_tiled(int32_t sprite, float image, float x, float y, float xscale, float yscale, bool htiled,
                       bool vtiled, float left, float top, float width, float height, uint32_t colour, float alpha)
{
    CSprite* s = Sprite_AtIndex(sprite);
    if (s == nullptr) return;
    const int32_t ox = s->xOrigin, oy = s->yOrigin;
    s->xOrigin = s->yOrigin = 0;
    s->DrawTiled(image, x, y, xscale, yscale, htiled, vtiled, left, top, width, height, colour, alpha);
    s->xOrigin = ox;
    s->yOrigin = oy;
}

void sprite_draw_instance(CInstance* inst, bool simple)
{
    CSprite* s = Sprite_AtIndex(inst->m_sprite_index);
    if (s == nullptr) return;
    if (simple) s->DrawForInstanceSimple(inst);
    else s->DrawForInstance(inst);
}

bool room_size(int32_t* width, int32_t* height)
{
    CRoom* room = Runner_CurrentRoom();
    if (room == nullptr) return false;
    *width = room->width;
    *height = room->height;
    return true;
}

}  // namespace

void App_InstallLayers()
{
    Layers_FillRoomHooks(&RoomHooks());
    Layers_FillFrameHooks(&Frame_Hooks());
    // Room code and layer scripts save and restore the running event around themselves.
    RoomHooks().event_context_get = event_context_get;
    RoomHooks().event_context_set = event_context_set;

    LayerWorld w;
    w.current_room = Runner_CurrentRoom;
    w.room_at_index = Room_AtIndex;
    w.running_room = Room_RunningAt;
    w.room_instances = room_instances;
    w.destroy_instance = destroy_instance;
    w.defer_layer_move = [](CInstance* inst) {
        Deferred_RemoveLayerMove(inst);
        Deferred_AddLayerMove(inst);
    };
    w.event_context_get = event_context_get;
    w.event_context_set = event_context_set;
    // Layer scripts' self stays in the collector's container while the room needs it.
    w.make_script_instance = App_MakeInternalInstance;
    w.free_script_instance = [](CInstance* inst) { GC_UnregisterObject(inst); };
    w.sprite_exists = sprite_exists;
    w.sprite_size = sprite_size;
    w.sprite_nine_slice = sprite_nine_slice;
    w.sprite_draw = sprite_draw;
    w.sprite_draw_part = sprite_draw_part;
    w.sprite_draw_tiled = sprite_draw_tiled;
    w.sprite_draw_instance = sprite_draw_instance;
    w.sprite_draw_instances = Sprite_DrawInstances;
    w.tileset_at = Background_AtIndex;
    w.tileset_draw_general = [](const CBackgroundAsset* ts, float left, float top, float width, float height, float x,
                                float y, float xscale, float yscale, float angle, uint32_t c1, uint32_t c2,
                                uint32_t c3, uint32_t c4, float alpha) {
        return ts->DrawGeneral(left, top, width, height, x, y, xscale, yscale, angle, c1, c2, c3, c4, alpha);
    };
    // Room layers draw their tilemaps at the layer's offsets and depth.
    w.draw_tilemap = [](const LayerViewExtents& extents, CLayer* layer, CLayerTilemapElement* tilemap) {
        Layer_DrawTilemap(&extents, layer, tilemap, 0, 0, 0);
    };
    w.keep_aspect = [] { return (GameData().header.info_flags & datafile::gen::k_flag_keep_aspect) != 0; };
    w.cursor_sprite = [] { return GameState_Vars().cursor_sprite; };
    w.mouse_raw = [](int32_t* x, int32_t* y) {
        *x = IO_MouseX();
        *y = IO_MouseY();
    };
    w.frame_counter = [] { return uint32_t(Frame_Timing().frame_counter); };
    w.process_deferred = Run_ProcessDeferred;
    Layer_SetWorld(w);

    // draw_sprite_tiled covers the running room.
    Sprite_AreaHooks().room_size = room_size;

    // The platform group's GUI size rows write the GUI settings the frame's GUI pass reads.
    Gui_SupplyBuiltins();
    BuiltinRegistrars_Install(BuiltinRegistrar::Layer, Layer_RegisterBuiltins);
}
