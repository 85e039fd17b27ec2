// Display names of event types and of the other-event and mouse subtypes, as the debug views
// show them.
#include "engine/object/event_types.h"

#include <cstdio>

#include "engine/object/object_def.h"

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

const char* Event_KeyName(int32_t key)
{
    static char text[16];
    switch (key) {
    case 0: return "<no key>";
    case 1: return "<any key>";
    case 8: return "<Backspace>";
    case 9: return "<Tab>";
    case 13: return "<Enter>";
    case 16: return "<Shift>";
    case 17: return "<Ctrl>";
    case 18: return "<Alt>";
    case 27: return "<Escape>";
    case 32: return "<Space>";
    case 33: return "<Page Up>";
    case 34: return "<Page Down>";
    case 35: return "<End>";
    case 36: return "<Home>";
    case 37: return "<Left>";
    case 38: return "<Up>";
    case 39: return "<Right>";
    case 40: return "<Down>";
    case 45: return "<Insert>";
    case 46: return "<Delete>";
    case 106: return "Keypad *";
    case 107: return "Keypad +";
    case 109: return "Keypad -";
    case 110: return "Keypad .";
    case 111: return "Keypad /";
    default: break;
    }
    if ((key >= 48 && key <= 57) || (key >= 65 && key <= 90)) std::snprintf(text, sizeof text, "%c-key", char(key));
    else if (key >= 96 && key <= 105) std::snprintf(text, sizeof text, "Keypad-%d", key - 96);
    else if (key >= 112 && key <= 123) std::snprintf(text, sizeof text, "F%d", key - 111);
    else return "<unknown>";
    return text;
}

// The joystick rows of the mouse subtypes: directions at 16 and 31, buttons at 21 and 36.
static const char* joystick_name(int32_t subtype)
{
    static char text[32];
    static const char* const k_directions[] = {"Left", "Right", "Up", "Down"};
    for (int pad = 1; pad <= 2; ++pad) {
        const int32_t first = pad == 1 ? 16 : 31;
        if (subtype >= first && subtype < first + 4) {
            std::snprintf(text, sizeof text, "Joystick %d %s", pad, k_directions[subtype - first]);
            return text;
        }
        if (subtype >= first + 5 && subtype < first + 13) {
            std::snprintf(text, sizeof text, "Joystick %d Button %d", pad, subtype - first - 4);
            return text;
        }
    }
    return nullptr;
}

const char* EventName_Get(int32_t type, int32_t subtype)
{
    static char text[512];
    auto or_unknown = [](const char* name) { return name != nullptr ? name : "<unknown>"; };
    switch (EventType(type)) {
    case EventType::Create: return "Create Event";
    case EventType::Destroy: return "Destroy Event";
    case EventType::Alarm: std::snprintf(text, sizeof text, "Alarm Event for alarm %d", subtype); break;
    case EventType::Step: std::snprintf(text, sizeof text, " Step Event%d", subtype); break;
    case EventType::Collision: std::snprintf(text, sizeof text, " Step Event%s", Object_GetName(subtype)); break;
    case EventType::Keyboard: std::snprintf(text, sizeof text, "Keyboard Event for %s Key", Event_KeyName(subtype)); break;
    case EventType::Mouse: {
        const char* name = Event_MouseName(subtype);
        std::snprintf(text, sizeof text, "Mouse Event for %s", or_unknown(name ? name : joystick_name(subtype)));
        break;
    }
    case EventType::Other:
        if (subtype >= 60) std::snprintf(text, sizeof text, "Async Event: %s", or_unknown(Event_OtherName(subtype)));
        else std::snprintf(text, sizeof text, "Other Event: %s", or_unknown(Event_OtherName(subtype)));
        break;
    case EventType::Draw: return "Draw Event";
    case EventType::KeyPress: std::snprintf(text, sizeof text, "Key Press Event for %s Key", Event_KeyName(subtype)); break;
    case EventType::KeyRelease:
        std::snprintf(text, sizeof text, "Key Release Event for %s Key", Event_KeyName(subtype));
        break;
    case EventType::PreCreate: return "PreCreate Event";
    default: return "<Unknown Event>";
    }
    return text;
}
