// Script file __input_gamepad_set_type: a gamepad's controller type (from the type file by its
// vendor and product, or guessed from its description) and the family of that type. Its
// initialiser makes the fixed type -> family table. Runs with the gamepad as self.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {

Fn self_fn{"__input_gamepad_set_type"};
Var g_simple_type_lookup{"__input_simple_type_lookup"};

struct Family {
    const char* type;
    const char* family;
};
const Family k_families[] = {
    {"SteamController", "steam"},
    {"SteamControllerV2", "steam"},
    {"MobileTouch", "steam"},
    {"XBox360Controller", "xbox 360"},
    {"CommunityXBox360", "xbox 360"},
    {"CommunityLikeXBox", "xbox 360"},
    {"XBoxOneController", "xbox one"},
    {"CommunityXBoxOne", "xbox one"},
    {"PS3Controller", "psx"},
    {"CommunityPSX", "psx"},
    {"PS4Controller", "ps4"},
    {"CommunityPS4", "ps4"},
    {"PS5Controller", "ps5"},
    {"AppleController", "apple"},
    {"SwitchJoyConLeft", "switch joycon left"},
    {"SwitchJoyConRight", "switch joycon right"},
    {"SwitchHandheld", "switch"},
    {"SwitchJoyConPair", "switch"},
    {"SwitchProController", "switch"},
    {"SwitchInputOnlyController", "switch"},
    {"XInputSwitchController", "switch"},
    {"CommunityLikeSwitch", "switch"},
    {"Community8BitDo", "switch"},
    {"CommunitySaturn", "saturn"},
    {"CommunitySNES", "snes"},
    {"CommunityGameCube", "gamecube"},
    {"CommunityOuya", "ouya"},
    {"CommunityStadia", "stadia"},
    {"CommunityLuna", "luna"},
    {"UnknownNonSteamController", "unknown"},
    {"Unknown", "unknown"},
    {"unknown", "unknown"},
};

// The guesses from words of the description, the first rule with a word found winning.
struct Guess {
    std::vector<const char*> words;
    const char* type;
};
const Guess k_guesses[] = {
    {{"8bitdo"}, "Community8BitDo"},
    {{"snes"}, "CommunitySNES"},
    {{"saturn"}, "CommunitySaturn"},
    {{"stadia"}, "CommunityStadia"},
    {{"luna", "amazon game"}, "CommunityLuna"},
    {{"ps5", "dualsense"}, "PS5Controller"},
    {{"ps4", "dualshock 4", "sony interactive entertainment wireless controller"}, "CommunityPS4"},
    {{"playstation", "ps1", "ps2", "ps3", "dualshock"}, "CommunityPSX"},
    {{"for switch", "for nintendo switch", "switch controller", "lic pro controller"}, "CommunityLikeSwitch"},
    {{"gamecube"}, "CommunityGameCube"},
    {{"xbox elite", "xbox wireless", "xbox one"}, "CommunityXBoxOne"},
    {{"xbox 360", "xbox360"}, "CommunityXBox360"},
};

Value guess(const Value& description)
{
    const Value d = string_lower(description);
    for (const Guess& g : k_guesses)
        for (const char* word : g.words)
            if (string_count(word, d) > Value(0)) return g.type;
    return "Unknown";
}

} // namespace

KNL_SCRIPT(__input_gamepad_set_type)
{
    if (Value(f[m_xinput]).truthy()) {
        f[m_raw_type] = "XBox360Controller";
        f[m_guessed_type] = true;
    } else {
        const Value key = Value(f[m_vendor]) + Value(f[m_product]);
        const Value dictionary = global[g_raw_type_dictionary];
        if (variable_struct_exists(dictionary, key).truthy()) {
            f[m_raw_type] = variable_struct_get(dictionary, key);
            f[m_guessed_type] = false;
        } else {
            f[m_guessed_type] = true;
            input_trace("Warning! VID+PID ", "\"", key, "\"",
                        " not found in raw type database. Guessing controller type based on description ", "\"",
                        f[m_description], "\"");
            f[m_raw_type] = guess(f[m_description]);
        }
    }
    const Value lookup = global[g_simple_type_lookup];
    const Value raw_type = f[m_raw_type];
    if (variable_struct_exists(lookup, raw_type).truthy()) {
        f[m_simple_type] = variable_struct_get(lookup, raw_type);
    } else {
        f[m_simple_type] = "unknown";
        input_trace("Warning! Raw type ", "\"", raw_type, "\"", " not found in lookup table, setting simple type to ",
                    "\"", "unknown", "\"");
    }
    return f.ret(Value());
}

KNL_GLOBAL_SCRIPT(__input_gamepad_set_type)
{
    Value lookup = Struct({});
    for (const Family& row : k_families) variable_struct_set(lookup, row.type, row.family);
    global[g_simple_type_lookup] = lookup;
    Publish(f, self_fn);
}
