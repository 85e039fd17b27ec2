// The data structures in the running game: a datapack-built game whose object calls the ds
// built-ins by name from its compiled Step event, through App_Install and the real start-up.
// It checks the list text, map keys, the collision _list queries filling a ds_list, the
// resource counts of debug_event, handle_parse of live and dead structures, a list keeping a stored array (and the struct in it) alive
// through gc_collect until the list is cleared, and the shutdown sweep.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/core/gc.h"
#include "engine/core/weak_ref.h"
#include "engine/datafile/compiled_game_info.h"
#include "engine/core/reference.h"
#include "engine/io/ds.h"
#include "engine/object/room_commands.h"
#include "engine/runner/entry.h"
#include "engine/runner/room.h"
#include "engine/script/calls.h"
#include "tests/script/builtins_fixture.h"
#include "tools/datapack/lib/chunk_writers.h"
#include "tools/datapack/lib/manifest.h"

namespace {

using builtintest::Val;

constexpr const char* k_manifest = R"({
  "game": {"name": "dsgame", "speed": 60, "window_width": 64, "window_height": 48},
  "textures": {
    "pages": [{"width": 8, "height": 8, "encoding": "png", "colour": [0, 255, 0, 255]}],
    "entries": [[0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0]]
  },
  "sprites": [{"index": 0, "name": "sprBox", "frames": [0]}],
  "objects": [
    {"index": 0, "name": "oDs", "events": [{"event": "Step", "number": 0}]},
    {"index": 1, "name": "oTarget", "sprite": "sprBox"}
  ],
  "rooms": [
    {"index": 0, "name": "rmDs", "width": 64, "height": 48, "speed": 60,
     "instances": [{"object": "oDs", "x": 0, "y": 0, "layer": "Instances"},
                   {"object": "oTarget", "x": 40, "y": 30, "layer": "Instances"},
                   {"object": "oTarget", "x": 4, "y": 30, "layer": "Instances"}],
     "layers": [{"name": "Instances", "type": "instances", "depth": 0}]}
  ]
})";

// What the Step event saw.
struct DsRun {
    int frame = 0;
    std::string list_text;
    std::string empty_text;
    std::vector<double> map_answers;
    double hits_counted = -1, hits_in_list = -1;
    double list_count = -1;
    bool parsed_live = false, parsed_dead = true;
    bool alive_while_held = false;
    bool alive_after_clear = true;
    double kept_length = -1;
    std::vector<std::string> errors;
};
DsRun g_run;
Val g_keep, g_list, g_map;
CWeakRef* g_watch = nullptr;

Val call(CInstance* self, const char* name, std::vector<Val> args = {})
{
    int32_t index = Builtin_IndexOf(name);
    if (index < 0) {
        g_run.errors.push_back(std::string("missing ") + name);
        return Val();
    }
    std::vector<RValue*> pointers;
    for (Val& a : args) pointers.push_back(&a.v);
    Val result;
    Builtin_Call(self, self, result.v, int(pointers.size()), index, pointers.data());
    return result;
}

void ds_step(CInstance* self, CInstance*)
{
    ++g_run.frame;
    if (g_run.frame == 1) {
        Val abc = call(self, "ds_list_create");
        call(self, "ds_list_add", {abc, "abc"});
        g_run.list_text = call(self, "ds_list_write", {abc}).Text();
        g_run.empty_text = call(self, "ds_list_write", {call(self, "ds_list_create")}).Text();

        g_map = call(self, "ds_map_create");
        call(self, "ds_map_add", {g_map, 5, "five"});
        g_run.map_answers = {call(self, "ds_map_exists", {g_map, 5}).Num(),
                             call(self, "ds_map_exists", {g_map, "5"}).Num(),
                             call(self, "ds_map_add", {g_map, 5, "again"}).Num()};

        Val hits = call(self, "ds_list_create");
        g_run.hits_counted = call(self, "collision_rectangle_list",
                                  {0, 0, 63, 47, 1, Val::Bool(false), Val::Bool(false), hits, Val::Bool(false)})
                                 .Num();
        g_run.hits_in_list = call(self, "ds_list_size", {hits}).Num();

        // An array holding a struct, stored only in the list.
        RValue s;
        RValue_NewStruct(&s);
        g_watch = WeakRef_Create(s.obj);
        AddToGlobalContainer(g_watch);
        g_keep = call(self, "ds_list_create");
        call(self, "ds_list_add", {g_keep, Val::Array({Val::Of(s)})});

        // handle_parse knows live structures from the slots that are gone.
        Val parsed = call(self, "handle_parse", {("ref ds_list " + std::to_string(Ref_Index(g_keep.v.v64))).c_str()});
        g_run.parsed_live = parsed.v.Is(RValueKind::Ref) && parsed.v.v64 == g_keep.v.v64;
        g_run.parsed_dead = !call(self, "handle_parse", {"ref ds_map 40"}).IsUndefined();

        Val counts = call(self, "debug_event", {"ResourceCounts", Val::Bool(true)});
        if (RValue* n = counts.v.obj->FindMemberByName("listCount")) g_run.list_count = n->real;
    }
    if (g_run.frame < 40) call(self, "gc_collect");
    if (g_run.frame == 20) {
        g_run.alive_while_held = g_watch->m_target != nullptr;
        g_run.kept_length = call(self, "ds_list_find_value", {g_keep, 0}).Length();
        call(self, "ds_list_clear", {g_keep});
    }
    if (g_run.frame == 40) {
        g_run.alive_after_clear = g_watch->m_target != nullptr;
        GC_UnregisterObject(g_watch);
        Game_RequestEnd();
    }
}

KnlFunction ev(void (*f)(CInstance*, CInstance*)) { return reinterpret_cast<KnlFunction>(f); }

TEST(AppDataStructures, TheGameCallsTheDsBuiltinsByName)
{
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    App_Install();
    g_run = DsRun{};
    datapack::Manifest manifest;
    std::string error;
    ASSERT_TRUE(datapack::parse_manifest(k_manifest, manifest, &error)) << error;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(datapack::build_data_file(manifest, &bytes, &error)) << error;
    std::string path =
        (std::filesystem::temp_directory_path() / ("kilnary_ds_" + std::to_string(::getpid()) + ".win")).string();
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    std::vector<std::string> names;
    std::vector<CompiledFunctionRow> rows;
    for (const datapack::ManifestFunction& fn : manifest.functions) names.push_back(fn.name);
    for (const std::string& name : names)
        rows.push_back({name.c_str(), name == "knl_Object_oDs_Step_0" ? ev(ds_step) : nullptr});
    CompiledFunctionRow* table = rows.data();
    CompiledGameInfo_Init(table, int(rows.size()), nullptr, 0, nullptr);

    int32_t code = Runner_RunPasses({"kilnary", "-noerrors", "-game", path});
    std::filesystem::remove(path);
    ASSERT_EQ(code, 0);
    ASSERT_EQ(g_run.frame, 40);
    EXPECT_TRUE(g_run.errors.empty()) << g_run.errors.front();
    EXPECT_EQ(g_run.list_text, "2F010000010000000100000003000000616263");
    EXPECT_EQ(g_run.empty_text, "2F01000000000000");
    EXPECT_EQ(g_run.map_answers, (std::vector<double>{1, 0, 0}));
    EXPECT_EQ(g_run.hits_counted, 2);
    EXPECT_EQ(g_run.hits_in_list, 2);
    EXPECT_EQ(g_run.list_count, 4) << "the lists made so far";
    EXPECT_TRUE(g_run.parsed_live);
    EXPECT_FALSE(g_run.parsed_dead);
    EXPECT_TRUE(g_run.alive_while_held);
    EXPECT_EQ(g_run.kept_length, 1);
    EXPECT_FALSE(g_run.alive_after_clear);
    // The shutdown sweep destroyed every structure.
    int32_t max_index = 0, count = 0;
    EXPECT_EQ(DsList_Count(&max_index, &count), 0);
    EXPECT_EQ(DsMap_Count(&max_index, &count), 0);
    g_keep = g_list = g_map = Val();
}

}  // namespace
