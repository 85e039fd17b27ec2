// The hook census: every hook the engine's areas meet through is filled by App_Install.
//
// Areas reach each other through hook tables (structs of function pointers) and single hooks
// (a setter and a getter) that engine/app fills, listed once in engine/app/hook_registry. A
// Part whose hooks nobody installs passes its own tests with stand-ins and does nothing in the
// real program, so App_Install ends by putting a stand-in that reports itself on the debug
// console into every hook still empty. This test installs the app as kilnary does, walks every
// field of every table (field_walk finds new fields by itself) and every single hook, and fails
// on a hook that App_Install left to the stand-ins and k_pending does not list; it also fails on
// a k_pending row whose hook is filled, or that names no hook, so the table only ever shrinks.
// And it reads the engine's headers for every setter named like a hook (*_Set*Hook*,
// *_Set*Source, *_Set*Sink), so a new one cannot be missed by the registry.
//
// When you add a hook: install it in engine/app in the same change. When the area that fills
// it is not built yet, add one row to k_pending naming that area and its issue. When you add a
// hook table or a single hook, add it to the registry's lists. When you build an area, delete
// its rows here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app/app.h"
#include "engine/app/hook_registry.h"
#include "engine/app/hook_stand_ins.h"
#include "engine/core/console.h"
#include "engine/core/hook_guard.h"
#include "engine/object/room_commands.h"
#include "engine/runner/runner_hooks.h"
#include "engine/script/builtins_misc.h"
#include "tests/app/app_fixture.h"
#include "tests/support/source_tree.h"

namespace {

// Hooks that stay empty until the area named fills them. Only ever remove rows.
struct Pending {
    const char* hook;  // "Table.field" or the single hook's setter
    const char* area;  // who fills it
};
// Every hook is filled now; a new pending row goes here.
const std::vector<Pending> k_pending = {
};

// Every hook with whether it is filled, "Table.field" or the setter's name, as the app
// installs them. Taken before the first test of the process runs (App_Install runs once per
// process, and later tests put stand-ins of their own into the tables), when a census test is
// among the tests to run.
std::map<std::string, bool>& census_hooks()
{
    static std::map<std::string, bool> hooks;
    return hooks;
}

// A hook counts as filled when it holds something that is not the guard's stand-in.
void walk(bool window_lifetime)
{
    for (const AppHookTable& t : App_HookTables()) {
        if (t.window_lifetime != window_lifetime) continue;
        t.walk([&](std::string_view field, bool set) {
            const std::string name = std::string(t.name) + "." + std::string(field);
            census_hooks()[name] = set && App_GuardedHooks().count(name) == 0;
        });
    }
}

class TakeCensus : public ::testing::Environment {
public:
    void SetUp() override
    {
        const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
        bool wanted = false;
        for (int i = 0; i < unit.total_test_suite_count(); ++i) {
            const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
            wanted = wanted || (std::string_view(suite.name()) == "HookCensusTest" && suite.should_run());
        }
        if (!wanted) return;
        // Installed as every app test installs it; no display: the app's window hook makes a
        // headless window.
        app_test::InstallHeadless();
        walk(false);
        // The texture-load manager is made by the start-up, which installs the page loader.
        if (RunnerHooks().texture_load_manager_create) RunnerHooks().texture_load_manager_create();
        for (const AppSingleHook& h : App_SingleHooks())
            census_hooks()[h.setter] = h.filled() && App_GuardedHooks().count(h.setter) == 0;
        ASSERT_TRUE(RunnerHooks().window_create(320, 240));
        walk(true);
        RunnerHooks().window_destroy();
    }
};
[[maybe_unused]] ::testing::Environment* const g_take_census = ::testing::AddGlobalTestEnvironment(new TakeCensus);

class HookCensusTest : public ::testing::Test {
protected:
    static const std::map<std::string, bool>& census() { return census_hooks(); }
    void SetUp() override { ASSERT_FALSE(census().empty()) << "the census was not taken"; }
};

TEST_F(HookCensusTest, EveryHookIsInstalledOrPending)
{
    std::set<std::string> pending;
    for (const Pending& p : k_pending) pending.insert(p.hook);
    std::string empty;
    for (const auto& [name, set] : census())
        if (!set && pending.count(name) == 0) empty += "  " + name + "\n";
    EXPECT_TRUE(empty.empty()) << "Hooks nobody installs (install them in engine/app, or add a pending row "
                                  "naming the area that will):\n"
                               << empty;
}

TEST_F(HookCensusTest, PendingRowsNameEmptyHooksOnly)
{
    const std::map<std::string, bool>& hooks = census();
    std::set<std::string> seen;
    for (const Pending& p : k_pending) {
        SCOPED_TRACE(p.hook);
        EXPECT_TRUE(seen.insert(p.hook).second) << "listed twice";
        auto it = hooks.find(p.hook);
        ASSERT_NE(it, hooks.end()) << "no such hook: drop the row";
        EXPECT_FALSE(it->second) << "installed now: drop the row (" << p.area << ")";
    }
}

// Every setter the engine's headers declare under a hook's name is in the registry: a single
// hook, a table's setter, or a setter that is no hook the app fills (with its reason).
TEST_F(HookCensusTest, EveryHookSetterTheEngineDeclaresIsListed)
{
    const std::string root = kilnary_test::SourceDir();
    std::set<std::string> listed;
    for (const AppSingleHook& h : App_SingleHooks()) listed.insert(h.setter);
    for (const AppHookTable& t : App_HookTables())
        if (t.setter != nullptr) listed.insert(t.setter);
    for (const AppNotAHook& n : App_NotHooks()) listed.insert(n.setter);
    const std::regex setter(R"(\b([A-Z][A-Za-z0-9]*_Set[A-Za-z0-9]*(Hook[A-Za-z0-9]*|Source|Sink))\s*\()");
    std::set<std::string> declared;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root + "/engine")) {
        if (entry.path().extension() != ".h") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string body = text.str();
        for (std::sregex_iterator it(body.begin(), body.end(), setter), end; it != end; ++it) declared.insert((*it)[1]);
    }
    // The ones the registry was missing before it was read from the code.
    for (const char* name : {"Exception_SetExitHook", "Window_SetInputSink", "Graphics_SetErrorBoxHook",
                             "Sequence_SetMeasuredFpsSource"})
        EXPECT_EQ(declared.count(name), 1u) << name;
    std::string missing;
    for (const std::string& name : declared)
        if (listed.count(name) == 0) missing += "  " + name + "\n";
    EXPECT_TRUE(missing.empty()) << "Setters of hooks the registry (engine/app/hook_registry.cpp) does not list:\n"
                                 << missing;
    EXPECT_EQ(listed.count("Ds_SetRuntimeChecks"), 1u);
}

// The walker itself: field names, hook kinds and emptiness as the census reads them.
struct Sample {
    void (*first)() = nullptr;
    int setting = 3;
    std::function<void(int)> second;
    bool (*third)(int) = nullptr;
};

TEST(FieldWalkTest, NamesEveryHookFieldInOrderAndSeesWhichAreSet)
{
    Sample s;
    s.second = [](int) {};
    std::vector<std::pair<std::string, bool>> seen;
    field_walk::for_each_hook(s, [&](std::string_view name, bool set) { seen.emplace_back(std::string(name), set); });
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{{"first", false}, {"second", true}, {"third", false}}));
    EXPECT_EQ(field_walk::field_count<Sample>(), 4u);
}

// The guard's stand-ins: each empty hook of a table gets one of its own type that answers
// nothing (false, 0, an empty text) and says once on the debug console that it was reached;
// a filled hook keeps what it holds.
struct Reached {
    int (*count)(int) = nullptr;
    std::function<std::string(const char*)> text;
    void (*filled)() = nullptr;
    bool (*ready)() = nullptr;
};

void filled_hook() {}

TEST(HookGuardTest, AnEmptyHookThatIsReachedSaysSoOnce)
{
    Reached table;
    table.filled = filled_hook;
    std::vector<std::string> stood_in;
    hook_stand_ins::fill_table(table, "ReachedSample", [&](const std::string& name) { stood_in.push_back(name); });
    EXPECT_EQ(stood_in, (std::vector<std::string>{"ReachedSample.count", "ReachedSample.text", "ReachedSample.ready"}));
    EXPECT_EQ(table.filled, &filled_hook);
    ASSERT_TRUE(table.count && table.text && table.ready);

    std::string captured;
    DebugConsole().SetCapture(&captured);
    EXPECT_EQ(table.count(7), 0);
    EXPECT_EQ(table.count(8), 0);
    EXPECT_EQ(table.text("x"), "");
    EXPECT_FALSE(table.ready());
    DebugConsole().SetCapture(nullptr);
    const std::string line = "Hook ReachedSample.count was reached but nobody installed it; what it does was skipped\n";
    EXPECT_NE(captured.find(line), std::string::npos) << captured;
    EXPECT_EQ(captured.find(line), captured.rfind(line)) << "reported twice:\n" << captured;
    EXPECT_NE(captured.find("Hook ReachedSample.text was reached"), std::string::npos) << captured;
    EXPECT_TRUE(Hook_WasReported("ReachedSample.ready"));
    EXPECT_FALSE(Hook_WasReported("ReachedSample.filled"));
}

// The same guard in the installed app: a hook of the real tables that is empty when the guard
// runs (as App_Install ends with it) gets a stand-in, and a game whose built-in reaches it
// says so once on the debug console however often it is called, and runs on.
using HookGuardAppTest = app_test::ProbeTest;

TEST_F(HookGuardAppTest, AnEmptyHookThatARunningGameReachesSaysSoOnce)
{
    auto* const installed = Misc_Hooks().game_speed_set;
    ASSERT_NE(installed, nullptr);
    Misc_Hooks().game_speed_set = nullptr;
    App_GuardEmptyHooks();
    EXPECT_EQ(App_GuardedHooks().count("Misc_Hooks.game_speed_set"), 1u);
    app_test::FixtureGame game;
    Build(game, app_test::FixtureManifest(60, app_test::k_BoxSprite, R"({"index": 0, "name": "oProbe", "events": [{"event": "Step", "number": 0}]})",
                                          R"({"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"})"),
          {{"knl_Object_oProbe_Step_0", app_test::Event(app_test::ProbeStep)}});
    int last = 0;
    app_test::TheProbe().step = [&](CInstance* probe, int frame) {
        last = frame;
        app_test::Call("game_set_speed", probe, {app_test::Real(30 + frame), app_test::Real(0)});
        if (frame == 3) Game_RequestEnd();
    };
    std::string captured;
    DebugConsole().SetCapture(&captured);
    const int code = game.Run();
    DebugConsole().SetCapture(nullptr);
    Misc_Hooks().game_speed_set = installed;
    EXPECT_EQ(code, 0);
    EXPECT_EQ(last, 3);
    const std::string line = "Hook Misc_Hooks.game_speed_set was reached but nobody installed it; what it does was skipped\n";
    EXPECT_NE(captured.find(line), std::string::npos) << captured;
    EXPECT_EQ(captured.find(line), captured.rfind(line)) << "reported twice:\n" << captured;
}

}  // namespace
