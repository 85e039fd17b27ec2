// Every hook engine/app fills, listed once: the hook tables (each with the setter that
// replaces it whole, where it has one) and the single hooks that have a setter of their own.
// App_Install ends by putting a reporting stand-in into every hook still empty, and the hook
// census reads the same lists; it also checks that every setter the engine's headers declare
// under a hook's name is listed here, so a new one cannot be missed.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// Called with each hook field's name and whether it holds anything.
using HookVisit = std::function<void(std::string_view field, bool set)>;

struct AppHookTable {
    const char* name;      // the table's accessor: "RunnerHooks"
    const char* setter;    // the setter that replaces the table whole, or null
    bool window_lifetime;  // lives with the game window: filled when a window is made
    void (*walk)(const HookVisit& visit);
    // Puts a reporting stand-in into each empty hook that can take one.
    void (*guard)(const char* table);
};
const std::vector<AppHookTable>& App_HookTables();

struct AppSingleHook {
    const char* setter;
    bool (*filled)();
    // Installs a reporting stand-in through the setter; null where the hook is a setting or
    // an interface object, which no stand-in can be made for.
    void (*guard)(const char* setter);
};
const std::vector<AppSingleHook>& App_SingleHooks();

// Setters named like hooks that are not hooks the app fills, each with the reason.
struct AppNotAHook {
    const char* setter;
    const char* why;
};
const std::vector<AppNotAHook>& App_NotHooks();

// Fills every empty hook of the tables (those of the game window excepted) and every empty
// single hook that can take one with a stand-in that reports itself once on the debug console
// when reached (Hook_ReportEmpty), and notes their names.
void App_GuardEmptyHooks();
// The hooks App_GuardEmptyHooks filled: "Table.field" or the single hook's setter.
const std::set<std::string>& App_GuardedHooks();

