// What the built-in variables need of the areas above the script runtime (rooms and views,
// input, the frame loop, the game file's header, instance behaviour, sprites, layers,
// physics). The owners install their functions at start-up; every entry may be null, and
// the variable then answers its "none" value (or, for instance setters, stores the field).
#pragma once

#include <cstdint>
#include <string>

struct RValue;
class CInstance;

// ---- global and room variables ----
enum class RoomVar { Width, Height, Persistent, ViewsEnabled, ViewCurrent };
enum class ViewVar {
    Visible, XView, YView, WView, HView, XPort, YPort, WPort, HPort, Angle,
    HBorder, VBorder, HSpeed, VSpeed, Object, SurfaceId, Camera,
};
enum class KeyVar { Key, LastKey, LastChar };
enum class GameText { DisplayName, ProjectName, SaveId, TempDirectory, CacheDirectory, ProgramDirectory };

struct GlobalVarHooks {
    int32_t (*room_index)() = nullptr;        // the current room's index, -1 none
    void (*room_goto)(int32_t room, int32_t transition_kind) = nullptr;
    int32_t (*room_first)() = nullptr;
    int32_t (*room_last)() = nullptr;
    // A field of the current room; false without a room.
    bool (*room_get)(RoomVar field, double* out) = nullptr;
    void (*room_set)(RoomVar field, double value) = nullptr;
    bool (*room_caption_get)(std::string* out) = nullptr;
    void (*room_caption_set)(const char* caption) = nullptr;  // null: none
    // A field of view 0..7 of the current room; false without a room.
    bool (*view_get)(int32_t view, ViewVar field, double* out) = nullptr;
    void (*view_set)(int32_t view, ViewVar field, double value) = nullptr;

    double (*mouse_room_x)() = nullptr;
    double (*mouse_room_y)() = nullptr;
    int32_t (*mouse_button)(bool last) = nullptr;
    void (*mouse_set_button)(bool last, int32_t button) = nullptr;
    int32_t (*key_get)(KeyVar which) = nullptr;
    void (*key_set)(KeyVar which, int32_t value) = nullptr;
    std::string (*keyboard_string_get)() = nullptr;
    void (*keyboard_string_set)(const char* text) = nullptr;  // null: cleared

    int32_t (*fps)() = nullptr;
    float (*fps_real)() = nullptr;
    int32_t (*game_id)() = nullptr;
    bool (*debug_build)() = nullptr;  // bit 0 of the header's first word clear
    // A text of the game; false when there is none (the variable reads undefined).
    bool (*game_text)(GameText which, std::string* out) = nullptr;
    int32_t (*application_surface)() = nullptr;
    bool (*audio_bus_main)(RValue* out) = nullptr;
    // The live-wallpaper configuration struct and subscription data struct (out stays unset
    // while there is none).
    bool (*wallpaper_config)(RValue* out) = nullptr;
    bool (*wallpaper_subscription_data)(RValue* out) = nullptr;
};
GlobalVarHooks& GlobalVar_Hooks();

// ---- instance variables ----
enum class PathVar {
    PathIndex, PathPosition, PathPositionPrevious, PathSpeed, PathScale, PathOrientation, PathEndAction,
    TimelineIndex, TimelinePosition, TimelineSpeed,
};
enum class PhyVar {
    Rotation, PositionX, PositionY, AngularVelocity, LinearVelocityX, LinearVelocityY, SpeedX, SpeedY,
    AngularDamping, LinearDamping, Bullet, FixedRotation, Active, Mass, Inertia, ComX, ComY, Speed,
    Dynamic, Kinematic, Sleeping, PositionXPrevious, PositionYPrevious, CollisionPoints, CollisionX,
    CollisionY, NormalX, NormalY,
};

struct InstanceVarHooks {
    // The couplings of instance behaviour (CInstance::SetPosition, SetHSpeed ...).
    void (*set_position)(CInstance* inst, float x, float y) = nullptr;
    // The same for one coordinate, the other left as it is (x = v, y = v).
    void (*set_x)(CInstance* inst, float x) = nullptr;
    void (*set_y)(CInstance* inst, float y) = nullptr;
    void (*set_hspeed)(CInstance* inst, float v) = nullptr;
    void (*set_vspeed)(CInstance* inst, float v) = nullptr;
    void (*set_speed)(CInstance* inst, float v) = nullptr;
    void (*set_direction)(CInstance* inst, float d) = nullptr;
    void (*set_image_angle)(CInstance* inst, float a) = nullptr;
    void (*set_image_xscale)(CInstance* inst, float s) = nullptr;
    void (*set_image_yscale)(CInstance* inst, float s) = nullptr;
    void (*update_simple_draw)(CInstance* inst) = nullptr;
    void (*set_sprite_index)(CInstance* inst, int32_t sprite) = nullptr;
    void (*set_mask_index)(CInstance* inst, int32_t mask) = nullptr;
    void (*compute_bbox)(CInstance* inst) = nullptr;
    void (*update_collision_tree)(CInstance* inst) = nullptr;
    void (*remove_from_collision_tree)(CInstance* inst) = nullptr;
    bool (*collision_all_mode)() = nullptr;
    uint32_t (*object_flags)(int32_t object_index) = nullptr;  // 0x08 / 0x20 collision flags
    void (*depth_changed)(CInstance* inst) = nullptr;           // the depth change list
    // The path and timeline record: false while the instance has none.
    bool (*path_get)(CInstance* inst, PathVar field, double* out) = nullptr;
    // Creates the record when needed (path positions are clamped to 0..1 by the owner).
    void (*path_set)(CInstance* inst, PathVar field, double value) = nullptr;

    bool (*sprite_exists)(int32_t sprite) = nullptr;
    int32_t (*sprite_count)() = nullptr;
    // Width, height and origin of a sprite; false when it does not exist.
    bool (*sprite_metrics)(int32_t sprite, float* w, float* h, float* xorigin, float* yorigin) = nullptr;

    // The layer an instance stands on when it is a real (not automatic depth) layer.
    bool (*instance_layer)(CInstance* inst, int32_t* layer_id) = nullptr;
    bool (*layer_exists)(int32_t layer_id) = nullptr;
    // Leaves the current layer, stores the id and joins that layer when it exists.
    void (*move_to_layer)(CInstance* inst, int32_t layer_id) = nullptr;

    int32_t (*async_load_map)() = nullptr;  // -1 none
    int32_t (*event_data_map)() = nullptr;
    int32_t (*display_aa)() = nullptr;
    int64_t (*delta_time)() = nullptr;

    // Physics: the instance's body (null: none), the current world (null: none), reads and
    // writes of a property. The variables check the preconditions and raise the errors.
    bool (*phy_has_body)(CInstance* inst) = nullptr;
    bool (*phy_has_world)() = nullptr;
    bool (*phy_get)(CInstance* inst, PhyVar field, int32_t index, RValue* out) = nullptr;
    void (*phy_set)(CInstance* inst, PhyVar field, double value) = nullptr;
    const char* (*object_name)(int32_t object_index) = nullptr;
};
InstanceVarHooks& InstanceVar_Hooks();
// The table itself, for the stores compiled code makes inline.
extern InstanceVarHooks g_InstanceVarHooks;

// The writes of the x and y built-ins once the value is a number, as one call: the instance
// behaviour's own store of the coordinate, or BuiltinVar_StoreX (StoreY) without it.
void BuiltinVar_StoreX(CInstance* self, float x);
void BuiltinVar_StoreY(CInstance* self, float y);
inline void InstanceVar_StoreX(CInstance* self, float x)
{
    if (g_InstanceVarHooks.set_x != nullptr) g_InstanceVarHooks.set_x(self, x);
    else BuiltinVar_StoreX(self, x);
}
inline void InstanceVar_StoreY(CInstance* self, float y)
{
    if (g_InstanceVarHooks.set_y != nullptr) g_InstanceVarHooks.set_y(self, y);
    else BuiltinVar_StoreY(self, y);
}

// The registrars: the instance variables first, then the global ones (BuiltinVars_Init runs
// both after emptying the table).
void BuiltinVars_RegisterInstance();
void BuiltinVars_RegisterGlobals();
void BuiltinVars_Init();

// Engine state the global variables keep (start values set by BuiltinVars_ResetGameState).
struct GameStateVars {
    int32_t score = 0;
    int32_t lives = -1;
    double health = 100;
    int32_t transition_kind = 0;
    bool show_score = true, show_lives = false, show_health = false;
    bool score_shown = false;
    int32_t cursor_sprite = -1;
    int32_t font_texture_page_size = 1024;
};
GameStateVars& GameState_Vars();
// The captions of score, lives and health (0, 1, 2): script values, usually strings.
RValue& GameState_Caption(int32_t which);
// Runner_ResetGameState's part: the start values above and the three captions.
void BuiltinVars_ResetGameState();
