// What the layer system needs of the rooms, instances, objects, sprites, sequences, particle
// systems and effects around it. Rooms and sprites sit above or beside this area, so the app
// (or a test) installs them; the entries that lower areas can answer default to those.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/rvalue.h"

class CInstance;
class CRoom;
class QJObjectBase;
class CLayer;
struct CLayerElement;
struct CLayerTilemapElement;
struct CLayerSequenceElement;
class CBackgroundAsset;

struct LayerViewExtents {
    float left, top, right, bottom;
};

struct LayerWorld {
    // ---- rooms ----
    CRoom* (*current_room)() = nullptr;
    // The room definition of an index from the game data; null when none.
    CRoom* (*room_at_index)(int32_t index) = nullptr;
    // The running room of an index (rooms kept in play); null when none.
    CRoom* (*running_room)(int32_t index) = nullptr;
    // Every instance of the room, active ones first (the instance-id table's instances).
    void (*room_instances)(CRoom* room, std::vector<CInstance*>* out) = nullptr;

    // ---- instances and events (defaults: the object area and dispatch) ----
    CInstance* (*find_instance)(int32_t id) = nullptr;
    // Destroys the instance of that id with its destroy and clean-up events.
    void (*destroy_instance)(int32_t id) = nullptr;
    void (*perform_event)(CInstance* self, int32_t type, int32_t subtype) = nullptr;
    // Puts the instance on the list of depth changes looked at after the stage (once).
    void (*defer_layer_move)(CInstance* inst) = nullptr;
    bool (*object_has_event)(int32_t object, int32_t type, int32_t subtype) = nullptr;
    // The object indices that have the event; null when none.
    const std::vector<int32_t>* (*objects_with_event)(int32_t type, int32_t subtype) = nullptr;
    // The object's first instance and whether it has a second.
    CInstance* (*object_first_instance)(int32_t object, bool* has_second) = nullptr;
    CInstance* (*make_script_instance)() = nullptr;
    void (*free_script_instance)(CInstance* inst) = nullptr;
    void (*run_script)(int32_t index, CInstance* self) = nullptr;
    void (*call_method)(CInstance* self, const RValue& method) = nullptr;
    CInstance* (*method_self)() = nullptr;
    void (*event_context_get)(int32_t* type, int32_t* subtype, int32_t* object) = nullptr;
    void (*event_context_set)(int32_t type, int32_t subtype, int32_t object) = nullptr;

    // ---- effects and shaders ----
    bool (*is_effect_instance)(const RValue& effect) = nullptr;
    // Calls "layer_begin" / "layer_end" of the effect's implementation; false when it has none.
    bool (*effect_call)(const RValue& effect, const char* method, int32_t layer_id) = nullptr;
    void (*shader_set)(int32_t shader) = nullptr;
    void (*shader_reset)() = nullptr;

    // ---- sprites ----
    bool (*sprite_exists)(int32_t sprite) = nullptr;
    bool (*sprite_size)(int32_t sprite, float* width, float* height) = nullptr;
    bool (*sprite_nine_slice)(int32_t sprite) = nullptr;
    void (*sprite_draw)(int32_t sprite, float image, float x, float y, float xscale, float yscale, float angle,
                        uint32_t colour, float alpha) = nullptr;
    void (*sprite_draw_part)(int32_t sprite, float image, float left, float top, float width, float height, float x,
                             float y, float xscale, float yscale, uint32_t colour, float alpha) = nullptr;
    // Tiled over the area with the sprite's origin taken as (0, 0) for this draw.
    void (*sprite_draw_tiled)(int32_t sprite, float image, float x, float y, float xscale, float yscale, bool htiled,
                              bool vtiled, float left, float top, float width, float height, uint32_t colour,
                              float alpha) = nullptr;
    // The default draw of an instance with its own sprite; nothing when that sprite does not exist.
    void (*sprite_draw_instance)(CInstance* inst, bool simple) = nullptr;
    // The default draws of a run of instances in order, as sprite_draw_instance for each with
    // its simple-draw flag; the layer walk hands each run over whole when this is set.
    void (*sprite_draw_instances)(CInstance* const* instances, int32_t count) = nullptr;

    // ---- tile sets (background assets) ----
    CBackgroundAsset* (*tileset_at)(int32_t index) = nullptr;
    // Draws part of the tile set's image as CBackgroundAsset::DrawGeneral does (angle in degrees).
    bool (*tileset_draw_general)(const CBackgroundAsset* tileset, float left, float top, float width, float height,
                                 float x, float y, float xscale, float yscale, float angle, uint32_t c1, uint32_t c2,
                                 uint32_t c3, uint32_t c4, float alpha) = nullptr;

    // ---- elements built elsewhere (tilemaps, sequences, particle systems) ----
    void (*draw_tilemap)(const LayerViewExtents& extents, CLayer* layer, CLayerTilemapElement* element) = nullptr;
    void (*draw_sequence)(const LayerViewExtents& extents, CLayer* layer, CLayerSequenceElement* element) = nullptr;
    // A new sequence instance for the element: its id, or -1 when none can be made.
    int32_t (*sequence_create)(CLayerSequenceElement* element) = nullptr;
    void (*sequence_destroy)(int32_t instance_id) = nullptr;
    // Runs the event function (type, subtype) of a sequence instance: create once its element
    // holds it, clean up before it is destroyed.
    void (*sequence_event)(int32_t instance_id, int32_t type, int32_t subtype) = nullptr;
    bool (*particle_asset_exists)(int32_t asset) = nullptr;
    int32_t (*particle_instantiate)(int32_t asset, CLayer* layer, CLayerElement* element) = nullptr;
    bool (*particle_draw)(int32_t system, const CLayerElement* element) = nullptr;

    // ---- frame ----
    // The graphics start-up keep-aspect setting.
    bool (*keep_aspect)() = nullptr;
    int32_t (*cursor_sprite)() = nullptr;
    void (*mouse_raw)(int32_t* x, int32_t* y) = nullptr;
    uint32_t (*frame_counter)() = nullptr;
    // The deferred work run after each draw-type pass (Run_ProcessDeferred).
    void (*process_deferred)() = nullptr;
};

// Installs a world; entries left null take the defaults of the lower areas (or none).
void Layer_SetWorld(const LayerWorld& world);
const LayerWorld& Layer_World();

// The current room through the world (null when none is installed).
CRoom* Layer_CurrentRoom();
CInstance* Layer_FindInstance(int32_t id);
