// The numbering of events for the whole engine: event types, their subtypes and the 64-bit
// key an event map files an event under.
#pragma once

#include <cstdint>

#include "engine/script/knl/knl_constants.h"

enum class EventType : int32_t {
    Create = knl::ev_create,
    Destroy = knl::ev_destroy,
    Alarm = knl::ev_alarm,
    Step = knl::ev_step,
    Collision = knl::ev_collision,
    Keyboard = knl::ev_keyboard,
    Mouse = knl::ev_mouse,
    Other = knl::ev_other,
    Draw = knl::ev_draw,
    KeyPress = knl::ev_keypress,
    KeyRelease = knl::ev_keyrelease,
    Unused = 11,
    CleanUp = knl::ev_cleanup,
    Gesture = knl::ev_gesture,
    PreCreate = knl::ev_pre_create,
};
constexpr int32_t k_EventTypeCount = 15;
// The pseudo event type current while a timeline moment runs.
constexpr int32_t k_TimelineEventType = 100000;

enum class StepSubtype : int32_t { Normal = knl::ev_step_normal, Begin = knl::ev_step_begin, End = knl::ev_step_end };

enum class OtherEventSubtype : int32_t {
    OutsideRoom = knl::ev_outside,
    IntersectBoundary = knl::ev_boundary,
    GameStart = knl::ev_game_start,
    GameEnd = knl::ev_game_end,
    RoomStart = knl::ev_room_start,
    RoomEnd = knl::ev_room_end,
    NoMoreLives = knl::ev_no_more_lives,
    AnimationEnd = knl::ev_animation_end,
    EndOfPath = knl::ev_end_of_path,
    NoMoreHealth = knl::ev_no_more_health,
    UserDefined0 = knl::ev_user0,   // to 25
    CloseButton = knl::ev_close_button,
    OutsideView0 = knl::ev_outside_view0,   // to 47
    BoundaryView0 = knl::ev_boundary_view0,  // to 57
    AnimationUpdate = knl::ev_animation_update,
    BroadcastMessage = knl::ev_broadcast_message,
    RollbackStart = 77,
    RollbackEvent = 78,
    WallpaperConfig = 79,
    WallpaperSubscription = 81,
};

enum class AsyncEventSubtype : int32_t {
    ImageLoaded = knl::ev_web_image_load,
    SoundLoaded = knl::ev_web_sound_load,
    Http = knl::ev_web_async,
    Dialog = knl::ev_dialog_async,
    Async64 = 64,
    Async65 = 65,
    Cloud = knl::ev_web_cloud,
    Networking = knl::ev_web_networking,
    Steam = knl::ev_web_steam,
    Social = knl::ev_social,
    Push = knl::ev_push_notification,
    SaveLoad = knl::ev_async_save_load,
    AudioRecording = knl::ev_audio_recording,
    AudioPlayback = knl::ev_audio_playback,
    SystemEvent = knl::ev_system_event,
    AudioPlaybackEnded = knl::ev_audio_playback_ended,
};

enum class DrawSubtype : int32_t {
    Draw = knl::ev_draw_normal,
    DrawGui = knl::ev_gui,
    DrawBegin = knl::ev_draw_begin,
    DrawEnd = knl::ev_draw_end,
    DrawGuiBegin = knl::ev_gui_begin,
    DrawGuiEnd = knl::ev_gui_end,
    PreDraw = knl::ev_draw_pre,
    PostDraw = knl::ev_draw_post,
};

// Key subtypes of the keyboard, key-press and key-release events besides virtual-key codes.
constexpr int32_t k_KeyNone = knl::vk_nokey;
constexpr int32_t k_KeyAny = knl::vk_anykey;

// The map key of (type, subtype): the subtype sign-extended, the type in the high 32 bits.
constexpr uint64_t EventKey(int32_t type, int32_t subtype)
{
    return uint64_t(int64_t(subtype)) | (uint64_t(uint32_t(type)) << 32);
}
constexpr uint64_t EventKey(EventType type, int32_t subtype) { return EventKey(int32_t(type), subtype); }

// The name an error heading gives the running event ("Alarm Event for alarm 3", "Other Event:
// User Defined 2", "Key Press Event for <Enter> Key", "<Unknown Event>"); a formatted name lasts
// until the next call.
const char* EventName_Get(uint32_t type, uint32_t subtype);
// A key's name in those texts ("<Enter>", "A-key", "Keypad-1", "F1", "<unknown>"); a formatted
// name lasts until the next call.
const char* KeyName_Get(uint32_t key);
// The subtype names of mouse (joysticks included), other (below 60) and asynchronous (60 and
// up) events; "<unknown>" for a subtype without one.
const char* MouseEventName_Get(uint32_t subtype);
const char* OtherEventName_Get(uint32_t subtype);
const char* AsyncEventName_Get(uint32_t subtype);
