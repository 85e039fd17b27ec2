// Display names of event types and of the other-event and mouse subtypes, as the debug views
// show them.
#include "engine/object/event_types.h"

#include <cstdio>

const char* Event_TypeName(int32_t type)
{
    switch (EventType(type)) {
    case EventType::Create: return "Create Event";
    case EventType::Destroy: return "Destroy Event";
    case EventType::Draw: return "Draw Event";
    case EventType::PreCreate: return "PreCreate Event";
    default: return nullptr;
    }
}

const char* Event_OtherName(int32_t subtype)
{
    static const char* const k_first[] = {"Outside Room", "Intersect Boundary", "Game Start", "Game End",
                                          "Room Start", "Room End", "No More Lives", "Animation End",
                                          "End Of Path", "No More Health"};
    static const char* const k_user[] = {
        "User Defined 0",  "User Defined 1",  "User Defined 2",  "User Defined 3",
        "User Defined 4",  "User Defined 5",  "User Defined 6",  "User Defined 7",
        "User Defined 8",  "User Defined 9",  "User Defined 10", "User Defined 11",
        "User Defined 12", "User Defined 13", "User Defined 14", "User Defined 15"};
    static const char* const k_outside[] = {"Outside View 0", "Outside View 1", "Outside View 2",
                                            "Outside View 3", "Outside View 4", "Outside View 5",
                                            "Outside View 6", "Outside View 7"};
    static const char* const k_boundary[] = {"Boundary View 0", "Boundary View 1", "Boundary View 2",
                                             "Boundary View 3", "Boundary View 4", "Boundary View 5",
                                             "Boundary View 6", "Boundary View 7"};
    if (subtype >= 0 && subtype <= 9) return k_first[subtype];
    if (subtype >= 10 && subtype <= 25) return k_user[subtype - 10];
    if (subtype == 30) return "Close Button";
    if (subtype >= 40 && subtype <= 47) return k_outside[subtype - 40];
    if (subtype >= 50 && subtype <= 57) return k_boundary[subtype - 50];
    switch (subtype) {
    case 58: return "Animation Update";
    case 60: return "Image Loaded";
    case 61: return "Sound Loaded";
    case 62: return "HTTP";
    case 63: return "Dialog";
    case 67: return "Cloud";
    case 68: return "Networking";
    case 69: return "Steam";
    case 70: return "Social";
    case 71: return "Push";
    case 72: return "Save-Load";
    case 73: return "Audio Recording";
    case 74: return "Audio Playback";
    case 75: return "System Event";
    case 80: return "Audio Playback Ended";
    default: return nullptr;
    }
}

const char* Event_MouseName(int32_t subtype)
{
    static const char* const k_local[] = {"Left Button",     "Right Button",    "Middle Button",   "No Button",
                                          "Left Pressed",    "Right Pressed",   "Middle Pressed",  "Left Released",
                                          "Right Released",  "Middle Released", "Mouse Enter",     "Mouse Leave"};
    static const char* const k_global[] = {"Glob Left Button",    "Glob Right Button",    "Glob Middle Button",
                                           "Glob Left Pressed",   "Glob Right Pressed",   "Glob Middle Pressed",
                                           "Glob Left Released",  "Glob Right Released",  "Glob Middle Released"};
    if (subtype >= 0 && subtype <= 11) return k_local[subtype];
    if (subtype >= 50 && subtype <= 58) return k_global[subtype - 50];
    if (subtype == 60) return "Mouse Wheel Up";
    if (subtype == 61) return "Mouse Wheel Down";
    return nullptr;
}
