// Connects the built-in variables and the miscellaneous built-ins to the areas that own
// what they read and write: rooms and views, the game speed, and instance behaviour.
#include <string>

#include "engine/core/instance.h"
#include "engine/datafile/game_data.h"
#include "engine/debug/debug_overlay.h"
#include "engine/draw/surface.h"
#include "engine/io/builtins_os.h"
#include "engine/net/rollback/rollback_session.h"
#include "engine/io/temp_directories.h"
#include "engine/runner/entry.h"
#include "engine/runner/save_area.h"
#include "engine/object/instance_state.h"
#include "engine/object/room_commands.h"
#include "engine/runner/frame.h"
#include "engine/runner/room.h"
#include "engine/runner/runner_hooks.h"
#include "engine/script/builtin_registrars.h"
#include "engine/script/builtin_vars_services.h"
#include "engine/script/builtins_misc.h"

namespace {

bool room_get(RoomVar field, double* out)
{
    CRoom* room = Runner_CurrentRoom();
    if (room == nullptr) return false;
    switch (field) {
    case RoomVar::Width: *out = room->width; break;
    case RoomVar::Height: *out = room->height; break;
    case RoomVar::Persistent: *out = room->persistent ? 1 : 0; break;
    case RoomVar::ViewsEnabled: *out = room->views_enabled ? 1 : 0; break;
    case RoomVar::ViewCurrent: *out = 0; break;
    }
    return true;
}

void room_set(RoomVar field, double value)
{
    CRoom* room = Runner_CurrentRoom();
    if (room == nullptr) return;
    switch (field) {
    case RoomVar::Width: room->width = int32_t(value); break;
    case RoomVar::Height: room->height = int32_t(value); break;
    case RoomVar::Persistent: room->persistent = value != 0; break;
    case RoomVar::ViewsEnabled: room->views_enabled = value != 0; break;
    case RoomVar::ViewCurrent: break;
    }
}

bool view_get(int32_t index, ViewVar field, double* out)
{
    CRoom* room = Runner_CurrentRoom();
    if (room == nullptr) return false;
    const RoomView& v = room->views[index];
    double values[] = {v.visible ? 1.0 : 0.0, v.view_x, v.view_y, v.view_w, v.view_h, double(v.port_x),
                       double(v.port_y), double(v.port_w), double(v.port_h), v.angle, double(v.border_h),
                       double(v.border_v), double(v.speed_h), double(v.speed_v), double(v.object),
                       double(v.reserved), double(v.camera)};
    *out = values[int(field)];
    return true;
}

void view_set(int32_t index, ViewVar field, double value)
{
    CRoom* room = Runner_CurrentRoom();
    if (room == nullptr) return;
    RoomView& v = room->views[index];
    switch (field) {
    case ViewVar::Visible: v.visible = value != 0; break;
    case ViewVar::XView: v.view_x = float(value); break;
    case ViewVar::YView: v.view_y = float(value); break;
    case ViewVar::WView: v.view_w = float(value); break;
    case ViewVar::HView: v.view_h = float(value); break;
    case ViewVar::XPort: v.port_x = int32_t(value); break;
    case ViewVar::YPort: v.port_y = int32_t(value); break;
    case ViewVar::WPort: v.port_w = int32_t(value); break;
    case ViewVar::HPort: v.port_h = int32_t(value); break;
    case ViewVar::Angle: v.angle = float(value); break;
    case ViewVar::HBorder: v.border_h = int32_t(value); break;
    case ViewVar::VBorder: v.border_v = int32_t(value); break;
    case ViewVar::HSpeed: v.speed_h = int32_t(value); break;
    case ViewVar::VSpeed: v.speed_v = int32_t(value); break;
    case ViewVar::Object: v.object = int32_t(value); break;
    case ViewVar::SurfaceId: v.reserved = int32_t(value); break;
    case ViewVar::Camera: v.camera = int32_t(value); break;
    }
}

PathField path_field(PathVar f)
{
    switch (f) {
    case PathVar::PathIndex: return PathField::PathIndex;
    case PathVar::PathPosition: return PathField::PathPosition;
    case PathVar::PathPositionPrevious: return PathField::PathPositionPrevious;
    case PathVar::PathSpeed: return PathField::PathSpeed;
    case PathVar::PathScale: return PathField::PathScale;
    case PathVar::PathOrientation: return PathField::PathOrientation;
    case PathVar::PathEndAction: return PathField::PathEndAction;
    case PathVar::TimelineIndex: return PathField::TimelineIndex;
    case PathVar::TimelinePosition: return PathField::TimelinePosition;
    case PathVar::TimelineSpeed: return PathField::TimelineSpeed;
    }
    return PathField::PathIndex;
}

bool path_get(CInstance* inst, PathVar f, double* out)
{
    const PathRecord* r = Instance_PathRecord(inst);
    if (r == nullptr) return false;
    switch (f) {
    case PathVar::PathIndex: *out = r->path_index; break;
    case PathVar::PathPosition: *out = r->path_position; break;
    case PathVar::PathPositionPrevious: *out = r->path_position_previous; break;
    case PathVar::PathSpeed: *out = r->path_speed; break;
    case PathVar::PathScale: *out = r->path_scale; break;
    case PathVar::PathOrientation: *out = r->path_orientation; break;
    case PathVar::PathEndAction: *out = r->path_end_action; break;
    case PathVar::TimelineIndex: *out = r->timeline_index; break;
    case PathVar::TimelinePosition: *out = r->timeline_position; break;
    case PathVar::TimelineSpeed: *out = r->timeline_speed; break;
    }
    return true;
}

// The game's texts; the temporary directory is made at start-up, the cache one on first read
// (both empty when they could not be made).
bool game_text(GameText which, std::string* out)
{
    const GeneralHeader& header = GameData().header;
    switch (which) {
    case GameText::DisplayName:
        if (header.display_name == nullptr) return false;
        *out = header.display_name;
        return true;
    case GameText::ProjectName:
        *out = header.project_name != nullptr ? header.project_name : "";
        return true;
    case GameText::SaveId:
        *out = SaveArea_Directory(header.project_name != nullptr ? header.project_name : "");
        return true;
    case GameText::ProgramDirectory: {
        std::string dir = Runner_ExecutableDirectory();
        if (!dir.empty() && dir.back() == '/') dir.pop_back();
        *out = dir;
        return true;
    }
    case GameText::TempDirectory: *out = TempDirectory_Get(); return true;
    case GameText::CacheDirectory:
        *out = CacheDirectory_Create(header.project_name != nullptr ? header.project_name : "");
        return true;
    }
    return false;
}

// The variable table: the instance and global variables, then the platform's own.
void builtin_vars_init()
{
    BuiltinVars_Init();
    OS_RegisterBuiltinVariables();
    RegisterRollbackVariables();
}

} // namespace

// Called by App_Install (declared in app_install.h).
void App_InstallBuiltinVariables()
{
    RunnerHooks().builtin_vars_init = builtin_vars_init;
    BuiltinRegistrars_Install(BuiltinRegistrar::Misc, Misc_RegisterBuiltins);

    MiscBuiltinHooks& misc = Misc_Hooks();
    misc.game_speed_get = GameSpeed_GetFPS;
    misc.game_speed_set = GameSpeed_SetFPS;

    GlobalVarHooks& g = GlobalVar_Hooks();
    g.room_index = [] { return Runner_CurrentRoom() ? Runner_CurrentRoomIndex() : -1; };
    g.room_goto = [](int32_t room, int32_t) { Room_Goto(room); };
    g.room_first = Room_First;
    g.room_last = Room_Last;
    g.room_get = room_get;
    g.room_set = room_set;
    g.room_caption_get = [](std::string* out) {
        CRoom* room = Runner_CurrentRoom();
        if (room == nullptr) return false;
        *out = room->caption;
        return true;
    };
    g.room_caption_set = [](const char* caption) {
        if (CRoom* room = Runner_CurrentRoom()) {
            room->caption = caption ? caption : "";
            room->has_caption = caption != nullptr;
        }
    };
    g.view_get = view_get;
    g.view_set = view_set;
    g.fps = [] { return Frame_Timing().frames_last_second; };
    // The rate the overlay publishes for the last frame (its "Total" marker).
    g.fps_real = DebugOverlay_FpsReal;
    g.game_id = [] { return int32_t(GameData().header.game_id); };
    g.debug_build = [] { return (GameData().header.quiet & 1) == 0; };
    g.game_text = game_text;
    g.application_surface = Surface_GetApplicationSurface;

    InstanceVarHooks& h = InstanceVar_Hooks();
    h.set_position = Instance_SetPosition;
    h.set_x = Instance_SetX;
    h.set_y = Instance_SetY;
    h.set_hspeed = Instance_SetHSpeed;
    h.set_vspeed = Instance_SetVSpeed;
    h.set_speed = Instance_SetSpeed;
    h.set_direction = Instance_SetDirection;
    h.set_image_angle = Instance_SetImageAngle;
    h.set_image_xscale = Instance_SetImageXScale;
    h.set_image_yscale = Instance_SetImageYScale;
    h.update_simple_draw = Instance_UpdateSimpleDrawFlag;
    h.set_sprite_index = Instance_SetSpriteIndex;
    h.set_mask_index = Instance_SetMaskIndex;
    h.update_collision_tree = Instance_UpdateCollisionTree;
    h.remove_from_collision_tree = Instance_RemoveFromCollisionTree;
    h.path_get = path_get;
    h.path_set = [](CInstance* inst, PathVar f, double v) { Instance_SetPathField(inst, path_field(f), v); };
}
