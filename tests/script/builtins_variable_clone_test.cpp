// variable_clone: depth, shared and cyclic structure, and methods re-bound to cloned structs.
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

QJObjectBase* ObjectOf(const Val& v) { return v.v.Is(RValueKind::Object) ? v.v.obj : nullptr; }

class Clone : public MiscTest {
public:
    Val Member(const Val& s, const char* name) { return Call("struct_get", {s, name}); }
};

TEST_F(Clone, SelfContainingStructHoldsTheCloneAndSharedArraysStayShared)
{
    Val s = StructVal(NewStruct());
    Val list = Val::Array({1, 2, 3});
    Call("struct_set", {s, "me", s});
    Call("struct_set", {s, "a", list});
    Call("struct_set", {s, "b", list});
    Val copy = Call("variable_clone", {s});
    ASSERT_NE(ObjectOf(copy), nullptr);
    EXPECT_NE(ObjectOf(copy), ObjectOf(s));
    EXPECT_EQ(ObjectOf(Member(copy, "me")), ObjectOf(copy));
    Val a = Member(copy, "a");
    Val b = Member(copy, "b");
    ASSERT_TRUE(a.v.Is(RValueKind::Array));
    EXPECT_EQ(a.v.arr, b.v.arr);          // one shared clone
    EXPECT_NE(a.v.arr, list.v.arr);       // not the source
    EXPECT_EQ(a.Nums(), (std::vector<double>{1, 2, 3}));
}

TEST_F(Clone, DepthZeroSharesAndDepthOneCopiesTheTopLevel)
{
    Val inner = StructVal(NewStruct());
    Call("struct_set", {inner, "v", 1});
    Val outer = StructVal(NewStruct());
    Call("struct_set", {outer, "inner", inner});

    EXPECT_EQ(ObjectOf(Call("variable_clone", {outer, 0})), ObjectOf(outer));
    EXPECT_EQ(ObjectOf(Call("variable_clone", {outer, -3})), ObjectOf(outer));
    Val one = Call("variable_clone", {outer, 1});
    EXPECT_NE(ObjectOf(one), ObjectOf(outer));
    EXPECT_EQ(ObjectOf(Member(one, "inner")), ObjectOf(inner));
    Val deep = Call("variable_clone", {outer});
    EXPECT_NE(ObjectOf(Member(deep, "inner")), ObjectOf(inner));
    EXPECT_DOUBLE_EQ(Member(Member(deep, "inner"), "v").Num(), 1);

    Val array = Val::Array({Val::Array({7})});
    Val array_one = Call("variable_clone", {array, 1});
    EXPECT_NE(array_one.v.arr, array.v.arr);
    EXPECT_EQ(array_one.At(0).v.arr, array.At(0).v.arr);
}

TEST_F(Clone, MethodBoundToTheStructIsBoundToTheClone)
{
    Builtin_Register("some_function", [](RValue&, CInstance*, CInstance*, int, RValue*) {}, 0);
    QJObjectBase* source = NewStruct();
    Val s = StructVal(source);
    Val bound;
    MakeMethodValue(&bound.v, Builtin_IndexOf("some_function"), source);
    Val unbound;
    MakeMethodValue(&unbound.v, Builtin_IndexOf("some_function"), nullptr);
    Call("struct_set", {s, "act", bound});
    Call("struct_set", {s, "free", unbound});
    Call("struct_set", {s, "list", Val::Array({bound})});

    Val copy = Call("variable_clone", {s});
    QJObjectBase* clone = ObjectOf(copy);
    ASSERT_NE(clone, nullptr);
    auto* act = static_cast<CScriptRef*>(ObjectOf(Member(copy, "act")));
    ASSERT_NE(act, nullptr);
    EXPECT_NE(static_cast<QJObjectBase*>(act), ObjectOf(bound));
    EXPECT_EQ(act->m_bound_self.obj, clone);
    EXPECT_EQ(Method_FunctionId(Member(copy, "act").v), Builtin_IndexOf("some_function"));
    auto* in_list = static_cast<CScriptRef*>(ObjectOf(Member(copy, "list").At(0)));
    ASSERT_NE(in_list, nullptr);
    EXPECT_EQ(in_list->m_bound_self.obj, clone);
    // The source keeps its own binding, and an unbound method is shared as it is.
    EXPECT_EQ(static_cast<CScriptRef*>(ObjectOf(bound))->m_bound_self.obj, source);
    EXPECT_EQ(ObjectOf(Member(copy, "free")), ObjectOf(unbound));
}

TEST_F(Clone, PlainValuesAndErrors)
{
    EXPECT_DOUBLE_EQ(Call("variable_clone", {5}).Num(), 5);
    EXPECT_EQ(Call("variable_clone", {"text"}).Text(), "text");
    Val unset;
    value_init_unset(&unset.v);
    Call("variable_clone", {unset});
    EXPECT_EQ(LastError(), "STRING argument is unset");
}

} // namespace
