// The script table: loading, look-ups by index, id and name, binding to compiled functions,
// the global initialisers and running a script.
#include "tests/script/script_fixture.h"

using namespace scripttest;

namespace {

std::vector<std::string> g_log;
RValue* g_seen_args = nullptr;
int32_t g_seen_argc = -1;

RValue& knl_Script_first(CInstance*, CInstance*, RValue& result, int argc, RValue** args)
{
    g_seen_args = Script_CurrentArguments();
    g_seen_argc = Script_CurrentArgumentCount();
    double sum = 0;
    for (int i = 0; i < argc; ++i) sum += args[i]->real;
    value_from_real(&result, sum);
    return result;
}

RValue& knl_Script_card_lists(CInstance* self, CInstance*, RValue& result, int, RValue**)
{
    g_log.push_back(self ? "card_lists with self" : "card_lists");
    return result;
}

// The compiled code as start-up sees it: a table of compiled functions, and the global
// initialisers, which here just log their code index.
class TableOfCompiledFunctions : public ICompiledScripts {
public:
    bool entry(int32_t index, const char** name, KnlScriptFn* function) override
    {
        static const struct {
            const char* name;
            KnlScriptFn function;
        } rows[] = {{"knl_Script_first", knl_Script_first}, {"knl_Script_card_lists", knl_Script_card_lists}};
        if (index < 0 || index >= 2) return false;
        *name = rows[index].name;
        *function = rows[index].function;
        return true;
    }
    void run_global_script(int32_t code_index) override
    {
        g_log.push_back("global " + std::to_string(code_index));
        if (code_index == end_after) end_requested = true;
    }
    bool game_end_requested() override { return end_requested; }

    int32_t end_after = -1;
    bool end_requested = false;
};

class ScriptTable : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        g_log.clear();
        // Entry 1 is empty (a zero offset in the chunk); the top bit of a code index is a flag.
        ScriptRecord records[] = {
            {true, "first", 0},
            {false, nullptr, 0},
            {true, "knl_Script_card_lists", int32_t(0x80000001u)},
        };
        Script_Load(records, 3);
    }
    TableOfCompiledFunctions compiled;
};

TEST_F(ScriptTable, LookUps)
{
    EXPECT_EQ(Script_Count(), 3);
    EXPECT_NE(Script_AtIndex(0), nullptr);
    EXPECT_EQ(Script_AtIndex(1), nullptr);
    EXPECT_EQ(Script_AtIndex(3), nullptr);
    EXPECT_FALSE(Script_Exists(-1));
    EXPECT_TRUE(Script_Exists(100000));
    EXPECT_FALSE(Script_Exists(100001));
    EXPECT_TRUE(Script_Exists(2));

    EXPECT_STREQ(Script_GetName(2), "card_lists");
    EXPECT_STREQ(Script_GetName(100000), "first");
    EXPECT_STREQ(Script_GetName(1), "<undefined>");
    EXPECT_STREQ(Script_GetName(7), "<undefined>");

    EXPECT_EQ(Script_FindByName("card_lists"), 100002);
    EXPECT_EQ(Script_FindByName("knl_Script_card_lists"), 100002);
    EXPECT_EQ(Script_FindByName("first"), 100000);
    EXPECT_EQ(Script_FindByName("nothing"), -1);
    EXPECT_EQ(Script_Find("first"), 0);
    EXPECT_EQ(Script_Find("card_lists"), -1);  // exact names only

    std::vector<int32_t> ids;
    Script_CollectIds(ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{100000, 100001, 100002}));  // the empty entry too
}

// A name held by more than one script, under its plain or its compiled form, finds the last
// of them; reloading the table forgets the old names.
TEST_F(ScriptTable, ANameHeldTwiceFindsTheLastScript)
{
    ScriptRecord records[] = {
        {true, "twice", 0}, {true, "knl_Script_both", 1}, {true, "twice", 2}, {true, "both", 3}, {true, "knl_Script_last", 4},
        {true, "last", 5},
    };
    Script_Load(records, 6);
    EXPECT_EQ(Script_Find("twice"), 2);
    EXPECT_EQ(Script_FindByName("twice"), 100002);
    EXPECT_EQ(Script_FindByName("both"), 100003);
    EXPECT_EQ(Script_FindByName("knl_Script_both"), 100001) << "only the plain form of a compiled name";
    EXPECT_EQ(Script_FindByName("last"), 100005);
    EXPECT_EQ(Script_Find("first"), -1);
    ScriptRecord fewer[] = {{true, "first", 0}};
    Script_Load(fewer, 1);
    EXPECT_EQ(Script_Find("twice"), -1);
    EXPECT_EQ(Script_FindByName("first"), 100000);
}

TEST_F(ScriptTable, PrepareBindsAndRunsTheInitialisersInOrder)
{
    Script_SetGlobalScripts({5, 3, 9});
    ASSERT_TRUE(Script_Prepare(compiled));
    EXPECT_EQ(Script_AtIndex(2)->m_compiledFunction, knl_Script_card_lists);
    EXPECT_STREQ(Script_AtIndex(2)->m_compiledName, "knl_Script_card_lists");
    EXPECT_EQ(g_log, (std::vector<std::string>{"global 5", "global 3", "global 9"}));

    EXPECT_EQ(Script_FindForFunction(knl_Script_card_lists), Script_AtIndex(2));
    EXPECT_EQ(Script_FindForFunction(nullptr), nullptr);
    EXPECT_EQ(Script_FindForFunction(nullptr), nullptr);  // the cached miss
}

TEST_F(ScriptTable, AGameEndStopsTheInitialisers)
{
    Script_SetGlobalScripts({5, 3, 9});
    compiled.end_after = 3;
    ASSERT_TRUE(Script_Prepare(compiled));
    EXPECT_EQ(g_log, (std::vector<std::string>{"global 5", "global 3"}));
}

TEST_F(ScriptTable, AScriptWithoutCompiledCodeStopsPreparation)
{
    ScriptRecord records[] = {{true, "orphan", 7}};
    Script_Load(records, 1);
    EXPECT_FALSE(Script_Prepare(compiled));
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].rfind("COMPILATION ERROR in Script: orphan\n", 0), 0u);
}

TEST_F(ScriptTable, PerformByIndexOrIdSetsTheCurrentArguments)
{
    ASSERT_TRUE(Script_Prepare(compiled));
    RValue args[2];
    value_from_real(&args[0], 2);
    value_from_real(&args[1], 5);
    for (int32_t index : {0, 100000}) {
        SCOPED_TRACE(index);
        RValue result;
        value_from_undefined(&result);
        g_seen_args = nullptr;
        EXPECT_TRUE(Script_Perform(index, nullptr, nullptr, 2, &result, args));
        EXPECT_EQ(Real(result), 7);
        EXPECT_EQ(g_seen_args, args);
        EXPECT_EQ(g_seen_argc, 2);
        // Restored once the script has ended.
        EXPECT_EQ(Script_CurrentArguments(), nullptr);
        EXPECT_EQ(Script_CurrentArgumentCount(), 0);
    }
    RValue result;
    value_from_undefined(&result);
    EXPECT_FALSE(Script_Perform(1, nullptr, nullptr, 0, &result, nullptr));
    EXPECT_FALSE(Script_Perform(100003, nullptr, nullptr, 0, &result, nullptr));
    EXPECT_TRUE(result.Is(RValueKind::Undefined));
}

} // namespace
