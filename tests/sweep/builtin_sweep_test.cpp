// The robustness sweep: inside a running game, every registered built-in is called by name
// with a struct as self and other, with no arguments, and with each wrong-typed argument of a
// table filling its registered count. Runtime errors are expected; a crash, a hang, a sanitizer
// report or a C++ exception other than a script error is a fault. New built-ins are swept as
// soon as they are registered: the sweep walks the registry, not a list of its own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/core/errors_display.h"
#include "engine/core/exception.h"
#include "engine/core/instance.h"
#include "engine/core/qj_object.h"
#include "engine/core/reference.h"
#include "engine/core/rvalue.h"
#include "engine/datafile/compiled_game_info.h"
#include "engine/draw/builtins_draw.h"
#include "engine/object/room_commands.h"
#include "engine/runner/entry.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/calls.h"
#include "tools/datapack/lib/chunk_writers.h"
#include "tools/datapack/lib/manifest.h"

namespace {

// A room with a background, a sprite on an assets layer and a few instances, so that the
// built-ins meet a live room, live instances and a sprite.
constexpr const char* k_manifest = R"({
  "game": {"name": "sweep", "speed": 60, "window_width": 64, "window_height": 48},
  "textures": {
    "pages": [{"width": 8, "height": 8, "encoding": "png", "colour": [0, 255, 0, 255]}],
    "entries": [[0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0]]
  },
  "sprites": [{"index": 0, "name": "sprBox", "frames": [0]}],
  "objects": [
    {"index": 0, "name": "oSweeper", "events": [{"event": "Step", "number": 0}]},
    {"index": 1, "name": "oBox", "sprite": "sprBox"}
  ],
  "rooms": [
    {"index": 0, "name": "rmSweep", "width": 64, "height": 48, "speed": 60,
     "instances": [{"object": "oSweeper", "x": 0, "y": 0, "layer": "Instances"},
                   {"object": "oBox", "x": 8, "y": 8, "layer": "Instances"},
                   {"object": "oBox", "x": 30, "y": 20, "layer": "Instances"}],
     "layers": [
       {"name": "Instances", "type": "instances", "depth": 100},
       {"name": "Assets", "type": "assets", "depth": 150, "sprites": [{"sprite": "sprBox", "x": 40, "y": 30}]},
       {"name": "Background", "type": "background", "depth": 200, "colour": 4294901760}
     ]}
  ]
})";

// Built-ins the sweep leaves out, each for a reason that is not robustness: they end or
// restart the game the sweep runs in, block the process, or reach outside this machine.
const std::map<std::string, const char*>& skipped()
{
    static const std::map<std::string, const char*> names = {
        {"game_end", "ends the game the sweep runs in"},
        {"game_restart", "restarts the game the sweep runs in"},
        {"game_change", "relaunches the program"},
        {"room_goto", "leaves the room (an unknown room ends the game)"},
        {"room_goto_next", "leaves the room"},
        {"room_goto_previous", "leaves the room"},
        {"room_restart", "restarts the room"},
        {"sleep", "blocks for as long as it is asked"},
        {"show_message", "a modal dialog"},
        {"show_question", "a modal dialog"},
        {"get_string", "a modal dialog"},
        {"get_integer", "a modal dialog"},
        {"show_error", "a modal dialog that may abort"},
        {"get_open_filename", "a modal dialog"},
        {"get_open_filename_ext", "a modal dialog"},
        {"get_save_filename", "a modal dialog"},
        {"get_save_filename_ext", "a modal dialog"},
        {"url_open", "opens a browser"},
        {"url_open_ext", "opens a browser"},
        {"url_open_full", "opens a browser"},
        {"debug_event", "\"CrashNow\" and friends are its purpose"},
    };
    return names;
}

// Names that reach the network are skipped by prefix.
bool reaches_network(const std::string& name)
{
    return name.rfind("http_", 0) == 0 || name.rfind("network_", 0) == 0;
}

struct Sweep {
    bool ran = false;
    int32_t swept = 0;        // built-ins called
    int64_t calls = 0;
    int64_t script_errors = 0;
    std::vector<std::string> faults;  // C++ exceptions that are not script errors
};
Sweep g_sweep;

// One call: the arguments are copies of one value (the registry's calls take no counts).
void call(int32_t index, CInstance* self, int argc, const RValue& value)
{
    std::vector<RValue> values(size_t(argc), value);
    std::vector<RValue*> pointers;
    for (RValue& v : values) pointers.push_back(&v);
    RValue result{};
    value_from_undefined(&result);
    ++g_sweep.calls;
    try {
        Builtin_Call(self, self, result, argc, index, pointers.data());
    } catch (const QJKNLException&) {
        ++g_sweep.script_errors;
    } catch (const std::exception& e) {
        g_sweep.faults.push_back(std::string(Builtin_Entry(index)->name) + ": " + e.what());
    }
    free_value(&result);
}

// Calls a built-in by name with plain numbers (the sweep's own set-up).
RValue call_named(const char* name, std::initializer_list<double> numbers, CInstance* self)
{
    std::vector<RValue> values;
    for (double d : numbers) {
        RValue v{};
        value_from_real(&v, d);
        values.push_back(v);
    }
    std::vector<RValue*> pointers;
    for (RValue& v : values) pointers.push_back(&v);
    RValue result{};
    Builtin_Call(self, self, result, int(values.size()), Builtin_IndexOf(name), pointers.data());
    return result;
}

void sweep(CInstance* sweeper, CInstance*)
{
    if (g_sweep.ran) return;
    g_sweep.ran = true;

    RValue self_struct{};
    RValue_NewStruct(&self_struct);
    AddToGlobalContainer(self_struct.obj);
    CInstance* self = reinterpret_cast<CInstance*>(self_struct.obj);

    // The wrong-typed arguments: undefined, a string, a huge number, -1, NaN, an array and a
    // dead reference (a surface made and freed).
    std::vector<RValue> wrong(7);
    value_from_undefined(&wrong[0]);
    RValue_InitString(&wrong[1], "sweep");
    value_from_real(&wrong[2], 1e300);
    value_from_real(&wrong[3], -1);
    value_from_real(&wrong[4], std::nan(""));
    const double items[] = {1, 2, 3};
    Array_CreateFromReals(&wrong[5], 3, items);
    RValue surface = call_named("surface_create", {8, 8}, sweeper);
    RValue freed = surface;
    std::vector<RValue*> arg = {&freed};
    RValue ignored{};
    Builtin_Call(sweeper, sweeper, ignored, 1, Builtin_IndexOf("surface_free"), arg.data());
    wrong[6] = surface;

    // Twice over the table: once with runtime errors thrown as script exceptions (as scripts
    // meet them), once with errors shown and returned from, so that every built-in also goes
    // on safely past its own error.
    const bool verbose = std::getenv("KILNARY_SWEEP_VERBOSE") != nullptr;
    const bool was_live = Error_ScriptExceptionsLive();
    for (bool live : {true, false}) {
        Error_SetScriptExceptionsLive(live);
        const int32_t count = Builtin_Count();
        for (int32_t index = 0; index < count; ++index) {
            const BuiltinFunction* entry = Builtin_Entry(index);
            const std::string name = entry->name;
            if (skipped().count(name) || reaches_network(name)) continue;
            if (verbose) std::fprintf(stderr, "sweep: %s\n", name.c_str());
            ++g_sweep.swept;
            const int argc = entry->argc > 0 ? entry->argc : entry->argc < 0 ? 3 : 1;
            RValue none{};
            value_from_undefined(&none);
            call(index, self, 0, none);
            for (const RValue& w : wrong) call(index, self, argc, w);
        }
    }
    Error_SetScriptExceptionsLive(was_live);

    free_value(&wrong[1]);
    free_value(&wrong[5]);
    GC_UnregisterObject(self_struct.obj);
    free_value(&self_struct);
    Game_RequestEnd();
}

KnlFunction ev(void (*fn)(CInstance*, CInstance*)) { return reinterpret_cast<KnlFunction>(fn); }

TEST(BuiltinSweep, EveryBuiltinSurvivesAStructSelfNoArgumentsAndWrongTypes)
{
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // Whatever the built-ins write lands in a scratch directory of the sweep's own.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kilnary_sweep_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    setenv("XDG_DATA_HOME", dir.c_str(), 1);
    App_Install();

    datapack::Manifest manifest;
    std::string error;
    ASSERT_TRUE(datapack::parse_manifest(k_manifest, manifest, &error)) << error;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(datapack::build_data_file(manifest, &bytes, &error)) << error;
    const std::string path = (dir / "sweep.win").string();
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    std::vector<std::string> names;
    std::vector<CompiledFunctionRow> rows;
    for (const datapack::ManifestFunction& fn : manifest.functions) names.push_back(fn.name);
    for (const std::string& name : names)
        rows.push_back({name.c_str(), name == "knl_Object_oSweeper_Step_0" ? ev(sweep) : nullptr});
    CompiledGameInfo_Init(rows.data(), int(rows.size()), nullptr, 0, nullptr);

    const int32_t status = Runner_RunPasses({"kilnary", "-noerrors", "-game", path});
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);

    EXPECT_EQ(status, 0);
    ASSERT_TRUE(g_sweep.ran);
    // Every registered built-in but the skipped ones was swept, twice (the table has thousands).
    EXPECT_GT(g_sweep.swept, 2 * 2000);
    EXPECT_EQ(g_sweep.calls, int64_t(g_sweep.swept) * 8);
    EXPECT_GT(g_sweep.script_errors, 0) << "wrong-typed calls raise runtime errors";
    for (const std::string& fault : g_sweep.faults) ADD_FAILURE() << fault;
}

}  // namespace
