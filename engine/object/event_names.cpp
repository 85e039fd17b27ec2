// The names error messages and the debug views give events, keys and event subtypes
// ("Alarm Event for alarm 3", "Key Press Event for <Enter> Key", "Other Event: User Defined 2").
// Formatted names live in one text area per function and last until its next call; constant
// names are returned as they are. Types and subtypes are unsigned: anything outside a table
// gives that table's fallback.
#include "engine/object/event_types.h"

#include <cstdio>

#include "engine/object/object_def.h"

namespace {

char g_event_text[512];
char g_key_text[64];
char g_joystick_text[32];

constexpr const char* k_unknown = "<unknown>";

}  // namespace

const char* OtherEventName_Get(uint32_t subtype)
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
    if (subtype <= 9) return k_first[subtype];
    if (subtype >= 10 && subtype <= 25) return k_user[subtype - 10];
    if (subtype == 30) return "Close Button";
    if (subtype >= 40 && subtype <= 47) return k_outside[subtype - 40];
    if (subtype >= 50 && subtype <= 57) return k_boundary[subtype - 50];
    if (subtype == 58) return "Animation Update";
    return k_unknown;
}

const char* AsyncEventName_Get(uint32_t subtype)
{
    switch (subtype) {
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
    default: return k_unknown;
    }
}

const char* MouseEventName_Get(uint32_t subtype)
{
    static const char* const k_local[] = {"Left Button",     "Right Button",    "Middle Button",   "No Button",
                                          "Left Pressed",    "Right Pressed",   "Middle Pressed",  "Left Released",
                                          "Right Released",  "Middle Released", "Mouse Enter",     "Mouse Leave"};
    static const char* const k_global[] = {"Glob Left Button",    "Glob Right Button",    "Glob Middle Button",
                                           "Glob Left Pressed",   "Glob Right Pressed",   "Glob Middle Pressed",
                                           "Glob Left Released",  "Glob Right Released",  "Glob Middle Released"};
    static const char* const k_directions[] = {"Left", "Right", "Up", "Down"};
    if (subtype <= 11) return k_local[subtype];
    if (subtype >= 50 && subtype <= 58) return k_global[subtype - 50];
    if (subtype == 60) return "Mouse Wheel Up";
    if (subtype == 61) return "Mouse Wheel Down";
    // The joysticks: directions from 16 and 31, buttons 1 to 8 from 21 and 36.
    for (uint32_t pad = 1; pad <= 2; ++pad) {
        const uint32_t first = pad == 1 ? 16 : 31;
        if (subtype >= first && subtype < first + 4) {
            std::snprintf(g_joystick_text, sizeof g_joystick_text, "Joystick %u %s", pad, k_directions[subtype - first]);
            return g_joystick_text;
        }
        if (subtype >= first + 5 && subtype < first + 13) {
            std::snprintf(g_joystick_text, sizeof g_joystick_text, "Joystick %u Button %u", pad, subtype - first - 4);
            return g_joystick_text;
        }
    }
    return k_unknown;
}

const char* KeyName_Get(uint32_t key)
{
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
    if ((key >= 48 && key <= 57) || (key >= 65 && key <= 90)) std::snprintf(g_key_text, sizeof g_key_text, "%c-key", char(key));
    else if (key >= 96 && key <= 105) std::snprintf(g_key_text, sizeof g_key_text, "Keypad-%d", int(key - 96));
    else if (key >= 112 && key <= 123) std::snprintf(g_key_text, sizeof g_key_text, "F%d", int(key - 111));
    else return k_unknown;
    return g_key_text;
}

const char* EventName_Get(uint32_t type, uint32_t subtype)
{
    char* text = g_event_text;
    const size_t size = sizeof g_event_text;
    const int sub = int(subtype);
    switch (type) {
    case 0: return "Create Event";
    case 1: return "Destroy Event";
    case 2: std::snprintf(text, size, "Alarm Event for alarm %d", sub); break;
    case 3: std::snprintf(text, size, " Step Event%d", sub); break;
    case 4: std::snprintf(text, size, " Step Event%s", Object_GetName(sub)); break;
    case 5: std::snprintf(text, size, "%s%s%s", "Keyboard Event for ", KeyName_Get(subtype), " Key"); break;
    case 6: std::snprintf(text, size, "%s%s", "Mouse Event for ", MouseEventName_Get(subtype)); break;
    case 7:
        if (subtype >= 60) std::snprintf(text, size, "Async Event: %s", AsyncEventName_Get(subtype));
        else std::snprintf(text, size, "%s%s", "Other Event: ", OtherEventName_Get(subtype));
        break;
    case 8: return "Draw Event";
    case 9: std::snprintf(text, size, "%s%s%s", "Key Press Event for ", KeyName_Get(subtype), " Key"); break;
    case 10: std::snprintf(text, size, "%s%s%s", "Key Release Event for ", KeyName_Get(subtype), " Key"); break;
    case 14: return "PreCreate Event";
    default: return "<Unknown Event>";
    }
    return text;
}
