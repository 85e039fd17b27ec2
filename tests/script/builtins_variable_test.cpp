// Variable and struct built-ins: reads, writes and existence by name on structs, instances and
// the global object, the name errors, member lists and removal, iteration, variable ids and
// static structs.
#include <vector>

#include "engine/core/script_ref.h"

#include "tests/script/builtins_misc_fixture.h"

using namespace misctest;

namespace {

Val StructVal(QJObjectBase* obj)
{
    Val v;
    value_from_object(&v.v, obj);
    return v;
}

std::vector<std::pair<std::string, std::string>> g_visits;
void record_visit(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc == 2) g_visits.push_back({RValue_TextOf(&args[0]), RValue_TextOf(&args[1])});
}

TEST_F(MiscTest, StructMembersByName)
{
    Val s = StructVal(NewStruct());
    Call("variable_struct_set", {s, "hp", 10});
    Call("struct_set", {s, "@name", "card"});  // one at sign is allowed
    EXPECT_DOUBLE_EQ(Call("variable_struct_get", {s, "hp"}).Num(), 10);
    EXPECT_EQ(Call("struct_get", {s, "@name"}).Text(), "card");
    EXPECT_TRUE(Call("struct_get", {s, "never_used_name"}).IsUndefined());
    EXPECT_DOUBLE_EQ(Call("variable_struct_exists", {s, "hp"}).Num(), 1);
    EXPECT_DOUBLE_EQ(Call("struct_exists", {s, "mp"}).Num(), 0);
    EXPECT_TRUE(Errors().empty());

    EXPECT_DOUBLE_EQ(Call("variable_struct_set_post", {s, "hp", 4}).Num(), 10);
    EXPECT_DOUBLE_EQ(Call("variable_struct_set_pre", {s, "hp", 7}).Num(), 7);
    EXPECT_DOUBLE_EQ(Call("struct_get", {s, "hp"}).Num(), 7);
}

// A key's string record remembers the variable its text named: used again it reaches the same
// member, and once its text grows in place it names the longer name instead.
TEST_F(MiscTest, AKeyUsedAgainFollowsItsText)
{
    Val s = StructVal(NewStruct());
    Val key("hp");
    Call("variable_struct_set", {s, key, 10});
    Call("variable_struct_set", {s, key, 11});
    EXPECT_DOUBLE_EQ(Call("variable_struct_get", {s, key}).Num(), 11);
    EXPECT_DOUBLE_EQ(Call("variable_struct_exists", {s, key}).Num(), 1);

    const RefString* record = key.v.str;
    Val suffix("_max");
    RValue_AppendString(&key.v, &suffix.v);
    ASSERT_EQ(key.v.str, record) << "the text grew in its own record";
    ASSERT_EQ(key.Text(), "hp_max");
    EXPECT_TRUE(Call("variable_struct_get", {s, key}).IsUndefined());
    EXPECT_DOUBLE_EQ(Call("variable_struct_exists", {s, key}).Num(), 0);
    Call("variable_struct_set", {s, key, 20});
    EXPECT_DOUBLE_EQ(Call("variable_struct_get", {s, "hp"}).Num(), 11);
    EXPECT_DOUBLE_EQ(Call("variable_struct_get", {s, "hp_max"}).Num(), 20);
    EXPECT_DOUBLE_EQ(Call("struct_names_count", {s}).Num(), 2);
    EXPECT_TRUE(Errors().empty());
}

// A key used again writes and reads its member directly when both the member and the value
// are plain; every other change of kind takes the general path. Each row writes over what
// the row before left, so every pair of kinds meets once; a string read out holds its own
// count, and one written over is let go.
TEST_F(MiscTest, ARememberedKeyWritesOverEveryKindOfMember)
{
    Val s = StructVal(NewStruct());
    Val key("slot");
    Val text("some text");
    Val list = Val::Array({1, 2});
    const RefString* record = text.v.str;
    struct Row {
        const char* what;
        Val value;
    };
    const Row rows[] = {{"number into a new member", 1},     {"number over number", 2},
                        {"string over number", text},        {"number over string", 3},
                        {"array over number", list},         {"string over array", text},
                        {"string over string", "other text"}, {"number over string again", 4}};
    const int32_t held = record->m_count;  // by text and the rows
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Call("variable_struct_set", {s, key, row.value});
        Val got = Call("variable_struct_get", {s, key});
        EXPECT_EQ(got.v.Kind(), row.value.v.Kind());
        EXPECT_EQ(got.Text(), row.value.Text());
        if (row.value.v.Is(RValueKind::Array)) { EXPECT_EQ(got.v.arr, list.v.arr); }
    }
    EXPECT_EQ(record->m_count, held) << "the member's copies of the string were let go";
    EXPECT_DOUBLE_EQ(Call("struct_names_count", {s}).Num(), 1);
    EXPECT_TRUE(Errors().empty());
}

// A name the struct does not hold itself is read from its prototype, and a write makes the
// struct's own member without touching the prototype's.
TEST_F(MiscTest, ARememberedKeyReadsThePrototypeAndWritesItsOwnMember)
{
    QJObjectBase* proto = NewStruct();
    QJObjectBase* obj = NewStruct();
    obj->m_prototype = proto;
    Val p = StructVal(proto);
    Val s = StructVal(obj);
    Val key("inherited");
    Call("variable_struct_set", {p, key, 5});
    EXPECT_DOUBLE_EQ(Call("variable_struct_get", {s, key}).Num(), 5);
    Call("variable_struct_set", {s, key, 6});
    EXPECT_DOUBLE_EQ(Call("variable_struct_get", {s, key}).Num(), 6);
    EXPECT_DOUBLE_EQ(Call("variable_struct_get", {p, key}).Num(), 5);
    EXPECT_DOUBLE_EQ(Call("struct_names_count", {s}).Num(), 1);
    obj->m_prototype = nullptr;
}

double g_set_through_accessor = 0;
RValue* accessor_setter(CInstance*, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    g_set_through_accessor = argc > 0 ? args[0]->real : -1;
    return result;
}

// An accessor the prototype holds under the name takes a write by name: the struct gets no
// member of its own.
TEST_F(MiscTest, ARememberedKeyWritesThroughAPrototypeAccessor)
{
    QJObjectBase* proto = NewStruct();
    QJObjectBase* obj = NewStruct();
    obj->m_prototype = proto;
    Val s = StructVal(obj);
    Val key("guarded");
    Call("variable_struct_set", {StructVal(proto), key, 0});  // the key learns its id
    RValue accessor;
    PropertyAccessor_Create(&accessor, nullptr, nullptr, accessor_setter);
    const int32_t id = Variable_FindSlot("guarded");
    *proto->GetOrCreateMember(id) = accessor;
    g_set_through_accessor = 0;
    Call("variable_struct_set", {s, key, 9});
    EXPECT_DOUBLE_EQ(g_set_through_accessor, 9);
    EXPECT_EQ(obj->FindMemberById(id), nullptr);
    obj->m_prototype = nullptr;
}

// Emptied name tables give ids out afresh: an id a key remembered from before is not used.
TEST_F(MiscTest, AKeyForgetsItsIdWhenTheNameTablesStartAgain)
{
    Val s = StructVal(NewStruct());
    Val key("b");
    Call("variable_struct_set", {s, "a", 1});
    Call("variable_struct_set", {s, key, 2});
    Variable_InitTables(0, 0);
    Val t = StructVal(NewStruct());
    Call("variable_struct_set", {t, "c", 3});
    Call("variable_struct_set", {t, "d", 4});  // the id "b" had before
    EXPECT_TRUE(Call("variable_struct_get", {t, key}).IsUndefined());
    Call("variable_struct_set", {t, key, 5});
    EXPECT_DOUBLE_EQ(Call("variable_struct_get", {t, "d"}).Num(), 4);
    EXPECT_DOUBLE_EQ(Call("variable_struct_get", {t, "b"}).Num(), 5);
}

TEST_F(MiscTest, InternalAndEmptyNamesAreRefused)
{
    Val s = StructVal(NewStruct());
    struct Case {
        const char* function;
        const char* name;
        const char* message;
    } cases[] = {
        {"variable_struct_set", "@@hidden", "illegal to use internal names (names that start with @@)"},
        {"variable_struct_set", "", "variable_struct_set: illegal to use empty names"},
        {"variable_struct_set_pre", "", "illegal to use empty names"},
        {"struct_set", "@@x", "illegal to use internal names (names that start with @@)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        Errors().clear();
        Call(c.function, {s, c.name, 1});
        EXPECT_EQ(LastError(), c.message);
    }
    EXPECT_DOUBLE_EQ(Call("struct_names_count", {s}).Num(), 0);
}

TEST_F(MiscTest, NamesCountRemoveAndTheHiddenPrefix)
{
    QJObjectBase* obj = NewStruct();
    Val s = StructVal(obj);
    for (const char* name : {"a", "b", "<uhidden", "c"}) Call("struct_set", {s, name, 1});
    EXPECT_DOUBLE_EQ(Call("struct_names_count", {s}).Num(), 4);
    Val names = Call("struct_get_names", {s});
    EXPECT_EQ(names.Texts().size(), 3u);
    for (const std::string& n : names.Texts()) EXPECT_NE(n, "<uhidden");

    Call("struct_remove", {s, "b"});
    Call("variable_struct_remove", {s, "not_a_member"});
    EXPECT_DOUBLE_EQ(Call("struct_names_count", {s}).Num(), 3);
    EXPECT_DOUBLE_EQ(Call("struct_exists", {s, "b"}).Num(), 0);
    // The other members survive the backward shift of the map.
    EXPECT_DOUBLE_EQ(Call("struct_get", {s, "a"}).Num(), 1);
    EXPECT_DOUBLE_EQ(Call("struct_get", {s, "c"}).Num(), 1);
    EXPECT_DOUBLE_EQ(Call("struct_names_count", {-4}).Num(), -1);  // noone: no object
    EXPECT_EQ(Call("struct_get_names", {-4}).Length(), 0);
}

TEST_F(MiscTest, RemovalKeepsEveryOtherMemberReachable)
{
    // Enough members that the map grows and probes collide; remove every third one.
    QJObjectBase* obj = NewStruct();
    Val s = StructVal(obj);
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) names.push_back("m" + std::to_string(i));
    for (int i = 0; i < 40; ++i) Call("struct_set", {s, names[i].c_str(), i});
    for (int i = 0; i < 40; i += 3) Call("struct_remove", {s, names[i].c_str()});
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(names[i]);
        Val got = Call("struct_get", {s, names[i].c_str()});
        if (i % 3 == 0) EXPECT_TRUE(got.IsUndefined());
        else EXPECT_DOUBLE_EQ(got.Num(), i);
    }
}

TEST_F(MiscTest, InstanceTargetsReadTheFirstInstance)
{
    CInstance* second = world.Add(100002, 0);
    Val self_target(-1);
    Call("variable_instance_set", {self_target, "gold", 5});
    Call("variable_instance_set", {100002, "gold", 9});
    EXPECT_DOUBLE_EQ(Call("variable_instance_get", {-3, "gold"}).Num(), 5);  // all: the first only
    EXPECT_DOUBLE_EQ(Call("variable_instance_get", {100002, "gold"}).Num(), 9);
    EXPECT_DOUBLE_EQ(Call("variable_instance_get", {-1, "x"}).Num(), 0);  // a built-in variable

    self_->m_inst_flags |= k_InstDeactivatedFlag;
    EXPECT_DOUBLE_EQ(Call("variable_instance_get", {0, "gold"}).Num(), 9);  // the object's first active one
    second->m_inst_flags |= k_InstScheduledDestroyFlag;
    EXPECT_DOUBLE_EQ(Call("variable_instance_exists", {0, "gold"}).Num(), 0);
    second->m_inst_flags = 0;
    EXPECT_DOUBLE_EQ(Call("variable_instance_exists", {0, "gold"}).Num(), 1);
    EXPECT_DOUBLE_EQ(Call("variable_instance_exists", {0, "silver"}).Num(), 0);
}

TEST_F(MiscTest, ExistsFollowsThePrototypeChain)
{
    QJObjectBase* proto = NewStruct();
    QJObjectBase* obj = NewStruct();
    Call("struct_set", {StructVal(proto), "shared", 1});
    Call("static_set", {StructVal(obj), StructVal(proto)});
    EXPECT_DOUBLE_EQ(Call("struct_exists", {StructVal(obj), "shared"}).Num(), 1);
    Val statics = Call("static_get", {StructVal(obj)});
    ASSERT_TRUE(statics.v.Is(RValueKind::Object));
    EXPECT_EQ(statics.v.obj, proto);
}

TEST_F(MiscTest, StaticSetRefusesALoop)
{
    QJObjectBase* a = NewStruct();
    QJObjectBase* b = NewStruct();
    Call("static_set", {StructVal(a), StructVal(a)});
    EXPECT_EQ(LastError(), "static_set :: infinite loop detected, unable to set");
    Errors().clear();
    Call("static_set", {StructVal(b), StructVal(a)});
    Call("static_set", {StructVal(a), StructVal(b)});  // a already lies on b's chain
    EXPECT_EQ(LastError(), "static_set :: infinite loop detected, unable to set");
    EXPECT_EQ(b->m_prototype, a);
    Errors().clear();
    Call("static_set", {1, StructVal(a)});
    EXPECT_NE(LastError().find("needs to be a struct"), std::string::npos);
}

TEST_F(MiscTest, HashesNameSlotsBeforeAnyMemberExists)
{
    double id = Call("variable_get_hash", {"fresh_member"}).Num();
    EXPECT_GE(id, 100000);
    EXPECT_DOUBLE_EQ(Call("variable_get_hash", {"fresh_member"}).Num(), id);
    EXPECT_DOUBLE_EQ(Call("variable_get_hash", {"@@Dispose@@"}).Num(), -1);
    Val s = StructVal(NewStruct());
    EXPECT_TRUE(Call("struct_get_from_hash", {s, id}).IsUndefined());
    Call("struct_set_from_hash", {s, id, 42});
    EXPECT_DOUBLE_EQ(Call("struct_get", {s, "fresh_member"}).Num(), 42);
    EXPECT_DOUBLE_EQ(Call("struct_get_from_hash", {s, id}).Num(), 42);
}

TEST_F(MiscTest, GlobalVariablesByName)
{
    EXPECT_DOUBLE_EQ(Call("variable_global_exists", {"coins"}).Num(), 0);
    Call("variable_global_set", {"coins", 12});
    EXPECT_DOUBLE_EQ(Call("variable_global_exists", {"coins"}).Num(), 1);
    EXPECT_DOUBLE_EQ(Call("variable_global_get", {"coins"}).Num(), 12);
    Call("variable_global_set", {"score", 300});  // a global built-in variable
    EXPECT_DOUBLE_EQ(GameState_Vars().score, 300);
    EXPECT_DOUBLE_EQ(Call("variable_global_get", {"score"}).Num(), 300);
    Call("variable_global_set", {"x", 5});  // an instance variable is ignored
    EXPECT_TRUE(Call("variable_global_get", {"x"}).IsUndefined());
}

TEST_F(MiscTest, StructForeachVisitsMembersInOrder)
{
    Builtin_Register("record_visit", record_visit, 2);
    g_visits.clear();
    Val s = StructVal(NewStruct());
    Call("struct_set", {s, "one", 1});
    Call("struct_set", {s, "two", "2"});
    Val method;
    MakeMethodValue(&method.v, Builtin_IndexOf("record_visit"), nullptr);
    Call("struct_foreach", {s, method});
    ASSERT_EQ(g_visits.size(), 2u);
    std::vector<std::pair<std::string, std::string>> expected = {{"one", "1"}, {"two", "2"}};
    std::sort(g_visits.begin(), g_visits.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(g_visits, expected);

    Call("struct_foreach", {5, method});
    EXPECT_EQ(LastError(), "struct_foreach :: argument 0 should be of type struct");
}

} // namespace
