// What rooms, the update order and the frame loop call in the areas beside and above the
// runner: object definitions and events, the code table, layers, collisions, physics,
// cameras, input, audio and drawing. Every entry may be null and is then passed over (a
// query answers "none"), so rooms run before those areas exist; the app fills in what is
// built and tests install fakes.
#pragma once

#include <cstdint>

class CInstance;
class CRoom;
class DataReader;
class IBuffer;
class QJObjectBase;

struct RoomWorldHooks {
    // ---- objects and instances ----
    void (*object_add_instance)(CInstance* inst) = nullptr;     // CObjectDef::AddInstance
    void (*object_remove_instance)(CInstance* inst) = nullptr;  // CObjectDef::RemoveInstance
    // Whether the object has neither flag 0x8 nor 0x20 while an ancestor has one; then the
    // object is given 0x20 (called after an instance joins a room).
    void (*object_inherit_collision_flag)(int32_t object) = nullptr;
    void (*instance_destroy)(CInstance* inst) = nullptr;        // CInstance::Destroy
    void (*instance_copy_from)(CInstance* dst, CInstance* src) = nullptr;
    // A new instance copied from another (room copies); null makes a plain instance.
    CInstance* (*instance_clone)(CInstance* src) = nullptr;
    void (*instance_set_scale)(CInstance* inst, float xscale, float yscale) = nullptr;
    void (*instance_set_angle)(CInstance* inst, float angle) = nullptr;
    // The saved-game instance record: written, read into a new instance (linked into its
    // object's lists with link; null when damaged) and checked without making anything.
    void (*instance_serialise)(CInstance* inst, IBuffer* buffer) = nullptr;
    CInstance* (*instance_deserialise)(IBuffer* buffer, bool link) = nullptr;
    bool (*instance_check)(IBuffer* buffer) = nullptr;
    // The managed-creation refusal of the rollback session: its error text, or null to allow.
    const char* (*managed_creation_refused)() = nullptr;

    // ---- events and code ----
    void (*perform_event)(CInstance* self, CInstance* other, int32_t object, int32_t type, int32_t subtype) = nullptr;
    void (*try_perform_event)(CInstance* self, CInstance* other, int32_t type, int32_t subtype) = nullptr;
    void (*perform_event_all)(int32_t type, int32_t subtype) = nullptr;
    void (*set_current_object)(int32_t object) = nullptr;
    // The code table: the index a code id is given (a null entry for -1); without it the
    // index is the id itself.
    int32_t (*code_add)(int32_t code_id) = nullptr;
    // Runs code-table entry index with self and other, reporting errors (Code_ExecuteOrReport).
    void (*code_run)(int32_t index, CInstance* self, CInstance* other) = nullptr;
    // The event context (event_type, event_number, event_object) saved around room code.
    void (*event_context_get)(int32_t* type, int32_t* number, int32_t* object) = nullptr;
    void (*event_context_set)(int32_t type, int32_t number, int32_t object) = nullptr;
    // The slot count of the temporary self of room creation code.
    int32_t (*room_code_slot_count)() = nullptr;

    // ---- layers ----
    // Reads the record's layer list; null accepts only an empty list.
    bool (*read_layers)(CRoom* room, DataReader& file, uint32_t list_offset) = nullptr;
    bool (*read_sequences)(CRoom* room, DataReader& file, uint32_t list_offset) = nullptr;
    void (*create_layers_from_definition)(CRoom* room, CRoom* source) = nullptr;
    void (*free_room_layers)(CRoom* room) = nullptr;
    void (*remove_instance_element)(CRoom* room, CInstance* inst) = nullptr;
    // Puts the instance on its layer (its layer id, a dynamic layer of its depth, a new one).
    void (*layer_add_instance)(CRoom* room, CInstance* inst) = nullptr;
    void (*layer_add_instance_to)(CRoom* room, CInstance* inst, int32_t layer) = nullptr;
    // The layer that the room's instance-element map names for an instance id, -1 none.
    int32_t (*layer_for_instance_id)(CRoom* room, int32_t id) = nullptr;
    void (*place_room_instances)(CRoom* room) = nullptr;
    void (*destroy_room_sequences)(CRoom* room) = nullptr;
    void (*update_layers)(CRoom* room) = nullptr;               // CRoom::UpdateLayers
    void (*move_instance_element)(CRoom* room, CInstance* inst) = nullptr;
    // The name of the instance's layer when it is a named (not dynamic) layer, else null.
    const char* (*instance_layer_name)(CInstance* inst) = nullptr;
    // The room's layer of that name, else a new one at the depth; -1 without a name.
    int32_t (*layer_find_or_add)(CRoom* room, const char* name, float depth) = nullptr;
    void (*process_deferred_layer_move)(CInstance* inst) = nullptr;
    void (*serialise_layers)(CRoom* room, IBuffer* buffer) = nullptr;
    // False for a damaged record; a null room only checks.
    bool (*deserialise_layers)(CRoom* room, IBuffer* buffer) = nullptr;

    // ---- collisions, physics, cameras, particles ----
    void (*collision_add)(CInstance* inst) = nullptr;           // CollisionTree_AddInstance
    void (*collision_remove)(CInstance* inst) = nullptr;
    void (*collision_reset)() = nullptr;
    void (*collision_rebuild)(bool clear_flags) = nullptr;
    void (*collision_destroy)() = nullptr;
    bool (*collision_exists)() = nullptr;
    void (*physics_create)(CInstance* inst, CRoom* room) = nullptr;
    void (*physics_recreate)(CInstance* inst) = nullptr;
    void (*physics_free)(CInstance* inst) = nullptr;
    void (*physics_world_create)(CRoom* room) = nullptr;
    void (*physics_world_clone)(CRoom* room, CRoom* source) = nullptr;
    void (*physics_world_free)(CRoom* room) = nullptr;
    // Makes a camera from a view, or clones one for a running room; the id or -1.
    int32_t (*camera_from_view)(int32_t view_index, const void* view) = nullptr;
    int32_t (*camera_clone)(int32_t camera) = nullptr;
    void (*cameras_room_end)(CRoom* room) = nullptr;
    void (*cameras_room_start)(CRoom* room) = nullptr;
    void (*particles_room_start)(CRoom* room) = nullptr;
    // Sizes the application surface to the current room's views or the room, at each room
    // start and after a game load.
    void (*app_surface_room_size)() = nullptr;
    void (*particles_room_end)() = nullptr;
    // The input layer's touch records: every on-screen virtual key is freed at a room end.
    void (*virtual_keys_clear)() = nullptr;
    // The particles of the two effect systems (effect_create_above and below), at each room start.
    void (*effects_clear)() = nullptr;
    void (*layer_effects_call)(CRoom* room, const char* method) = nullptr;  // "room_start"/"room_end"
};
RoomWorldHooks& RoomHooks();

// The stages of the update and the services of the frame, in the areas that own them.
struct UpdateHooks {
    // The walk before the Begin Step, for the instances of list in order: each one's previous
    // position taken and its image advanced (CInstance::UpdateImageIndex without its event). It
    // stops after the first instance whose image wrapped, sets *wrapped and leaves that one's
    // Animation End to the caller; it returns how many instances it took (all of them, or up to
    // and with the one that wrapped), one at least when count is not zero.
    size_t (*advance_images)(CInstance* const* list, size_t count, bool* wrapped) = nullptr;
    void (*sequences_event)(int32_t type, int32_t subtype) = nullptr;
    void (*sequences_update_all)() = nullptr;
    void (*sprite_events_dispatch)() = nullptr;
    void (*deliver_step_event)(int32_t subtype) = nullptr;      // Run_DeliverStepEvent
    void (*network_process)() = nullptr;
    // The live-wallpaper link's service, at the end of every update.
    void (*wallpaper_process)() = nullptr;
    void (*step_timelines)() = nullptr;                         // Run_StepTimeLines
    void (*tick_time_sources)() = nullptr;
    void (*deliver_alarms)() = nullptr;
    void (*keyboard_events)() = nullptr;
    void (*joystick_events)() = nullptr;
    void (*mouse_events)() = nullptr;
    void (*layer_effects_step)() = nullptr;
    void (*physics_step)(CRoom* room, int32_t fps, bool paths) = nullptr;
    void (*apply_friction_gravity)(CInstance* inst) = nullptr;
    bool (*advance_path)(CInstance* inst) = nullptr;            // true when the path ended
    bool (*follows_path)(CInstance* inst) = nullptr;
    void (*set_position)(CInstance* inst, float x, float y) = nullptr;
    void (*deliver_outside_events)() = nullptr;
    void (*deliver_http_events)() = nullptr;
    void (*perform_collisions)() = nullptr;
    void (*particles_update_all)() = nullptr;
    void (*particle_process_deferred)(int32_t id) = nullptr;
    void (*audio_update_streams)() = nullptr;

    // Game start, end and restart.
    bool (*extension_initialize)() = nullptr;
    bool (*extension_finalize)() = nullptr;
    void (*build_object_lists)() = nullptr;
    void (*effects_init)() = nullptr;
    // Back to the graphics state saved at the game's preparation, saved again.
    void (*restore_render_state)() = nullptr;
    void (*end_game_reset)() = nullptr;  // cursor, audio, drawing state, render state, effects
    void (*io_clear)() = nullptr;
    void (*game_load)(const char* name) = nullptr;
    void (*gamepad_post_discovered)() = nullptr;
    void (*debug_queue_message)(const char* text) = nullptr;
    // Between the end of the old game and the start of the new one on a restart: the
    // debugger's restart is done, its breakpoints are planted again.
    void (*debug_reset_watches)() = nullptr;
};
UpdateHooks& Update_Hooks();

// Every hook back to null (tests).
void RoomHooks_Reset();
