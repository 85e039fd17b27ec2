// Script file store_client: the store client the game talks to through its extension package.
// There is no store on this platform, so the client is local: achievements are kept in the save
// area ("store_achievements.json", one member per achievement set), a screenshot is requested
// only when a test sets the global `storeScreenshotRequested`, a store page opens in the desktop's
// browser, and every call that asks the store to do something is logged on the console as
// "store: NAME(ARGUMENTS)".
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {

Var storeAchievements{"storeAchievements"}, storeScreenshotRequested{"storeScreenshotRequested"};
Var v_steam_get_achievement{"steam_get_achievement"}, v_steam_set_achievement{"steam_set_achievement"};
Var v_steam_is_screenshot_requested{"steam_is_screenshot_requested"};
Var v_steam_send_screenshot{"steam_send_screenshot"}, v_steam_update{"steam_update"};
Var v_steam_shutdown{"steam_shutdown"}, v_steam_activate_overlay_browser{"steam_activate_overlay_browser"};

Fn steam_get_achievement{"steam_get_achievement"};
Fn steam_set_achievement{"steam_set_achievement"};
Fn steam_is_screenshot_requested{"steam_is_screenshot_requested"};
Fn steam_send_screenshot{"steam_send_screenshot"};
Fn steam_update{"steam_update"};
Fn steam_shutdown{"steam_shutdown"};
Fn steam_activate_overlay_browser{"steam_activate_overlay_browser"};

Fn variable_struct_exists{"variable_struct_exists"};
Fn variable_struct_set{"variable_struct_set"};
Fn is_struct{"is_struct"};
Fn file_exists{"file_exists"};
Fn buffer_load{"buffer_load"};
Fn buffer_read{"buffer_read"};
Fn buffer_delete{"buffer_delete"};
Fn buffer_create{"buffer_create"};
Fn buffer_write{"buffer_write"};
Fn buffer_save{"buffer_save"};
Fn string_byte_length{"string_byte_length"};
Fn json_parse{"json_parse"};
Fn json_stringify{"json_stringify"};
Fn show_debug_message{"show_debug_message"};
Fn url_open{"url_open"};
Fn string{"string"};

const char* const k_file = "store_achievements.json";

void log_call(const std::string& call) { show_debug_message("store: " + call); }

// The achievements set so far, read from the save area the first time they are asked for; a
// missing or unreadable file counts as none set.
Value achievements()
{
    if (GlobalExists(storeAchievements)) {
        Value held = global[storeAchievements];
        if (is_struct(held).truthy()) return held;
    }
    Value held = Struct({});
    if (file_exists(k_file).truthy()) {
        const Value buffer = buffer_load(k_file);
        if (buffer != -1) {
            const Value text = buffer_read(buffer, buffer_string);
            buffer_delete(buffer);
            try {
                const Value parsed = json_parse(text);
                if (is_struct(parsed).truthy()) held = parsed;
            } catch (const Thrown&) {
                show_debug_message(std::string("store: ") + k_file + " is not JSON; no achievement counts as set");
            }
        }
    }
    global[storeAchievements] = held;
    return held;
}

void write_achievements(const Value& held)
{
    const Value text = json_stringify(held);
    const Value buffer = buffer_create(string_byte_length(text) + Value(1), buffer_fixed, 1);
    buffer_write(buffer, buffer_string, text);
    buffer_save(buffer, k_file);
    buffer_delete(buffer);
}

} // namespace

// steam_get_achievement(id): whether the achievement has been set.
KNL_SCRIPT(steam_get_achievement)
{
    // The game asks after every achievement each frame: an id given as a string is looked up
    // as it is, which string() would give back unchanged.
    const Value& id = f.arg(0);
    return f.ret(variable_struct_exists(achievements(), id.is_string() ? id : string(id)));
}

// steam_set_achievement(id): sets it and keeps it in the save area.
KNL_SCRIPT(steam_set_achievement)
{
    const Value id = string(f.arg(0));
    log_call("steam_set_achievement(" + id.text() + ")");
    const Value held = achievements();
    if (variable_struct_exists(held, id).truthy()) return f.ret(true);
    variable_struct_set(held, id, true);
    write_achievements(held);
    return f.ret(true);
}

// steam_is_screenshot_requested(): true once for each request a test has made.
KNL_SCRIPT(steam_is_screenshot_requested)
{
    if (!GlobalExists(storeScreenshotRequested)) return f.ret(false);
    const bool requested = global[storeScreenshotRequested].get().truthy();
    global[storeScreenshotRequested] = false;
    return f.ret(requested);
}

// steam_send_screenshot(file, width, height): the screenshot is left in the save area.
KNL_SCRIPT(steam_send_screenshot)
{
    log_call("steam_send_screenshot(" + string(f.arg(0)).text() + ", " + string(f.arg(1)).text() + ", " +
             string(f.arg(2)).text() + ")");
    return f.ret(true);
}

// steam_update(): a local store has nothing to pump.
KNL_SCRIPT(steam_update) { return f.ret(); }

KNL_SCRIPT(steam_shutdown)
{
    log_call("steam_shutdown()");
    return f.ret();
}

// steam_activate_overlay_browser(address): there is no overlay to show the page in, so the page
// opens in the desktop's browser, as the store does where its overlay is off; the address is
// logged. The address may name one of the game's own files, which opens by its place on disk.
// A machine with no browser, or a file that is not there, leaves the game as it was and says so
// on the console: the player asked for a page, not for an error box.
KNL_SCRIPT(steam_activate_overlay_browser)
{
    const Value address = string(f.arg(0));
    show_debug_message(Value("steam_activate_overlay_browser(") + address + ")");
    const std::string text = address.text();
    const size_t colon = text.find(':');
    const bool own_file = colon == std::string::npos || colon == 1;
    if (own_file && !file_exists(address).truthy()) {
        log_call("the page " + text + " is not among the game's files; nothing was opened");
        return f.ret();
    }
    if (url_open(address) != 0) log_call("nothing on this machine could open " + text);
    return f.ret();
}

KNL_GLOBAL_SCRIPT(store_client)
{
    const Value self = f.self();
    global[v_steam_get_achievement] = Bind(steam_get_achievement.method(), self);
    global[v_steam_set_achievement] = Bind(steam_set_achievement.method(), self);
    global[v_steam_is_screenshot_requested] = Bind(steam_is_screenshot_requested.method(), self);
    global[v_steam_send_screenshot] = Bind(steam_send_screenshot.method(), self);
    global[v_steam_update] = Bind(steam_update.method(), self);
    global[v_steam_shutdown] = Bind(steam_shutdown.method(), self);
    global[v_steam_activate_overlay_browser] = Bind(steam_activate_overlay_browser.method(), self);
}
