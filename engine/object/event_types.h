// The numbering of events for the whole engine: event types, their subtypes and the 64-bit
// key an event map files an event under.
#pragma once

#include <cstdint>

enum class EventType : int32_t {
    Create = 0,
    Destroy = 1,
    Alarm = 2,
    Step = 3,
    Collision = 4,
    Keyboard = 5,
    Mouse = 6,
    Other = 7,
    Draw = 8,
    KeyPress = 9,
    KeyRelease = 10,
    Unused = 11,
    CleanUp = 12,
    Gesture = 13,
    PreCreate = 14,
};
constexpr int32_t k_EventTypeCount = 15;
// The pseudo event type current while a timeline moment runs.
constexpr int32_t k_TimelineEventType = 100000;

enum class StepSubtype : int32_t { Normal = 0, Begin = 1, End = 2 };

enum class OtherEventSubtype : int32_t {
    OutsideRoom = 0,
    IntersectBoundary = 1,
    GameStart = 2,
    GameEnd = 3,
    RoomStart = 4,
    RoomEnd = 5,
    NoMoreLives = 6,
    AnimationEnd = 7,
    EndOfPath = 8,
    NoMoreHealth = 9,
    UserDefined0 = 10,   // to 25
    CloseButton = 30,
    OutsideView0 = 40,   // to 47
    BoundaryView0 = 50,  // to 57
    AnimationUpdate = 58,
    BroadcastMessage = 76,
    RollbackStart = 77,
    RollbackEvent = 78,
    WallpaperConfig = 79,
    WallpaperSubscription = 81,
};

enum class AsyncEventSubtype : int32_t {
    ImageLoaded = 60,
    SoundLoaded = 61,
    Http = 62,
    Dialog = 63,
    Async64 = 64,
    Async65 = 65,
    Cloud = 67,
    Networking = 68,
    Steam = 69,
    Social = 70,
    Push = 71,
    SaveLoad = 72,
    AudioRecording = 73,
    AudioPlayback = 74,
    SystemEvent = 75,
    AudioPlaybackEnded = 80,
};

enum class DrawSubtype : int32_t {
    Draw = 0,
    DrawGui = 64,
    DrawBegin = 72,
    DrawEnd = 73,
    DrawGuiBegin = 74,
    DrawGuiEnd = 75,
    PreDraw = 76,
    PostDraw = 77,
};

// Key subtypes of the keyboard, key-press and key-release events besides virtual-key codes.
constexpr int32_t k_KeyNone = 0;
constexpr int32_t k_KeyAny = 1;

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
