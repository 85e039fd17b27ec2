// Variable reads and writes by every kind of target, built-in variables on instances and
// structs, prototypes, the failure messages and the saved globals.
#include <cmath>

#include "engine/core/console.h"

#include "engine/core/script_ref.h"
#include "tests/script/script_fixture.h"
#include "tests/support/memory_buffer.h"

using namespace scripttest;

namespace {

int g_x_getter_calls = 0;

bool get_x(CInstance* self, int32_t, RValue* out)
{
    ++g_x_getter_calls;
    value_from_real(out, self->m_x);
    return true;
}
bool set_x(CInstance* self, int32_t, RValue* value)
{
    self->m_x = float(value->real);
    return true;
}
bool get_id(CInstance* self, int32_t, RValue* out)
{
    value_from_real(out, self->m_id);
    return true;
}

class VariableAccess : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        g_x_getter_calls = 0;
        BuiltinVar_Add("x", get_x, set_x);
        BuiltinVar_Add("id", get_id, nullptr);
        BuiltinVar_BeginGlobalGroup();
        BuiltinVar_Add("score", get_id, nullptr);
        hp = Variable_FindOrAddSlot(nullptr, "hp");
        world.names = {{0, "oCard"}, {1, "oAce"}, {2, "oTable"}};
        world.parents = {{1, 0}};  // oAce is a child of oCard
    }

    RValue Read(int32_t target)
    {
        RValue out = Number(-999);
        Variable_GetFromIdChecked(target, hp, k_NoArrayIndex, &out);
        return out;
    }
    void SetHp(QJObjectBase* obj, double v)
    {
        RValue value = Number(v);
        Variable_SetOnObject(obj, hp, k_NoArrayIndex, &value);
    }
    double Hp(QJObjectBase* obj)
    {
        RValue out = Number(-999);
        Variable_GetFromObject(obj, hp, k_NoArrayIndex, &out);
        return Real(out);
    }

    int32_t hp = -1;
};

TEST_F(VariableAccess, ReadsByEveryTargetKind)
{
    CInstance* card = world.Add(100001, 0);
    CInstance* ace = world.Add(100002, 1);
    CInstance* table = world.Add(100003, 2);
    SetHp(card, 10);
    SetHp(ace, 20);
    SetHp(table, 30);
    RValue global_hp = Number(40);
    GlobalVar_Set(hp, k_NoArrayIndex, &global_hp);

    struct Case {
        const char* what;
        RValue target;
        double expected;
    } cases[] = {
        {"self", Number(k_TargetSelf), 20},
        {"other", Number(k_TargetOther), 30},
        {"all: the first active instance", Number(k_TargetAll), 10},
        {"global", Number(k_TargetGlobal), 40},
        {"object index", Number(2), 30},
        {"object index reaches a child's instance", Number(1), 20},
        {"instance id", Number(100003), 30},
        {"an instance as an object", Object(ace), 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RValue out = Number(-999);
        EXPECT_TRUE(Variable_GetFromTarget(c.target, hp, k_NoArrayIndex, &out, ace, table));
        EXPECT_EQ(Real(out), c.expected);
    }

    // noone reads as undefined.
    RValue out = Read(k_TargetNoone);
    EXPECT_TRUE(out.Is(RValueKind::Undefined));
    EXPECT_TRUE(Errors().empty());
}

// A game script's read of target.name: an object with no live instance, or an id that names
// none, is the missing-instance error, not a silent undefined.
TEST_F(VariableAccess, TargetReadsOfAMissingObjectOrInstanceReport)
{
    CInstance* card = world.Add(100001, 0);
    SetHp(card, 10);
    struct Case {
        const char* what;
        int32_t target;
        const char* error;
    } cases[] = {
        {"an object without instances", 2, "Unable to find any instance for object index '2' name 'oTable'"},
        {"an id that names nothing", 100099, "Unable to find any instance for object index '100099' name '<undefined>'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Errors().clear();
        RValue out = Number(-999);
        EXPECT_FALSE(Variable_GetFromTarget(Number(c.target), hp, k_NoArrayIndex, &out, card, card));
        ASSERT_EQ(Errors().size(), 1u);
        EXPECT_EQ(Errors()[0], c.error);
    }
    // A destroyed instance no longer answers by its id.
    Errors().clear();
    card->m_inst_flags |= k_InstScheduledDestroyFlag;
    RValue out = Number(-999);
    EXPECT_FALSE(Variable_GetFromTarget(Number(100001), hp, k_NoArrayIndex, &out, nullptr, nullptr));
    EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(VariableAccess, InactiveInstancesAreSkipped)
{
    CInstance* first = world.Add(100001, 0);
    CInstance* second = world.Add(100002, 0);
    SetHp(first, 1);
    SetHp(second, 2);
    first->m_inst_flags |= k_InstDeactivatedFlag;
    EXPECT_EQ(Real(Read(k_TargetAll)), 2);
    EXPECT_EQ(Real(Read(0)), 2);
    // A deactivated instance named by id is still read; a destroyed one is not.
    EXPECT_EQ(Real(Read(100001)), 1);
    second->m_inst_flags |= k_InstScheduledDestroyFlag;
    EXPECT_EQ(Real(Read(100002)), -999);  // true, out unchanged
    EXPECT_TRUE(Errors().empty());
}

TEST_F(VariableAccess, InstancesBeingCreatedCountForObjectReads)
{
    CInstance* pending = world.Add(100005, 1, 0);
    SetHp(pending, 5);
    EXPECT_EQ(Real(Read(0)), 5);  // oAce descends from oCard
    RValue out = Number(-999);
    EXPECT_FALSE(Variable_GetFromObjectIndexStrict(2, hp, k_NoArrayIndex, &out));
    EXPECT_TRUE(Variable_NoInstanceFlag());
    EXPECT_TRUE(Variable_GetFromObjectIndex(2, hp, k_NoArrayIndex, &out));
    EXPECT_EQ(Real(out), -999);
}

TEST_F(VariableAccess, WritesByEveryTargetKind)
{
    CInstance* card = world.Add(100001, 0);
    CInstance* ace = world.Add(100002, 1);
    CInstance* table = world.Add(100003, 2);
    CInstance* pending = world.Add(100004, 1, 1);
    QJObjectBase* s = NewStruct();

    RValue v = Number(7);
    EXPECT_TRUE(Variable_SetOnTarget(Number(0), hp, k_NoArrayIndex, &v));  // oCard and its children
    EXPECT_EQ(Hp(card), 7);
    EXPECT_EQ(Hp(ace), 7);
    EXPECT_EQ(Hp(pending), 7);
    EXPECT_TRUE(std::isnan(Hp(table)));

    v = Number(8);
    EXPECT_TRUE(Variable_SetOnTarget(Number(100003), hp, k_NoArrayIndex, &v));
    EXPECT_EQ(Hp(table), 8);
    EXPECT_EQ(Hp(card), 7);

    v = Number(9);
    EXPECT_TRUE(Variable_SetOnId(k_TargetAll, hp, k_NoArrayIndex, &v));
    EXPECT_EQ(Hp(card), 9);
    EXPECT_EQ(Hp(table), 9);
    EXPECT_EQ(Hp(pending), 7);  // not in the room yet

    v = Number(11);
    EXPECT_TRUE(Variable_SetOnTarget(Object(s), hp, k_NoArrayIndex, &v));
    EXPECT_EQ(Hp(s), 11);

    for (int32_t target : {k_TargetSelf, k_TargetOther, k_TargetNoone, k_TargetGlobal}) {
        SCOPED_TRACE(target);
        EXPECT_FALSE(Variable_SetOnId(target, hp, k_NoArrayIndex, &v));
    }
    RValue text;
    RValue_InitString(&text, "not a target");
    EXPECT_FALSE(Variable_SetOnTarget(text, hp, k_NoArrayIndex, &v));
    free_value(&text);

    GlobalVar_Set(hp, k_NoArrayIndex, &v);
    RValue out = Number(0);
    EXPECT_TRUE(Variable_GetGlobal(hp, k_NoArrayIndex, &out));
    EXPECT_EQ(Real(out), 11);
    EXPECT_EQ(g_GlobalObject->FindMemberById(hp)->flags, 7u);  // a new global is enumerable, configurable, writable
    EXPECT_TRUE(Errors().empty());
}

TEST_F(VariableAccess, MissingTargetsAreReported)
{
    world.Add(100001, 0);
    RValue v = Number(1);
    EXPECT_FALSE(Variable_SetOnId(2, hp, k_NoArrayIndex, &v));
    EXPECT_FALSE(Variable_SetOnId(7, hp, k_NoArrayIndex, &v));
    EXPECT_FALSE(Variable_SetOnId(100099, hp, k_NoArrayIndex, &v));
    world.room.clear();
    EXPECT_FALSE(Variable_SetOnId(k_TargetAll, hp, k_NoArrayIndex, &v));
    std::vector<std::string> expected = {
        "Unable to find any instance for object index '2' name 'oTable'",
        "Unable to find any instance for object index '7' name '(null)'",
        "Unable to find any instance for object index '100099'",
        "Unable to find any instance for object index '-3'",
    };
    EXPECT_EQ(Errors(), expected);

    // The slot writes say nothing.
    Errors().clear();
    EXPECT_TRUE(Variable_SetSlotOnId(2, hp, k_NoArrayIndex, &v));
    EXPECT_TRUE(Variable_SetSlotOnId(100099, hp, k_NoArrayIndex, &v));
    EXPECT_FALSE(Variable_SetSlotOnId(k_TargetNoone, hp, k_NoArrayIndex, &v));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(VariableAccess, FailedCheckedReadsAreReported)
{
    CInstance* card = world.Add(100001, 0);
    RValue out = Number(0);
    EXPECT_FALSE(Variable_GetFromIdChecked(k_TargetGlobal, hp, k_NoArrayIndex, &out));
    EXPECT_FALSE(Variable_GetFromTargetChecked(Object(card), hp, k_NoArrayIndex, &out));
    ASSERT_EQ(Errors().size(), 2u);
    EXPECT_EQ(Errors()[0], "Variable Get -5 (" + std::to_string(hp) + ", -2147483648)");
    EXPECT_EQ(Errors()[1].rfind("Unable to get variable hp from object 0x", 0), 0u) << Errors()[1];

    // An index past the end of an array member is reported with the index and the length.
    Errors().clear();
    QJObjectBase* s = NewStruct();
    RValue element = Number(3);
    RValue* cell = s->GetOrCreateMember(hp);
    SetIndexedValue(cell, &element, nullptr, 0);
    EXPECT_FALSE(Variable_GetFromTargetChecked(Object(s), hp, 5, &out));
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], "Variable Index [5] out of range [1] - -1." + std::to_string(hp) + "(" +
                               std::to_string(hp) + ",5)");
}

TEST_F(VariableAccess, BuiltinVariablesOnInstancesAndStructs)
{
    CInstance* card = world.Add(100001, 0);
    card->m_x = 12.0f;
    int32_t x = Variable_FindOrAddSlot(nullptr, "x");
    EXPECT_EQ(x, BuiltinVar_Find("x"));

    RValue out = Number(0);
    EXPECT_TRUE(Variable_GetFromObject(card, x, k_NoArrayIndex, &out));
    EXPECT_EQ(Real(out), 12);
    EXPECT_EQ(g_x_getter_calls, 1);
    RValue v = Number(30);
    EXPECT_TRUE(Variable_SetOnObject(card, x, k_NoArrayIndex, &v));
    EXPECT_EQ(card->m_x, 30.0f);

    // On a struct the same id is an ordinary member; the getter never runs.
    QJObjectBase* s = NewStruct();
    v = Number(5);
    EXPECT_TRUE(Variable_SetOnObject(s, x, k_NoArrayIndex, &v));
    EXPECT_EQ(Real(*s->FindMemberById(x)), 5);
    EXPECT_TRUE(Variable_GetFromObject(s, x, k_NoArrayIndex, &out));
    EXPECT_EQ(Real(out), 5);
    EXPECT_EQ(g_x_getter_calls, 1);

    // Read-only built-ins refuse writes; global built-ins are members on instances.
    EXPECT_FALSE(Variable_SetOnObject(card, BuiltinVar_Find("id"), k_NoArrayIndex, &v));
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], "unable to set built in variable id\n");
    EXPECT_EQ(BuiltinVar_InstanceBoundary(), 2);
    EXPECT_TRUE(Variable_SetOnObject(card, BuiltinVar_Find("score"), k_NoArrayIndex, &v));
    EXPECT_EQ(Real(*card->FindMemberById(BuiltinVar_Find("score"))), 5);
}

TEST_F(VariableAccess, MembersComeFromPrototypesAndCreateMakesArrays)
{
    QJObjectBase* proto = NewStruct();
    QJObjectBase* s = NewStruct();
    s->m_prototype = proto;
    SetHp(proto, 3);
    EXPECT_EQ(Hp(s), 3);
    EXPECT_EQ(s->FindMemberById(hp), nullptr);

    int32_t missing = Variable_FindOrAddSlot(nullptr, "missing");
    RValue out = Number(0);
    EXPECT_FALSE(Variable_GetFromObject(s, missing, k_NoArrayIndex, &out));
    EXPECT_TRUE(out.Is(RValueKind::Unset));
    EXPECT_EQ(s->FindMemberById(missing), nullptr);
    Variable_GetFromObject(s, missing, k_NoArrayIndex, &out, true);
    RValue* made = s->FindMemberById(missing);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->Is(RValueKind::Array));
    free_value(&out);
}

RValue* g_accessor_self = nullptr;
double g_accessor_value = 0;
RValue* accessor_set(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    g_accessor_value = argc > 0 ? args[0]->real : -1;
    g_accessor_self = reinterpret_cast<RValue*>(self);
    return result;
}

TEST_F(VariableAccess, WritesThroughAPrototypeAccessorRunItsSetter)
{
    QJObjectBase* proto = NewStruct();
    QJObjectBase* s = NewStruct();
    s->m_prototype = proto;
    RValue accessor;
    PropertyAccessor_Create(&accessor, nullptr, nullptr, accessor_set);
    *proto->GetOrCreateMember(hp) = accessor;
    g_accessor_self = nullptr;
    RValue v = Number(42);
    EXPECT_TRUE(Variable_SetOnObject(s, hp, k_NoArrayIndex, &v));
    EXPECT_EQ(g_accessor_value, 42);
    EXPECT_EQ(reinterpret_cast<QJObjectBase*>(g_accessor_self), s);
    EXPECT_EQ(s->FindMemberById(hp), nullptr);
}

TEST_F(VariableAccess, UnsetGlobalNamedLikeABuiltinIsItsFunction)
{
    Builtin_Register("array_length", [](RValue&, CInstance*, CInstance*, int, RValue*) {}, 1);
    Variable_SetSlotName(0, "array_length");
    RValue out = Number(0);
    EXPECT_TRUE(Variable_GetGlobal(k_VariableIdBase, k_NoArrayIndex, &out));
    EXPECT_EQ(Method_FunctionId(out), 0);
}

TEST_F(VariableAccess, ManagedInstancesRefuseWritesWhileReadOnly)
{
    CInstance* card = world.Add(100001, 0);
    world.managed[0] = true;
    ManagedWriteGuard& guard = Variable_ManagedGuard();
    guard.mode = true;
    guard.read_only_depth = 1;
    guard.reason = "During rollback.";
    RValue v = Number(4);
    EXPECT_TRUE(Variable_SetOnObject(card, hp, k_NoArrayIndex, &v));
    guard = ManagedWriteGuard{};
    EXPECT_TRUE(std::isnan(Hp(card)));
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], "Writing to variable 'hp' in managed object 'oCard' which is read-only. During rollback.");
}

TEST_F(VariableAccess, GlobalsRoundTripAndACountMismatchIsRefused)
{
    Variable_InitGlobalNames(2);
    Variable_SetSlotName(0, "deck");
    Variable_SetSlotName(1, "round");
    GlobalVarFlags_Init();
    GlobalVarFlag_Set(k_VariableIdBase + 1, 1);
    RValue v = Number(3);
    GlobalVar_Set(k_VariableIdBase + 1, k_NoArrayIndex, &v);

    MemoryBuffer saved;
    ASSERT_TRUE(SerializeGlobals(&saved));
    v = Number(99);
    GlobalVar_Set(k_VariableIdBase + 1, k_NoArrayIndex, &v);
    GlobalVarFlag_Set(k_VariableIdBase + 1, 0);
    saved.Rewind();
    ASSERT_TRUE(DeserializeGlobals(&saved));
    RValue out = Number(0);
    Variable_GetGlobal(k_VariableIdBase + 1, k_NoArrayIndex, &out);
    EXPECT_EQ(Real(out), 3);
    EXPECT_EQ(GlobalVarFlag_Get(k_VariableIdBase + 1), 1);

    // A save made with another number of globals is refused and changes nothing.
    Variable_FindOrAddGlobalName("added_later");
    v = Number(5);
    GlobalVar_Set(k_VariableIdBase + 1, k_NoArrayIndex, &v);
    saved.Rewind();
    EXPECT_FALSE(DeserializeGlobals(&saved));
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], "Save game format has changed");
    Variable_GetGlobal(k_VariableIdBase + 1, k_NoArrayIndex, &out);
    EXPECT_EQ(Real(out), 5);
}

TEST_F(VariableAccess, InstanceOrStructNames)
{
    world.Add(100001, 1);
    QJObjectBase* s = NewStruct();
    s->m_class_name = "knl_Script_make_card";
    EXPECT_STREQ(GetInstanceOrStructName(nullptr, nullptr, 100001), "oAce");
    EXPECT_STREQ(GetInstanceOrStructName(reinterpret_cast<CInstance*>(s), nullptr, k_TargetSelf), "make_card");
    s->m_class_name = "___struct___12";
    EXPECT_STREQ(GetInstanceOrStructName(reinterpret_cast<CInstance*>(s), nullptr, k_TargetSelf), "struct");
    EXPECT_FALSE(Variable_NoInstanceFlag());
    EXPECT_STREQ(GetInstanceOrStructName(nullptr, nullptr, 2), "<unknown_object>");
    EXPECT_TRUE(Variable_NoInstanceFlag());
}

} // namespace

namespace {

TEST(WorkingDirectory, KeepsTheDataFilesDirectoryOnce)
{
    std::string log;
    DebugConsole().SetCapture(&log);
    WorkingDirectory_Init("/home/player/games/cards/data.win");
    WorkingDirectory_Init("/somewhere/else/data.win");
    DebugConsole().SetCapture(nullptr);
    EXPECT_STREQ(WorkingDirectory_Get(), "/home/player/games/cards/");
    std::string row(73, '#');
    EXPECT_EQ(log, row + "\n####!!!!$$$$$$ pwd - /home/player/games/cards/\n" + row + "\n");
}

} // namespace
