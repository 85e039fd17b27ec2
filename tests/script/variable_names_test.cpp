// Variable-name tables: ids of member, instance and global names, names of ids, the
// debugger lookup and the code-locals table; and the built-in variable table's limits.
#include "platform/dialogs/dialogs.h"
#include "tests/script/script_fixture.h"

using namespace scripttest;

namespace {

class RecordingDialogs : public platform::IDialogs {
public:
    platform::MessageBoxButton ShowMessage(const char*, const char* text) override
    {
        shown.push_back(text);
        return platform::MessageBoxButton::Ok;
    }
    platform::MessageBoxButton AskYesNo(const char*, const char*) override { return platform::MessageBoxButton::Yes; }
    const char* Name() const override { return "recording"; }
    std::vector<std::string> shown;
};

bool get_zero(CInstance*, int32_t, RValue* out)
{
    value_from_real(out, 0);
    return true;
}

class VariableNames : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        BuiltinVar_Add("x", get_zero, nullptr);
        BuiltinVar_Add("y", get_zero, nullptr);
    }
};

TEST_F(VariableNames, LoadOrderDecidesTheIds)
{
    Variable_InitTables(3, 4);
    const char* instance_names[] = {"hp", "x", "suit"};
    std::vector<int32_t> ids;
    for (const char* name : instance_names) {
        ids.push_back(Variable_FindOrAddInstanceSlot(name));
        Variable_AddInstanceVariableName(name);
    }
    EXPECT_EQ(ids, (std::vector<int32_t>{100000, 0, 100001}));
    // A name met again gets the id it got the first time.
    EXPECT_EQ(Variable_FindOrAddInstanceSlot("suit"), 100001);
    EXPECT_EQ(Variable_FindOrAddInstanceSlot("x"), 0);
    // More names than the tables were sized for still get ids of their own.
    EXPECT_EQ(Variable_FindOrAddInstanceSlot("a"), 100002);
    EXPECT_EQ(Variable_FindOrAddInstanceSlot("b"), 100003);
    EXPECT_EQ(Variable_FindOrAddInstanceSlot("c"), 100004);
    EXPECT_STREQ(Variable_GetName(0, 100004), "c");
}

TEST_F(VariableNames, RuntimeSlotsAreAddedOnce)
{
    int32_t before = Variable_SlotNameCount();
    int32_t id = Variable_FindOrAddSlot(nullptr, "rank");
    EXPECT_EQ(Variable_FindOrAddSlot(nullptr, "rank"), id);
    EXPECT_EQ(Variable_SlotNameCount(), before + 1);
    EXPECT_EQ(Variable_FindSlot("rank"), id);
    EXPECT_EQ(Variable_FindSlotFor(nullptr, "rank"), id);
    EXPECT_EQ(Variable_FindSlot("never_added"), -1);
    // A member named like a built-in variable uses the built-in's index.
    EXPECT_EQ(Variable_FindOrAddSlot(nullptr, "y"), 1);
    EXPECT_EQ(Variable_SlotNameCount(), before + 1);
}

TEST_F(VariableNames, NamesOfIds)
{
    Variable_InitGlobalNames(2);
    Variable_SetSlotName(0, "deck");
    Variable_SetSlotName(3, "round");  // positions 1 and 2 never filled

    struct Case {
        bool newer_format;
        int32_t id;
        const char* name;  // null: no name
    } cases[] = {
        {true, 1, "y"},
        {true, 7, "<unknown built-in variable>"},
        {true, 100000, "deck"},
        {true, 100003, "round"},
        {true, 100001, nullptr},
        {true, 100004, "<unknown variable>"},
        {false, 100000, "deck"},
        {false, 100003, "round"},
        {false, 100002, nullptr},
        {false, 100009, "<unknown variable>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Variable_SetCodeFormatFlag(c.newer_format);
        const char* name = Variable_GetName(0, c.id);
        if (c.name == nullptr) EXPECT_EQ(name, nullptr);
        else EXPECT_STREQ(name, c.name);
    }
}

TEST_F(VariableNames, GlobalNames)
{
    Variable_InitGlobalNames(1);
    Variable_SetSlotName(0, "deck");
    EXPECT_EQ(Variable_FindOrAddGlobalName("x"), 0);
    EXPECT_EQ(Variable_FindOrAddGlobalName("deck"), 100000);
    EXPECT_EQ(Variable_FindOrAddGlobalName("turn"), 100001);
    EXPECT_EQ(Variable_FindOrAddGlobalName("turn"), 100001);
    EXPECT_EQ(Variable_GlobalNameCount(), 2);
}

TEST_F(VariableNames, DebuggerLookup)
{
    VariableNameMap_Insert("hand", 100010);
    for (int32_t kind : {0, 1, 2, 4}) EXPECT_EQ(Variable_FindForDebugger("hand", kind), 100010) << kind;
    EXPECT_EQ(Variable_FindForDebugger("hand", 3), -1);
    EXPECT_EQ(Variable_FindForDebugger("x", 3), 0);
    EXPECT_EQ(Variable_FindForDebugger("nothing", 0), -1);
}

TEST_F(VariableNames, CodeLocals)
{
    CodeLocals_Clear();
    EXPECT_EQ(CodeLocals_Count(), 0);
    const char* locals[] = {"i", "total"};
    CodeLocals_Add("knl_Script_hand_value", 2, locals);
    ASSERT_EQ(CodeLocals_Count(), 1);
    EXPECT_STREQ(CodeLocals_GetCodeName(0), "knl_Script_hand_value");
    EXPECT_EQ(CodeLocals_GetLocalCount(0), 2);
    EXPECT_STREQ(CodeLocals_GetLocalName(0, 1), "total");
    EXPECT_EQ(CodeLocals_GetLocalName(0, 2), nullptr);
    EXPECT_EQ(CodeLocals_GetCodeName(1), nullptr);
}

TEST_F(VariableNames, BuiltinVariableTableLimits)
{
    EXPECT_FALSE(BuiltinVar_Add("x", get_zero, nullptr));  // names are unique
    while (BuiltinVar_Count() < k_BuiltinVarCapacity)
        ASSERT_TRUE(BuiltinVar_Add(("v" + std::to_string(BuiltinVar_Count())).c_str(), get_zero, nullptr));
    RecordingDialogs dialogs;
    platform::SetDialogs(&dialogs);
    EXPECT_FALSE(BuiltinVar_Add("one_too_many", get_zero, nullptr));
    platform::SetDialogs(nullptr);
    EXPECT_EQ(dialogs.shown, (std::vector<std::string>{"INTERNAL ERROR: Adding too many variables"}));
    EXPECT_EQ(BuiltinVar_Count(), k_BuiltinVarCapacity);
    EXPECT_EQ(BuiltinVar_Find("one_too_many"), -1);
    EXPECT_STREQ(BuiltinVar_GetName(-1), "<unknown built-in variable>");
    EXPECT_STREQ(BuiltinVar_GetName(499), "v499");

    RValue out;
    EXPECT_FALSE(BuiltinVar_Get(nullptr, 500, k_NoArrayIndex, &out));
    EXPECT_FALSE(BuiltinVar_Set(nullptr, 0, k_NoArrayIndex, &out));  // x is read-only here
}

} // namespace
