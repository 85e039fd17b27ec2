// The built-in function registry, the registration order and name-to-id resolution.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/common.h"
#include "engine/core/console.h"
#include "engine/core/rvalue.h"
#include "engine/script/builtin_registrars.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/extension_functions.h"
#include "engine/script/resource_registrar.h"
#include "engine/script/script_table.h"

namespace {

void answer_one(RValue& result, CInstance*, CInstance*, int, RValue*) { value_from_real(&result, 1); }
void answer_two(RValue& result, CInstance*, CInstance*, int, RValue*) { value_from_real(&result, 2); }

class BuiltinRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset()
    {
        Builtin_FreeTable();
        Script_Init();
        Extension_ClearFunctions();
    }
};

TEST_F(BuiltinRegistryTest, IndicesFollowRegistrationAndSurviveGrowth)
{
    std::vector<std::string> names;
    for (int i = 0; i < 501; ++i) names.push_back("fn_" + std::to_string(i));
    for (int i = 0; i < 500; ++i) ASSERT_TRUE(Builtin_Register(names[i].c_str(), answer_one, i % 3, true));
    EXPECT_EQ(Builtin_Capacity(), 500);
    ASSERT_TRUE(Builtin_Register(names[500].c_str(), answer_two, -1, false));
    EXPECT_EQ(Builtin_Capacity(), 1000);
    EXPECT_EQ(Builtin_Count(), 501);
    for (int i : {0, 1, 250, 499, 500}) {
        SCOPED_TRACE(i);
        const char* name = nullptr;
        BuiltinFn fn = nullptr;
        int32_t argc = -7;
        Builtin_GetEntry(i, &name, &fn, &argc);
        EXPECT_STREQ(name, names[size_t(i)].c_str());
        EXPECT_EQ(fn, i == 500 ? answer_two : answer_one);
        EXPECT_EQ(argc, i == 500 ? -1 : i % 3);
    }
}

TEST_F(BuiltinRegistryTest, RefusesDuplicatesAndImpossibleCounts)
{
    std::string log;
    DebugConsole().SetCapture(&log);
    EXPECT_TRUE(Builtin_Register("array_length", answer_one, 1));
    EXPECT_FALSE(Builtin_Register("array_length", answer_two, 1));
    EXPECT_FALSE(Builtin_Register("bad_count", answer_one, -2));
    EXPECT_FALSE(Builtin_Register("", answer_one, 0));
    EXPECT_FALSE(Builtin_Register("no_function", nullptr, 0));
    DebugConsole().SetCapture(nullptr);
    EXPECT_EQ(Builtin_Count(), 1);
    EXPECT_NE(log.find("array_length: already registered"), std::string::npos);
    EXPECT_NE(log.find("bad_count: impossible argument count -2"), std::string::npos);
    EXPECT_EQ(Builtin_Entry(0)->function, answer_one);
}

TEST_F(BuiltinRegistryTest, RebindingKeepsTheIndex)
{
    Builtin_Register("a", answer_one, 0);
    Builtin_Register("vertex_position", answer_one, 3);
    EXPECT_EQ(Builtin_Find("vertex_position", answer_two), 1);
    EXPECT_EQ(Builtin_Entry(1)->function, answer_two);
    EXPECT_EQ(Builtin_Find("missing", answer_two), -1);
    EXPECT_EQ(Builtin_Entry(0)->function, answer_one);
    EXPECT_EQ(Builtin_Count(), 2);
}

TEST_F(BuiltinRegistryTest, GetEntryOutsideTheTableWritesNothing)
{
    Builtin_Register("a", answer_one, 0);
    for (int32_t index : {-1, 1, 100000}) {
        SCOPED_TRACE(index);
        const char* name = "untouched";
        BuiltinFn fn = answer_two;
        int32_t argc = 42;
        Builtin_GetEntry(index, &name, &fn, &argc);
        EXPECT_STREQ(name, "untouched");
        EXPECT_EQ(fn, answer_two);
        EXPECT_EQ(argc, 42);
    }
    EXPECT_EQ(Builtin_Entry(-1), nullptr);
}

TEST_F(BuiltinRegistryTest, ScriptsHideExtensionsHideBuiltins)
{
    Builtin_Register("show_debug_message", answer_one, 1);
    Builtin_Register("card_lists", answer_one, 0);
    Builtin_Register("ext_only", answer_one, 0);
    Extension_AddFunction("steam_init", ExtensionFunctionKind::NativeLibrary, 3);
    Extension_AddFunction("ext_only", ExtensionFunctionKind::ScriptLanguage, 0);
    ScriptRecord records[] = {
        {true, "intro", 0},
        {false, nullptr, 0},
        {true, "card_lists", 1},
    };
    Script_Load(records, 3);

    struct Case {
        const char* name;
        bool found;
        int32_t id;
    } cases[] = {
        {"show_debug_message", true, 0},
        {"card_lists", true, k_ScriptIdBase + 2},  // the script hides the built-in
        {"ext_only", true, k_ExtensionIdBase + 1},  // the extension hides the built-in
        {"steam_init", true, k_ExtensionIdBase + 0},
        {"intro", true, k_ScriptIdBase + 0},
        {"Intro", false, -1},
        {"", false, -1},
        {nullptr, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        int32_t id = 12345;
        EXPECT_EQ(Code_FindFunctionId(c.name, &id), c.found);
        EXPECT_EQ(id, c.id);
    }
}

// Registration order: every registrar that is installed runs in the fixed order, each group's
// trace text comes before its first registrar, and built-in indices follow that order.
class RecordingConsole : public DummyConsole {
public:
    void Print(const char* text) override { lines.push_back(text); }
    std::vector<std::string> lines;
};

std::vector<std::string>* g_ran = nullptr;
RecordingConsole* g_trace = nullptr;

template <BuiltinRegistrar Which>
void recording_registrar()
{
    std::string name = "reg_" + std::to_string(int(Which));
    g_ran->push_back(name);
    g_trace->lines.push_back("<" + name + ">");
    static std::string kept;  // one name per instantiation, alive for the program
    kept = name;
    Builtin_Register(kept.c_str(), answer_one, 0);
}

TEST_F(BuiltinRegistryTest, RegistrationOrderIsFixed)
{
    std::vector<std::string> ran;
    RecordingConsole trace;
    g_ran = &ran;
    g_trace = &trace;
    // Installed out of order on purpose: the order table, not the install order, decides.
    BuiltinRegistrars_Install(BuiltinRegistrar::Misc, recording_registrar<BuiltinRegistrar::Misc>);
    BuiltinRegistrars_Install(BuiltinRegistrar::Game, recording_registrar<BuiltinRegistrar::Game>);
    BuiltinRegistrars_Install(BuiltinRegistrar::VertexBuffer, recording_registrar<BuiltinRegistrar::VertexBuffer>);
    BuiltinRegistrars_Install(BuiltinRegistrar::Math, recording_registrar<BuiltinRegistrar::Math>);
    InitKNLFunctions(&trace);

    const std::vector<std::string> expected_trace = {
        "Game..", "<reg_0>", "Math..", "<reg_1>", "Graphic..", "File..", "Resource..",
        "Interaction..", "3D..", "Particle..", "Misc..", "<reg_8>", "Time..", "DS..",
        "Sound..", "Physics..", "Gamepad..", "Buffers..", "<reg_15>", "Networking..",
        "Shaders..", "Vexo..", "Multiplayer..", "Fini\n"};
    EXPECT_EQ(trace.lines, expected_trace);
    ASSERT_EQ(Builtin_Count(), 4);
    EXPECT_STREQ(Builtin_Entry(0)->name, "reg_0");
    EXPECT_STREQ(Builtin_Entry(1)->name, "reg_1");
    EXPECT_STREQ(Builtin_Entry(2)->name, "reg_8");
    EXPECT_STREQ(Builtin_Entry(3)->name, "reg_15");

    for (BuiltinRegistrar r : {BuiltinRegistrar::Misc, BuiltinRegistrar::Game,
                               BuiltinRegistrar::VertexBuffer, BuiltinRegistrar::Math})
        BuiltinRegistrars_Install(r, nullptr);
    g_ran = nullptr;
    g_trace = nullptr;
}

// The resource group: areas supply rows by name in any order; they register in the group's
// order, after the game group and before the misc group, with the counts their areas give.
TEST_F(BuiltinRegistryTest, ResourceRowsRegisterInTheGroupsOrder)
{
    int32_t count = 0;
    const char* const* names = Resource_BuiltinNames(&count);
    ASSERT_EQ(count, 192);
    EXPECT_STREQ(names[0], "sprite_exists");
    EXPECT_STREQ(names[15], "font_set_cache_size");
    EXPECT_STREQ(names[55], "font_exists");
    EXPECT_STREQ(names[191], "asset_clear_tags");

    Resource_ClearProvidedBuiltins();
    EXPECT_FALSE(Resource_ProvideBuiltin("draw_text", answer_one, 3)) << "a graphics row";
    EXPECT_FALSE(Resource_ProvideBuiltin(nullptr, answer_one, 0));
    EXPECT_TRUE(Resource_ProvideBuiltin("asset_clear_tags", answer_two, -1));
    EXPECT_TRUE(Resource_ProvideBuiltin("font_delete", answer_one, 1));
    EXPECT_TRUE(Resource_ProvideBuiltin("sprite_exists", answer_one, 1));
    EXPECT_EQ(Resource_ProvidedBuiltin("font_delete"), answer_one);
    EXPECT_EQ(Resource_ProvidedBuiltin("font_exists"), nullptr);

    BuiltinRegistrars_Install(BuiltinRegistrar::Game, recording_registrar<BuiltinRegistrar::Game>);
    BuiltinRegistrars_Install(BuiltinRegistrar::Misc, recording_registrar<BuiltinRegistrar::Misc>);
    std::vector<std::string> ran;
    RecordingConsole trace;
    g_ran = &ran;
    g_trace = &trace;
    InitKNLFunctions(&trace);
    const int32_t game = Builtin_IndexOf("reg_0");
    const int32_t sprite = Builtin_IndexOf("sprite_exists");
    ASSERT_GE(game, 0);
    ASSERT_GE(sprite, 0);
    EXPECT_GT(sprite, game);
    EXPECT_EQ(Builtin_IndexOf("font_delete"), sprite + 1);
    EXPECT_EQ(Builtin_IndexOf("asset_clear_tags"), sprite + 2);
    EXPECT_EQ(Builtin_IndexOf("reg_8"), sprite + 3) << "the misc group comes after the resource group";
    const BuiltinFunction* tags = Builtin_Entry(sprite + 2);
    ASSERT_NE(tags, nullptr);
    EXPECT_EQ(tags->argc, -1);
    EXPECT_EQ(tags->function, answer_two);

    BuiltinRegistrars_Install(BuiltinRegistrar::Game, nullptr);
    BuiltinRegistrars_Install(BuiltinRegistrar::Misc, nullptr);
    Resource_ClearProvidedBuiltins();
    g_ran = nullptr;
    g_trace = nullptr;
}

} // namespace
