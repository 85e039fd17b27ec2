// The gamepad group's built-ins and its registrar, which also loads the mapping database:
// the system's own mappings, "gamecontrollerdb.txt", then SDL_GAMECONTROLLERCONFIG.
#include "engine/input/builtins_gamepad.h"

#include <cstdlib>
#include <string>
#include <utility>

#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/core/rvalue.h"
#include "engine/input/gamepad.h"
#include "engine/input/gamepad_devices.h"
#include "engine/input/gamepad_mapping.h"
#include "engine/script/builtin_rows.h"
#include "engine/script/padded_args.h"
#include "platform/gamepad/gamepad.h"

namespace {

void set_real(RValue& r, double v) { value_from_real(&r, v); }
void set_text(RValue& r, const std::string& text) { RValue_InitString(&r, text.c_str()); }

Gamepad* pad_arg(const PaddedArgs& a) { return Gamepads_At(a.i(0)); }

void F_IsSupported(RValue& r, CInstance*, CInstance*, int, RValue*) { set_real(r, XInput_IsLoaded() ? 1 : 0); }
void F_DeviceCount(RValue& r, CInstance*, CInstance*, int, RValue*) { set_real(r, Gamepads_Count()); }

void F_IsConnected(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 1);
    Gamepad* p = pad_arg(a);
    set_real(r, p != nullptr && p->Connected() ? 1 : 0);
}

void F_GetDescription(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 1);
    Gamepad* p = pad_arg(a);
    set_text(r, p != nullptr ? p->Description() : "");
}

void F_GetThreshold(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 1);
    Gamepad* p = pad_arg(a);
    set_real(r, p != nullptr ? p->threshold : 0);
}

void F_SetThreshold(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 2);
    const float v = a.f(1);
    if (!(v >= 0.0f && v <= 1.0f)) {
        RaiseError("Button threshold is outside the accepted range");
        return;
    }
    if (Gamepad* p = pad_arg(a)) p->threshold = v;
}

void F_GetDeadzone(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 1);
    Gamepad* p = pad_arg(a);
    set_real(r, p != nullptr ? p->deadzone : 0);
}

void F_SetDeadzone(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 2);
    const float v = a.f(1);
    if (!(v >= 0.0f && v <= 1.0f)) {
        RaiseError("Axis dead zone is outside the accepted range");
        return;
    }
    if (Gamepad* p = pad_arg(a)) p->deadzone = v;
}

void F_ButtonCount(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 1);
    Gamepad* p = pad_arg(a);
    set_real(r, p != nullptr ? p->GetButtonCount() : 0);
}

void F_AxisCount(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 1);
    Gamepad* p = pad_arg(a);
    set_real(r, p != nullptr ? p->GetAxisCount() : 0);
}

void F_HatCount(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 1);
    Gamepad* p = pad_arg(a);
    set_real(r, p != nullptr ? p->GetHatCount() : 0);
}

// The four button queries: the script's constant mapped for the pad's slot.
template <bool (Gamepad::*Query)(int32_t) const>
void F_ButtonQuery(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Gamepad_WarnNoXInput();
    PaddedArgs a(argc, args, 2);
    Gamepad* p = pad_arg(a);
    set_real(r, p != nullptr && (p->*Query)(Gamepad_MapButtonIndex(a.i(0), a.i(1))) ? 1 : 0);
}

void F_ButtonValue(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Gamepad_WarnNoXInput();
    PaddedArgs a(argc, args, 2);
    Gamepad* p = pad_arg(a);
    set_real(r, p != nullptr ? p->ButtonValue(Gamepad_MapButtonIndex(a.i(0), a.i(1))) : 0);
}

void F_AxisValue(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Gamepad_WarnNoXInput();
    PaddedArgs a(argc, args, 2);
    Gamepad* p = pad_arg(a);
    set_real(r, p != nullptr ? p->AxisValue(Gamepad_MapAxisIndex(a.i(0), a.i(1))) : 0);
}

void F_HatValue(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Gamepad_WarnNoXInput();
    PaddedArgs a(argc, args, 2);
    Gamepad* p = pad_arg(a);
    set_real(r, p != nullptr ? p->GetHat(a.i(1)) : 0);
}

void F_RemoveMapping(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 1);
    if (Gamepad* p = pad_arg(a)) p->ClearMapping();
}

void F_TestMapping(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 2);
    const std::string text = a.s(1);
    if (Gamepad* p = pad_arg(a)) p->SetMappingFromString(text.c_str());
}

void F_GetMapping(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 1);
    Gamepad* p = pad_arg(a);
    if (p == nullptr) return set_text(r, "device index out of range");
    bool has = false;
    const std::string text = p->GetMappingString(&has);
    set_text(r, has ? text : "no mapping");
}

void F_GetGuid(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 1);
    Gamepad* p = pad_arg(a);
    if (p == nullptr) return set_text(r, "device index out of range");
    set_text(r, p->GUID().empty() ? "none" : p->GUID());
}

void F_SetVibration(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Gamepad_WarnNoXInput();
    PaddedArgs a(argc, args, 3);
    if (Gamepad* p = pad_arg(a)) p->SetVibration(a.f(1), a.f(2));
}

// The device layer detects devices itself, once per frame and on device changes.
void F_Enumerate(RValue&, CInstance*, CInstance*, int, RValue*) {}

// A mapping from a script joins the database (newest first), so the next device with its
// GUID takes it.
void F_AddMappingFromString(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 1);
    const std::string text = a.s(0);
    set_real(r, GamepadMappingDB_AddText(text.c_str(), text.size()));
}

void F_AddMappingFromFile(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 1);
    const std::string name = a.s(0);
    set_real(r, GamepadMappingDB_AddFile(name.c_str()));
}

void F_GetHardwareMappings(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    std::string out;
    for (const GamepadMapping* m = GamepadMappingDB_First(); m != nullptr; m = m->next)
        out += GamepadMapping_ToString(*m) + "\n";
    set_text(r, out);
}

// The pads have no light to colour.
void F_SetColour(RValue&, CInstance*, CInstance*, int, RValue*) { Gamepad_WarnNoXInput(); }

void F_SetOption(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Gamepad_WarnNoXInput();
    PaddedArgs a(argc, args, 3);
    const std::string name = a.s(1);
    Gamepad* p = pad_arg(a);
    const bool set = p != nullptr && p->SetOption(name.c_str(), &a.get()[2]);
    if (!set) DebugConsole().Output("Failed to set option '%s' for gamepad %d.\n", name.c_str(), a.i(0));
    set_real(r, set ? 1 : 0);
}

void F_GetOption(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    Gamepad_WarnNoXInput();
    PaddedArgs a(argc, args, 2);
    const std::string name = a.s(1);
    Gamepad* p = pad_arg(a);
    RValue value;
    if (p == nullptr || !p->FindOption(name.c_str(), &value)) {
        DebugConsole().Output("Could not get option '%s' for gamepad %d.\n", name.c_str(), a.i(0));
        return;
    }
    r = value;
}

constexpr BuiltinSupply k_supplies[] = {
    {"gamepad_is_supported", F_IsSupported},
    {"gamepad_get_device_count", F_DeviceCount},
    {"gamepad_is_connected", F_IsConnected},
    {"gamepad_get_description", F_GetDescription},
    {"gamepad_get_button_threshold", F_GetThreshold},
    {"gamepad_set_button_threshold", F_SetThreshold},
    {"gamepad_get_axis_deadzone", F_GetDeadzone},
    {"gamepad_set_axis_deadzone", F_SetDeadzone},
    {"gamepad_button_count", F_ButtonCount},
    {"gamepad_button_check", F_ButtonQuery<&Gamepad::ButtonCheck>},
    {"gamepad_button_check_pressed", F_ButtonQuery<&Gamepad::ButtonPressed>},
    {"gamepad_button_check_released", F_ButtonQuery<&Gamepad::ButtonReleased>},
    {"gamepad_button_value", F_ButtonValue},
    {"gamepad_axis_count", F_AxisCount},
    {"gamepad_axis_value", F_AxisValue},
    {"gamepad_hat_value", F_HatValue},
    {"gamepad_hat_count", F_HatCount},
    {"gamepad_remove_mapping", F_RemoveMapping},
    {"gamepad_test_mapping", F_TestMapping},
    {"gamepad_get_mapping", F_GetMapping},
    {"gamepad_get_guid", F_GetGuid},
    {"gamepad_set_vibration", F_SetVibration},
    {"gamepad_enumerate", F_Enumerate},
    {"gamepad_add_hardware_mapping_from_string", F_AddMappingFromString},
    {"gamepad_add_hardware_mapping_from_file", F_AddMappingFromFile},
    {"gamepad_get_hardware_mappings", F_GetHardwareMappings},
    {"gamepad_set_color", F_SetColour},
    {"gamepad_set_colour", F_SetColour},
    {"gamepad_set_option", F_SetOption},
    {"gamepad_get_option", F_GetOption},
};

// A system mapping's GUID in the database's form: bus, vendor and product kept.
std::string database_guid_text(const std::string& guid)
{
    if (guid.size() != 32) return guid;
    platform::gamepad::DeviceInfo d;
    for (size_t i = 0; i < 16; ++i) {
        char* end = nullptr;
        const std::string byte = guid.substr(i * 2, 2);
        const long v = std::strtol(byte.c_str(), &end, 16);
        if (end != byte.c_str() + 2) return guid;
        d.guid[i] = uint8_t(v);
    }
    d.vendor = uint16_t(d.guid[4] | (d.guid[5] << 8));
    d.product = uint16_t(d.guid[8] | (d.guid[9] << 8));
    return Gamepad_GuidText(platform::gamepad::DatabaseGuid(d));
}

} // namespace

void Gamepad_SupplyBuiltins() { Builtin_SupplyAll(k_supplies); }

namespace {

// The system's mappings are this machine's, whatever platform they name.
void adjust_system_mapping(GamepadMapping* m)
{
    m->platform = 0;
    m->guid = database_guid_text(m->guid);
}

std::vector<std::string> system_mappings()
{
    platform::gamepad::IGamepadSystem* system = Gamepad_Hooks().system ? Gamepad_Hooks().system() : nullptr;
    return system != nullptr ? system->BuiltinMappings() : std::vector<std::string>();
}

}  // namespace

void GamepadMappingDB_AddSystemMappings(std::vector<std::string> mappings)
{
    GamepadMappingDB_Queue(std::move(mappings), adjust_system_mapping);
}

void Gamepad_RegisterBuiltins()
{
    // The database is built afresh for each registration of the built-ins; no pad keeps an
    // entry of the old one.
    for (int32_t i = 0; i < Gamepads_Count(); ++i) {
        Gamepad* p = Gamepads_At(i);
        if (p != nullptr && p->Mapping() != nullptr && p->Mapping()->in_database) p->ClearMapping();
    }
    GamepadMappingDB_Clear();
    // The system's mappings are asked for at the database's first read: the desktop's system
    // opens only after SDL's video has started, which start-up does not wait for here.
    GamepadMappingDB_QueueFetched(system_mappings, adjust_system_mapping);
    GamepadMappingDB_AddFile("gamecontrollerdb.txt");
    if (const char* config = std::getenv("SDL_GAMECONTROLLERCONFIG"))
        GamepadMappingDB_AddText(config, std::string(config).size());
}
