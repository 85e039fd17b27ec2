// Type tests, conversions, handle parsing, class names, method values (caching, binding,
// indices, calls over an array range) and weak references.
#include <cmath>

#include "engine/core/reference.h"
#include "engine/core/weak_ref.h"
#include "tests/script/builtins_fixture.h"

using namespace builtintest;

namespace {

Val object_value(QJObjectBase* obj)
{
    RValue raw;
    value_from_object(&raw, obj);
    raw.flags = 0;
    return Val::Of(raw);
}

Val raw_value(RValueKind kind, int64_t payload)
{
    RValue raw;
    raw.v64 = payload;
    raw.kind = uint32_t(kind);
    raw.flags = 0;
    return Val::Of(raw);
}

std::vector<std::string> g_calls;

void record(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    std::string call = "(";
    for (int i = 0; i < argc; ++i) call += (i ? "," : "") + RValue_TextOf(&args[i]);
    g_calls.push_back(call + ")");
    value_from_real(&result, argc);
}

bool only_list_zero(int32_t type, int32_t index) { return type == k_RefDsList && index == 0; }

class TypeBuiltins : public BuiltinsTest {
protected:
    void SetUp() override
    {
        BuiltinsTest::SetUp();
        g_calls.clear();
        Builtin_Register("t_record", record, -1);
        ScriptRecord records[] = {{true, "Point", 0}, {true, "oCard", 1}};
        Script_Load(records, 2);
        world.names[0] = "oCard";
    }
    void TearDown() override
    {
        Reference_SetCheck(nullptr);
        BuiltinsTest::TearDown();
    }
    Val Method(Val context, int32_t function) { return Call("method", {context, function}); }
    int32_t RecordIndex() const { return Builtin_IndexOf("t_record"); }
};

TEST_F(TypeBuiltins, TypeTestsCompareKinds)
{
    QJObjectBase* s = NewStruct();
    Val strukt = object_value(s);
    Val instance = object_value(self_);
    Val method = Method(Val(), RecordIndex());
    Val int32 = raw_value(RValueKind::Int32, 5);
    Val ref = raw_value(RValueKind::Ref, Ref_Pack(k_RefSprite, 2));
    struct Row {
        const char* name;
        Val value;
        bool expected;
    } rows[] = {
        {"is_real", int32, false},       {"is_numeric", int32, true},     {"is_int32", int32, true},
        {"is_numeric", ref, true},       {"is_handle", ref, true},        {"is_real", 1.5, true},
        {"is_string", "a", true},        {"is_array", Val::Array({}), true},
        {"is_undefined", Val(), true},   {"is_bool", Val::Bool(true), true},
        {"is_int64", Val::Int64(3), true},
        {"is_struct", strukt, true},     {"is_struct", instance, false},  {"is_struct", method, true},
        {"is_method", method, true},     {"is_method", strukt, false},    {"is_callable", method, true},
        {"is_callable", RecordIndex(), true}, {"is_callable", "x", false},
        {"is_nan", "abc", true},         {"is_nan", "12", false},         {"is_nan", Val::Array({}), true},
        {"is_nan", Val(), true},         {"is_nan", strukt, true},        {"is_nan", NAN, true},
        {"is_nan", 5, false},            {"is_nan", raw_value(RValueKind::Ptr, 0), false},
        {"is_infinity", INFINITY, true}, {"is_infinity", -INFINITY, true}, {"is_infinity", "abc", false},
        {"is_infinity", 5, false},
    };
    for (Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.name << " " << r.value.Text());
        Val result = Call(r.name, {r.value});
        ASSERT_TRUE(result.v.Is(RValueKind::Bool));
        EXPECT_EQ(result.v.real != 0, r.expected);
    }
    // The quiet reads leave no error and no mark behind.
    EXPECT_TRUE(Errors().empty());
    EXPECT_FALSE(Error_Suppressed());
    EXPECT_FALSE(Error_IgnoreErrors());
}

TEST_F(TypeBuiltins, ConversionsAndKindNames)
{
    EXPECT_EQ(Call("real", {"12.5"}).Num(), 12.5);
    Val b = Call("bool", {0.6});
    ASSERT_TRUE(b.v.Is(RValueKind::Bool));
    EXPECT_EQ(b.v.real, 1);
    Val i = Call("int64", {5.7});
    ASSERT_TRUE(i.v.Is(RValueKind::Int64));
    EXPECT_EQ(i.v.v64, 5);
    EXPECT_EQ(Call("typeof", {5}).Text(), "number");
    EXPECT_EQ(Call("typeof", {"a"}).Text(), "string");
    EXPECT_EQ(Call("typeof", {Val::Array({})}).Text(), "array");
    RValue unset;
    value_init_unset(&unset);
    unset.flags = 0;
    Call("typeof", {Val::Of(unset)});
    EXPECT_EQ(LastError(), "typeof : argument is unset");
}

TEST_F(TypeBuiltins, HandleParseAcceptsOnlyExistingReferences)
{
    Reference_SetCheck(only_list_zero);
    Val list = Call("handle_parse", {"ref ds_list 0"});
    ASSERT_TRUE(list.v.Is(RValueKind::Ref));
    EXPECT_EQ(Ref_Type(list.v.v64), k_RefDsList);
    EXPECT_EQ(Ref_Index(list.v.v64), 0);
    Val layer = Call("handle_parse", {"ref layer 12 extra"});
    ASSERT_TRUE(layer.v.Is(RValueKind::Ref));
    EXPECT_EQ(Ref_Index(layer.v.v64), 12);
    for (const char* text : {"ref ds_list 1", "ref sprite", "abc", "ref nosuch 3", "ref sprite 0"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(Call("handle_parse", {text}).IsUndefined());
    }
}

TEST_F(TypeBuiltins, ClassNames)
{
    QJObjectBase* proto = NewStruct();
    proto->m_class_name = "knl_Script_Point";
    QJObjectBase* point = NewStruct();
    point->m_prototype = proto;
    QJObjectBase* literal = NewStruct();
    literal->m_prototype = nullptr;
    literal->m_class_name = "___struct___17";
    EXPECT_EQ(Call("instanceof", {object_value(point)}).Text(), "Point");
    EXPECT_EQ(Call("instanceof", {object_value(literal)}).Text(), "struct");
    EXPECT_EQ(Call("instanceof", {object_value(self_)}).Text(), "instance");
    EXPECT_EQ(Call("instanceof", {Method(Val(), RecordIndex())}).Text(), "function");
    EXPECT_TRUE(Call("instanceof", {5}).IsUndefined());
    EXPECT_TRUE(Errors().empty());
    Call("instanceof", {5, 6});
    EXPECT_EQ(LastError(), "too many arguments to instanceof");

    // is_instanceof: along the prototype chain for structs, by object name for instances.
    proto->m_class_name = "Point";
    EXPECT_TRUE(Call("is_instanceof", {object_value(point), k_ScriptIdBase + 0}).Num());
    EXPECT_FALSE(Call("is_instanceof", {object_value(point), k_ScriptIdBase + 1}).Num());
    EXPECT_TRUE(Call("is_instanceof", {object_value(self_), k_ScriptIdBase + 1}).Num());
    EXPECT_TRUE(Call("is_instanceof", {object_value(point), Method(Val(), k_ScriptIdBase)}).Num());
    EXPECT_FALSE(Call("is_instanceof", {5, k_ScriptIdBase}).Num());
    EXPECT_FALSE(Call("is_instanceof", {object_value(point), -1}).Num());
}

TEST_F(TypeBuiltins, MethodsAreCachedWhenUnboundAndBoundOtherwise)
{
    Val unbound_a = Method(Val(), RecordIndex());
    Val unbound_b = Method(Val(), RecordIndex());
    ASSERT_TRUE(unbound_a.v.Is(RValueKind::Object));
    EXPECT_EQ(unbound_a.v.obj, unbound_b.v.obj);
    EXPECT_TRUE(Call("method_get_self", {unbound_a}).IsUndefined());

    QJObjectBase* s = NewStruct();
    Val bound_a = Method(object_value(s), RecordIndex());
    Val bound_b = Method(object_value(s), RecordIndex());
    EXPECT_NE(bound_a.v.obj, bound_b.v.obj);
    EXPECT_EQ(Call("method_get_self", {bound_a}).v.obj, s);
    EXPECT_EQ(Call("method_get_self", {Method(100001, RecordIndex())}).Num(), 100001);

    EXPECT_TRUE(Method(Val(), -1).IsUndefined());
    EXPECT_TRUE(Method(Val(), 0x1000005).IsUndefined());
    EXPECT_TRUE(Method(Val(), k_ScriptIdBase + 40).IsUndefined());  // names no script
    EXPECT_TRUE(Errors().empty());
    Method(100099, RecordIndex());
    EXPECT_EQ(LastError(), "Unable to find instance for id 100099");
    Errors().clear();
    Method(-16, RecordIndex());
    EXPECT_TRUE(Errors().empty());

    Val index = Call("method_get_index", {Method(Val(), k_ScriptIdBase + 1)});
    ASSERT_TRUE(index.v.Is(RValueKind::Ref));
    EXPECT_EQ(Ref_Type(index.v.v64), k_RefScript);
    EXPECT_EQ(Ref_Index(index.v.v64), k_ScriptIdBase + 1);
    EXPECT_EQ(Ref_Index(Call("method_get_index", {unbound_a}).v.v64), RecordIndex());
    EXPECT_TRUE(Call("method_get_index", {5}).IsUndefined());
    EXPECT_EQ(Method_GetFunctionIndex(&unbound_a.v), RecordIndex());
}

TEST_F(TypeBuiltins, MethodCallPassesTheChosenElements)
{
    Val m = Method(Val(), RecordIndex());
    Val values = Val::Array({1, 2, 3});
    struct Case {
        std::vector<Val> extra;
        const char* call;
    } cases[] = {
        {{}, "(1,2,3)"},
        {{1}, "(2,3)"},
        {{-1, -2}, "(3,2)"},
        {{3, -1}, "(3)"},  // backward from just past the end starts at the last element
        {{3, -9}, "(3,2,1)"},
        {{-9, -1}, "(1)"},
        {{5}, "()"},
    };
    for (Case& c : cases) {
        g_calls.clear();
        std::vector<Val> args = {m, values};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        Call("method_call", args);
        ASSERT_EQ(g_calls.size(), 1u);
        EXPECT_EQ(g_calls[0], c.call);
    }
    EXPECT_TRUE(Call("method_call", {m}).IsUndefined());
    Call("method_call", {m, 5});
    EXPECT_EQ(LastError(), "method_call : argument 1 must be an array");
}

TEST_F(TypeBuiltins, WeakReferencesFollowTheirTarget)
{
    QJObjectBase* target = NewStruct();
    Val ref = Call("weak_ref_create", {object_value(target)});
    ASSERT_TRUE(ref.v.Is(RValueKind::Object));
    EXPECT_EQ(Call("instanceof", {ref}).Text(), "weakref");
    EXPECT_EQ(Call("weak_ref_alive", {ref}).Num(), 1);
    Val dead_ref = Call("weak_ref_create", {object_value(NewStruct())});
    // The collector detaches an object's weak references before it frees the object.
    QJObjectBase* doomed = static_cast<CWeakRef*>(dead_ref.v.obj)->m_target;
    doomed->PreFree();
    EXPECT_EQ(Call("weak_ref_alive", {dead_ref}).Num(), 0);
    EXPECT_TRUE(Call("weak_ref_alive", {5}).IsUndefined());

    EXPECT_EQ(Call("weak_ref_any_alive", {Val::Array({dead_ref, ref})}).Num(), 1);
    EXPECT_EQ(Call("weak_ref_any_alive", {Val::Array({dead_ref, ref}), 0, 1}).Num(), 0);
    EXPECT_EQ(Call("weak_ref_any_alive", {Val::Array({dead_ref, ref}), -1, 2}).Num(), 0);  // shortens, no wrap
    EXPECT_TRUE(Call("weak_ref_any_alive", {Val::Array({ref, 5})}).IsUndefined());
    EXPECT_TRUE(Call("weak_ref_any_alive", {Val::Array({ref}), 3}).IsUndefined());
    EXPECT_TRUE(Errors().empty());

    ExpectErrors({
        {"weak_ref_create", {}, "incorrect number of arguments to weak_ref_create"},
        {"weak_ref_create", {5}, "invalid argument passed to weak_ref_create"},
        {"weak_ref_alive", {ref, ref}, "incorrect number of arguments to weak_ref_alive"},
        {"weak_ref_any_alive", {Val::Array({})}, "array passed to weak_ref_any_alive is invalid"},
        {"weak_ref_any_alive", {5}, "first argument to weak_ref_any_alive is not an array"},
        {"weak_ref_any_alive", {}, "incorrect number of arguments to weak_ref_any_alive"},
    });
}

} // namespace
