// The data file wired to the script runtime: the fixture's script chunk fills the script
// table, resolution goes through the real registries and Script_Prepare binds the compiled
// functions and runs the global initialiser.
#include <cstdlib>

#include "datafile_test_support.h"
#include "engine/core/rvalue.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/script_table.h"
#include "engine/script/variable_names.h"
#include "tools/datapack/lib/chunk_writers.h"
#include "tools/datapack/lib/manifest.h"
#include "tests/support/source_tree.h"

namespace {

int g_global_runs = 0;
RValue& fixture_script(CInstance*, CInstance*, RValue& r, int, RValue**) { return r; }
RValue& fixture_script_2(CInstance*, CInstance*, RValue& r, int, RValue**) { return r; }
void fixture_event(CInstance*, CInstance*) {}
RValue& fixture_global(CInstance*, CInstance*, RValue& r, int, RValue**)
{
    ++g_global_runs;
    return r;
}
void some_builtin(RValue&, CInstance*, CInstance*, int, RValue*) {}

KnlFunction as_fn(KnlScriptFn f) { return reinterpret_cast<KnlFunction>(f); }
KnlFunction as_fn(KnlEventFn f) { return reinterpret_cast<KnlFunction>(f); }

// The rows the fixture manifest's table has (see the datapack manifest tests).
const CompiledFunctionRow k_rows[] = {
    {"knl_Placeholder_0", nullptr},
    {"knl_Script_find_recipe_for_stack", as_fn(&fixture_script_2)},
    {"knl_Script_card_lists", as_fn(&fixture_script)},
    {"knl_Object_oGame_Create_0", as_fn(&fixture_event)},
    {"knl_Object_oGame_Step_0", as_fn(&fixture_event)},
    {"knl_Object_oCard_Draw_0", as_fn(&fixture_event)},
    {"knl_GlobalScript_card_helpers", as_fn(&fixture_global)},
    {"knl_RoomCC_rmBoard_0_Create", as_fn(&fixture_event)},
    {"knl_RoomCC_rmBoard_1_PreCreate", as_fn(&fixture_event)},
    {"knl_RoomCC_rmTitle_0_Create", as_fn(&fixture_event)},
};

std::vector<uint8_t> fixture_file()
{
    datapack::Manifest m;
    std::string error;
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(datapack::load_manifest(kilnary_test::SourceDir() +
                                            "/tests/fixtures/datafile/fixture_manifest.json",
                                        m, &error))
        << error;
    EXPECT_TRUE(datapack::build_data_file(m, &bytes, &error)) << error;
    return bytes;
}

TEST_F(DataFileTest, FixtureBindsThroughTheScriptRuntime)
{
    Builtin_FreeTable();
    ASSERT_TRUE(Builtin_Register("draw_sprite", some_builtin, 3));
    NameIdSlot hp{"hp", -1}, card_name{"cardName", -1}, new_global{"fixtureGlobal", -1};
    NameIdSlot draw{"draw_sprite", 0}, lists{"knl_Script_card_lists", 0}, none{"nothing_here", 0};
    NameIdSlot* variables[] = {&hp, &card_name, &new_global, nullptr};
    NameIdSlot* functions[] = {&draw, &lists, &none, nullptr};
    CompiledGameInfo* info = CompiledGameInfo_Init(k_rows, 10, variables, 2, functions);
    CompiledGame_SetLinks(&ScriptRuntimeLinks());
    g_global_runs = 0;

    ASSERT_TRUE(load(fixture_file()));
    EXPECT_TRUE(RaisedErrors().empty());

    // The script chunk: three entries, the gap at 1 empty, names as compiled.
    ASSERT_EQ(Script_Count(), 3);
    EXPECT_EQ(Script_AtIndex(1), nullptr);
    EXPECT_EQ(Script_Find("knl_Script_card_lists"), 0);
    EXPECT_STREQ(Script_GetName(2), "find_recipe_for_stack");
    EXPECT_EQ(Script_AtIndex(2)->m_codeIndex, 1);

    // Resolution through the registries.
    EXPECT_EQ(hp.id, k_VariableIdBase);
    EXPECT_EQ(card_name.id, k_VariableIdBase + 1);
    EXPECT_STREQ(Variable_GetName(0, card_name.id), "cardName");
    EXPECT_GE(new_global.id, k_VariableIdBase);
    EXPECT_EQ(draw.id, Builtin_IndexOf("draw_sprite"));
    EXPECT_EQ(lists.id, k_ScriptIdBase + 0);
    EXPECT_EQ(none.id, -1);
    EXPECT_EQ(info->scriptTable[2].slot->id, k_ScriptIdBase + 0);
    EXPECT_EQ(info->scriptTable[1].slot->id, k_ScriptIdBase + 2);
    EXPECT_EQ(info->scriptTable[3].slot->id, 100003); // no script of that name: the compiler's id

    // Binding and the global initialiser (row 6, listed by "GLOB").
    ASSERT_TRUE(Script_Prepare(CompiledGame_Scripts()));
    EXPECT_EQ(Script_AtIndex(0)->m_compiledFunction, &fixture_script);
    EXPECT_EQ(Script_AtIndex(2)->m_compiledFunction, &fixture_script_2);
    EXPECT_EQ(g_global_runs, 1);
    Builtin_FreeTable();
}

} // namespace
