// A game's runner registers the tables datapack generated once; each pass of the restart loop
// makes its compiled-game record from them (shutdown forgets the record), resolution resolves
// the game-script layer's slots with the record's and names the rows no game code defines,
// global-script initialisers run in their script shape, and a data file of another game runs
// without this game's code.
#include <cstdlib>

#include "datafile_test_support.h"
#include "engine/core/rvalue.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/knl/knl.h"
#include "engine/script/script_table.h"
#include "engine/script/variable_names.h"
#include "tools/datapack/lib/chunk_writers.h"
#include "tools/datapack/lib/manifest.h"
#include "tests/support/source_tree.h"

namespace {

int g_global_runs = 0;
CInstance* g_global_self = nullptr;
int g_global_argc = -1;
RValue& card_lists(CInstance*, CInstance*, RValue& r, int, RValue**) { return r; }
RValue& find_recipe(CInstance*, CInstance*, RValue& r, int, RValue**) { return r; }
RValue& card_helpers(CInstance* self, CInstance*, RValue& r, int argc, RValue**)
{
    ++g_global_runs;
    g_global_self = self;
    g_global_argc = argc;
    return r;
}
void event(CInstance*, CInstance*) {}

KnlFunction as_fn(KnlScriptFn f) { return reinterpret_cast<KnlFunction>(f); }
KnlFunction as_fn(KnlEventFn f) { return reinterpret_cast<KnlFunction>(f); }

// The fixture manifest's table as a runner links it: two rows have no game code.
const CompiledFunctionRow k_rows[] = {
    {"knl_Placeholder_0", nullptr},
    {"knl_Script_find_recipe_for_stack", as_fn(&find_recipe)},
    {"knl_Script_card_lists", as_fn(&card_lists)},
    {"knl_Object_oGame_Create_0", as_fn(&event)},
    {"knl_Object_oGame_Step_0", nullptr},
    {"knl_Object_oCard_Draw_0", as_fn(&event)},
    {"knl_GlobalScript_card_helpers", as_fn(&card_helpers)},
    {"knl_RoomCC_rmBoard_0_Create", as_fn(&event)},
    {"knl_RoomCC_rmBoard_1_PreCreate", nullptr},
    {"knl_RoomCC_rmTitle_0_Create", as_fn(&event)},
    {nullptr, nullptr},
};
const char* const k_variables[] = {"hp", "cardName", nullptr};

// The game code's own slots, as a script file declares them.
knl::Fn g_lists_slot{"card_lists"};
knl::Var g_hp_slot{"hp"};

std::vector<uint8_t> fixture_file(const char* game_name = nullptr)
{
    datapack::Manifest m;
    std::string error;
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(datapack::load_manifest(kilnary_test::SourceDir() +
                                            "/tests/fixtures/datafile/fixture_manifest.json",
                                        m, &error))
        << error;
    if (game_name) m.general.project_name = game_name;
    EXPECT_TRUE(datapack::build_data_file(m, &bytes, &error)) << error;
    return bytes;
}

class RegisteredGameTest : public DataFileTest {
protected:
    void SetUp() override
    {
        DataFileTest::SetUp();
        CompiledGame_SetLinks(&ScriptRuntimeLinks());
        CompiledGame_Register(&m_tables);
        g_global_runs = 0;
        g_global_self = nullptr;
        g_global_argc = -1;
    }
    void TearDown() override
    {
        CompiledGame_Register(nullptr);
        DataFileTest::TearDown();
    }
    // One pass's loading, as start-up runs it: the record from the registered tables, then
    // both chunk passes.
    bool load_pass(std::vector<uint8_t> bytes)
    {
        CompiledGame_CreateFromRegistered();
        return load(std::move(bytes));
    }

    CompiledGameTables m_tables{"fixture", k_rows, 10, k_variables, 2};
};

TEST_F(RegisteredGameTest, EveryPassMakesItsRecordFromTheRegisteredTables)
{
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        ASSERT_TRUE(load_pass(fixture_file()));
        CompiledGameInfo* info = CompiledGame_Info();
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->scriptCount, 10);
        EXPECT_EQ(info->scriptTable[2].function, as_fn(&card_lists));
        // The game's own variable names come first, in slot order.
        ASSERT_NE(info->variableSlots, nullptr);
        EXPECT_STREQ(info->variableSlots[1]->name, "cardName");
        EXPECT_EQ(info->variableSlots[1]->id, k_VariableIdBase + 1);
        EXPECT_EQ(info->variableSlots[2], nullptr);
        // The layer's slots were resolved with the record's.
        EXPECT_EQ(g_lists_slot.id(), k_ScriptIdBase + 0);
        EXPECT_EQ(g_hp_slot.id(), k_VariableIdBase + 0);
        ASSERT_TRUE(Script_Prepare(CompiledGame_Scripts()));
        EXPECT_EQ(Script_AtIndex(0)->m_compiledFunction, &card_lists);
        // Shutdown forgets the record; the next pass makes it again.
        Code_End();
        EXPECT_EQ(CompiledGame_Info(), nullptr);
    }
    EXPECT_EQ(g_global_runs, 2);
}

TEST_F(RegisteredGameTest, GlobalScriptsRunInTheirScriptShapeOnTheGlobalObject)
{
    static CInstance* global = reinterpret_cast<CInstance*>(0x1234);
    CompiledGame_Hooks().global_self = [] { return global; };
    ASSERT_TRUE(load_pass(fixture_file()));
    ASSERT_TRUE(Script_Prepare(CompiledGame_Scripts()));
    EXPECT_EQ(g_global_runs, 1);
    EXPECT_EQ(g_global_self, global);
    EXPECT_EQ(g_global_argc, 0);
}

TEST_F(RegisteredGameTest, RowsWithoutGameCodeAreNamedAtResolution)
{
    ASSERT_TRUE(load_pass(fixture_file()));
    EXPECT_NE(m_debug.find("knl: no game code defines knl_Object_oGame_Step_0\n"), std::string::npos) << m_debug;
    EXPECT_NE(m_debug.find("knl: no game code defines knl_RoomCC_rmBoard_1_PreCreate\n"), std::string::npos);
    // The placeholder row has no function by design, and the others have theirs.
    EXPECT_EQ(m_debug.find("knl_Placeholder_0"), std::string::npos);
    EXPECT_EQ(m_debug.find("knl_Script_card_lists"), std::string::npos);
}

TEST_F(RegisteredGameTest, AScriptWithoutGameCodeStopsPreparationWithItsName)
{
    const CompiledFunctionRow rows[] = {
        {"knl_Placeholder_0", nullptr},
        {"knl_Script_find_recipe_for_stack", nullptr},
        {"knl_Script_card_lists", as_fn(&card_lists)},
    };
    m_tables.rows = rows;
    m_tables.row_count = 3;
    ASSERT_TRUE(load_pass(fixture_file()));
    EXPECT_NE(m_debug.find("knl: no game code defines knl_Script_find_recipe_for_stack\n"), std::string::npos);
    EXPECT_FALSE(Script_Prepare(CompiledGame_Scripts()));
    ASSERT_FALSE(RaisedErrors().empty());
    EXPECT_EQ(RaisedErrors().back(),
              "COMPILATION ERROR in Script: knl_Script_find_recipe_for_stack\nno compiled function for this script");
}

TEST_F(RegisteredGameTest, ADataFileOfAnotherGameRunsWithoutThisGamesCode)
{
    ASSERT_TRUE(load_pass(fixture_file("other_game")));
    EXPECT_EQ(CompiledGame_Info(), nullptr);
    EXPECT_NE(m_debug.find("knl: the game data file is game \"other_game\" but this runner holds the code of "
                           "game \"fixture\"; the file runs without game code"),
              std::string::npos)
        << m_debug;
    // Its scripts find no compiled function, as in a runner without game code.
    EXPECT_FALSE(Script_Prepare(CompiledGame_Scripts()));
    Code_End();
    // The runner's own game binds again in the next pass.
    ASSERT_TRUE(load_pass(fixture_file()));
    ASSERT_NE(CompiledGame_Info(), nullptr);
    EXPECT_TRUE(Script_Prepare(CompiledGame_Scripts()));
}

TEST_F(RegisteredGameTest, AGameWithoutANameKeepsItsCodeForItsUnnamedDataFile)
{
    m_tables.game_name = "";
    ASSERT_TRUE(load_pass(fixture_file("")));
    ASSERT_NE(CompiledGame_Info(), nullptr) << m_debug;
    EXPECT_TRUE(Script_Prepare(CompiledGame_Scripts()));
}

} // namespace
