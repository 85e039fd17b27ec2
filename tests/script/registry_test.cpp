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
#include "engine/script/builtin_rows.h"
#include "engine/script/calls.h"
#include "engine/core/errors.h"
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
        // Found by its text, whatever copy of it asks.
        EXPECT_EQ(Builtin_IndexOf(std::string(names[size_t(i)]).c_str()), i);
    }
    EXPECT_EQ(Builtin_IndexOf("fn_501"), -1);
    Builtin_FreeTable();
    EXPECT_EQ(Builtin_IndexOf("fn_0"), -1) << "an emptied table forgets its names";
    EXPECT_TRUE(Builtin_Register(names[7].c_str(), answer_two, 0));
    EXPECT_EQ(Builtin_IndexOf("fn_7"), 0);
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

// The rows that the row lists register, summed over every registrar.
int32_t total_list_rows()
{
    int32_t total = 0;
    for (int32_t i = 0; i < int32_t(BuiltinRegistrar::Count); ++i) total += BuiltinRows_Of(BuiltinRegistrar(i)).count;
    return total;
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
        "Interaction..", "3D..", "Particle..", "Misc..", "<reg_9>", "Time..", "DS..",
        "Sound..", "Physics..", "Gamepad..", "Buffers..", "<reg_16>", "Networking..",
        "Shaders..", "Vexo..", "Multiplayer..", "Fini\n"};
    EXPECT_EQ(trace.lines, expected_trace);
    // Every list registers in full wherever its registrar stands; an installed function runs
    // just before its registrar's rows.
    ASSERT_EQ(Builtin_Count(), 4 + total_list_rows());
    EXPECT_EQ(Builtin_IndexOf("reg_0"), 0);
    EXPECT_STREQ(Builtin_Entry(1)->name, BuiltinRows_Of(BuiltinRegistrar::Game).rows[0].name);
    const int32_t maths = Builtin_IndexOf("reg_1");
    EXPECT_EQ(maths, 1 + BuiltinRows_Of(BuiltinRegistrar::Game).count);
    EXPECT_STREQ(Builtin_Entry(maths + 1)->name, BuiltinRows_Of(BuiltinRegistrar::Graphics).rows[0].name);
    EXPECT_LT(Builtin_IndexOf("reg_9"), Builtin_IndexOf("reg_16"));
    EXPECT_STREQ(Builtin_Entry(Builtin_Count() - 1)->name, "wallpaper_set_subscriptions") << "the last row of all";

    for (BuiltinRegistrar r : {BuiltinRegistrar::Misc, BuiltinRegistrar::Game,
                               BuiltinRegistrar::VertexBuffer, BuiltinRegistrar::Math})
        BuiltinRegistrars_Install(r, nullptr);
    g_ran = nullptr;
    g_trace = nullptr;
}

std::vector<std::string>* g_errors = nullptr;
void capture_error(const char* message) { g_errors->push_back(message); }

// Areas supply rows by name in any order; each row keeps its place whether or not it was
// supplied, and a row nobody supplied raises an error naming it when it is called.
TEST_F(BuiltinRegistryTest, EveryRowKeepsItsPlaceSuppliedOrNot)
{
    Builtin_ClearSupplied();
    EXPECT_FALSE(Builtin_Supply("no_such_builtin", answer_one));
    EXPECT_FALSE(Builtin_Supply(nullptr, answer_one));
    EXPECT_FALSE(Builtin_Supply("font_delete", nullptr));
    EXPECT_TRUE(Builtin_Supply("asset_clear_tags", answer_two));
    EXPECT_TRUE(Builtin_Supply("font_delete", answer_one));
    EXPECT_TRUE(Builtin_Supply("window_handle", answer_one)) << "a misc row that another area supplies";
    EXPECT_EQ(Builtin_Supplied("font_delete"), answer_one);
    EXPECT_EQ(Builtin_Supplied("font_exists"), nullptr);

    InitKNLFunctions(nullptr);
    const BuiltinRowList resource = BuiltinRows_Of(BuiltinRegistrar::Resource);
    const int32_t first = Builtin_IndexOf(resource.rows[0].name);
    ASSERT_GE(first, 0);
    for (int32_t i = 0; i < resource.count; ++i) {
        SCOPED_TRACE(resource.rows[i].name);
        const BuiltinFunction* entry = Builtin_Entry(first + i);
        ASSERT_NE(entry, nullptr);
        EXPECT_STREQ(entry->name, resource.rows[i].name);
        EXPECT_EQ(entry->argc, resource.rows[i].argc);
    }
    const BuiltinFunction* tags = Builtin_Entry(Builtin_IndexOf("asset_clear_tags"));
    EXPECT_EQ(tags->function, answer_two);
    EXPECT_EQ(tags->argc, 1) << "the row's count, not the supplier's";
    EXPECT_FALSE(Builtin_IsPending(Builtin_IndexOf("font_delete")));
    EXPECT_TRUE(Builtin_IsPending(Builtin_IndexOf("font_exists")));

    // Rows bound to the other platforms' stubs are not pending: they answer their fixed value.
    const int32_t stub = Builtin_IndexOf("psn_tick");
    EXPECT_FALSE(Builtin_IsPending(stub));
    RValue result;
    Builtin_Call(nullptr, nullptr, result, 0, stub, nullptr);
    EXPECT_EQ(result.real, -1);

    std::vector<std::string> errors;
    g_errors = &errors;
    SetRaiseErrorHandler(capture_error);
    Builtin_Call(nullptr, nullptr, result, 0, Builtin_IndexOf("font_exists"), nullptr);
    Builtin_Call(nullptr, nullptr, result, 0, Builtin_IndexOf("ds_map_create"), nullptr);
    SetRaiseErrorHandler(nullptr);
    g_errors = nullptr;
    EXPECT_EQ(errors, (std::vector<std::string>{"font_exists is not available yet",
                                                "ds_map_create is not available yet"}));
    Builtin_ClearSupplied();
}

} // namespace
