// The language intrinsics: array and object literals, typeof, new with scripts and function
// objects, instanceof, accessor pairs, the unhandled-exception handler, and the text and JSON
// forms of structs.

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/script_ref.h"
#include "engine/core/value_text.h"
#include "engine/script/intrinsics.h"
#include "engine/script/property.h"
#include "tests/script/script_fixture.h"

using namespace scripttest;

namespace {

int g_ctor_runs = 0;
QJObjectBase* g_ctor_self = nullptr;

RValue& knl_Script_Point(CInstance* self, CInstance*, RValue& result, int argc, RValue** args)
{
    ++g_ctor_runs;
    g_ctor_self = reinterpret_cast<QJObjectBase*>(self);
    if (argc > 0) reinterpret_cast<QJObjectBase*>(self)->AddRValue("x", args[0], 7);
    return result;
}
RValue& knl_Script_plain(CInstance*, CInstance*, RValue& result, int, RValue**) { return result; }

// A built-in usable as a constructor: marks the struct it runs on.
void builtin_mark(RValue&, CInstance* self, CInstance*, int, RValue*)
{
    reinterpret_cast<QJObjectBase*>(self)->AddInt("marked", 1, 7);
}

class Scripts : public ICompiledScripts {
public:
    bool entry(int32_t index, const char** name, KnlScriptFn* function) override
    {
        if (index == 0) {
            *name = "knl_Script_Point";
            *function = knl_Script_Point;
            return true;
        }
        if (index == 1) {
            *name = "knl_Script_plain";
            *function = knl_Script_plain;
            return true;
        }
        return false;
    }
    void run_global_script(int32_t) override {}
};

class Intrinsics : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        Intrinsics_Register();
        Builtin_Register("mark", builtin_mark, 0);
        Language_InstallServices();
        ScriptRecord records[] = {{true, "knl_Script_Point", int32_t(0x80000000u)}, {true, "knl_Script_plain", 1}};
        ASSERT_TRUE(Script_Load(records, 2));
        Scripts compiled;
        ASSERT_TRUE(Script_Prepare(compiled));
        g_ctor_runs = 0;
        g_ctor_self = nullptr;
    }
    void TearDown() override
    {
        for (RValue& v : m_kept) free_value(&v);
        Language_Reset();
        ScriptTest::TearDown();
    }

    // Calls an intrinsic by its registered name, as compiled code does by index.
    RValue Call(const char* name, std::initializer_list<RValue> args, CInstance* self = nullptr)
    {
        std::vector<RValue> values(args);
        std::vector<RValue*> pointers;
        for (RValue& v : values) pointers.push_back(&v);
        RValue result;
        value_from_undefined(&result);
        int32_t index = Builtin_IndexOf(name);
        EXPECT_GE(index, 0) << name;
        Builtin_Call(self, self, result, int(values.size()), index, pointers.data());
        return result;
    }
    static RValue Text(const char* text)
    {
        RValue v;
        RValue_InitString(&v, text);
        v.flags = 0;
        return v;
    }
    // A string argument nobody else keeps: the intrinsics copy what they store, so the fixture
    // frees it at tear-down.
    RValue KeptText(const char* text)
    {
        m_kept.push_back(Text(text));
        return m_kept.back();
    }
    std::vector<RValue> m_kept;
    static RValue Unset()
    {
        RValue v;
        value_init_unset(&v);
        v.flags = 0;
        return v;
    }
    static RValue Function(QJObjectBase* f) { return Object(f); }
    std::string LastError() { return Errors().empty() ? std::string() : Errors().back(); }
};

TEST_F(Intrinsics, ArrayLiteralsKeepTheirOrder)
{
    RValue empty = Call("@@NewKNLArray@@", {});
    ASSERT_TRUE(empty.Is(RValueKind::Array));
    EXPECT_EQ(empty.arr->m_length, 0);
    RValue three = Call("@@NewKNLArray@@", {Number(10), Text("b"), Number(30)});
    ASSERT_EQ(three.arr->m_length, 3);
    EXPECT_EQ(RValue_TextOf(&three), "[ 10,\"b\",30 ]");
    free_value(&empty);
    free_value(&three);
}

TEST_F(Intrinsics, TypeofNamesEveryKind)
{
    RValue method;
    MakeMethodValue(&method, 100001, nullptr);
    RValue array = Call("@@NewKNLArray@@", {});
    RValue null_value = Call("@@Null@@", {});
    RValue int64;
    value_from_int64(&int64, 5);
    RValue boolean;
    value_from_bool(&boolean, 1);
    RValue undefined;
    value_from_undefined(&undefined);
    RValue pointer;
    value_from_ptr(&pointer, nullptr);
    struct Case {
        const char* name;
        RValue value;
        const char* type;
    } cases[] = {
        {"number", Number(1), "number"},     {"int64", int64, "number"},
        {"string", Text("s"), "string"},     {"undefined", undefined, "undefined"},
        {"unset", Unset(), "undefined"},     {"method", method, "function"},
        {"struct", Object(NewStruct()), "object"}, {"null", null_value, "object"},
        {"bool", boolean, "boolean"},        {"array", array, "[[unknown]]"},
        {"pointer", pointer, "[[unknown]]"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        RValue type = Call("@@typeof@@", {c.value});
        EXPECT_EQ(RValue_TextOf(&type), c.type);
        free_value(&type);
    }
    free_value(&array);
    free_value(&cases[2].value);
}

TEST_F(Intrinsics, NewWithAScriptIdMakesItsGlobalOnce)
{
    int32_t id = Variable_FindOrAddSlot(nullptr, "Point");
    ASSERT_EQ(g_GlobalObject->FindMemberById(id), nullptr);
    RValue first = Call("@@NewKNLObject@@", {Number(100000), Number(3)});
    RValue* global = g_GlobalObject->FindMemberById(id);
    ASSERT_NE(global, nullptr);
    ASSERT_TRUE(global->Is(RValueKind::Object));
    QJObjectBase* constructor = global->obj;
    EXPECT_EQ(Method_FunctionId(*global), 100000);
    RValue second = Call("@@NewKNLObject@@", {Number(100000), Number(4)});
    EXPECT_EQ(g_GlobalObject->FindMemberById(id)->obj, constructor);  // the same global again
    EXPECT_EQ(g_ctor_runs, 2);
    EXPECT_EQ(g_ctor_self, second.obj);
    // Both share the script's statics as prototype; each has its own members.
    EXPECT_EQ(first.obj->m_prototype, GetScriptStatics(100000));
    EXPECT_EQ(second.obj->m_prototype, first.obj->m_prototype);
    EXPECT_EQ(RValue_TextOf(&first), "{ x : 3 }");
    EXPECT_TRUE(Errors().empty());
}

TEST_F(Intrinsics, NewReportsWhatItCannotConstruct)
{
    RValue plain;
    MakeMethodValue(&plain, 100001, nullptr);  // a script that is no constructor
    Call("@@NewKNLObject@@", {plain});
    EXPECT_EQ(LastError(), "target function for 'new' must be a constructor");
    Call("@@NewKNLObject@@", {Object(NewStruct())});
    EXPECT_EQ(LastError(), "Trying to construct something that isn't a function");
    Call("@@NewKNLObject@@", {Unset()});
    EXPECT_NE(LastError().find("Unable to find a handler for exception"), std::string::npos);
    EXPECT_NE(LastError().find("Trying to find a constructor which does not exist"), std::string::npos);
}

TEST_F(Intrinsics, NewWithAConstructibleFunctionObject)
{
    RValue maker = Function(JS_CreateFunctionObject(builtin_mark, 0, true));
    RValue made = Call("@@new@@", {maker});
    ASSERT_TRUE(made.Is(RValueKind::Object));
    EXPECT_EQ(RValue_TextOf(&made), "{ marked : 1 }");
    EXPECT_EQ(made.obj->m_prototype, JS_CreateBaseObjectPrototype());

    RValue fixed = Function(JS_CreateFunctionObject(builtin_mark, 0, false));
    struct Case {
        const char* name;
        RValue f;
        const char* message;
    } cases[] = {
        {"no construct hook", fixed, "Trying to construct something that does not have a constructor"},
        {"a struct", Object(NewStruct()), "Trying to construct something that isn't a function"},
        {"a number", Number(4), "Trying to construct something which isn't an object"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Call("@@new@@", {c.f});
        EXPECT_EQ(LastError(), c.message);
    }
    // A function object's "length" is its declared count and stays out of its text.
    RValue length;
    JS_GetProperty(maker.obj, &length, "length");
    EXPECT_EQ(Real(length), 0);
}

TEST_F(Intrinsics, InstanceofWalksThePrototypeChain)
{
    RValue made = Call("@@NewKNLObject@@", {Number(100000)});
    RValue* point = g_GlobalObject->FindMemberById(Variable_FindOrAddSlot(nullptr, "Point"));
    RValue yes = Call("@@instanceof@@", {*point, made});
    EXPECT_TRUE(yes.Is(RValueKind::Bool));
    EXPECT_EQ(yes.real, 1.0);
    RValue other_struct = Object(NewStruct());
    EXPECT_EQ(Call("@@instanceof@@", {*point, other_struct}).real, 0.0);
    EXPECT_EQ(Call("@@instanceof@@", {*point, Number(3)}).real, 0.0);  // not an object: false
    EXPECT_TRUE(Errors().empty());

    RValue native = Function(JS_CreateFunctionObject(builtin_mark, 0, false));
    struct Case {
        const char* name;
        RValue right;
        RValue left;
        const char* message;
    } cases[] = {
        {"number", Number(1), made, "Trying to look for instances of something which isn't an object"},
        {"struct", other_struct, made, "Trying to find instances of something which isn't a function (2)"},
        {"no prototype", native, made, "Left-hand side of instanceof is not an object"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        RValue r = Call("@@instanceof@@", {c.right, c.left});
        EXPECT_EQ(r.real, 0.0);
        EXPECT_EQ(LastError(), c.message);
    }
    Call("@@instanceof@@", {*point, Unset()});
    EXPECT_NE(LastError().find("lhs of instanceof does not exist"), std::string::npos);
    Call("@@instanceof@@", {Unset(), made});
    EXPECT_NE(LastError().find("rhs of instanceof does not exist"), std::string::npos);
}

TEST_F(Intrinsics, ObjectLiteralsAndAccessorPairs)
{
    RValue getter = Function(JS_CreateFunctionObject(builtin_mark, 0, false));
    RValue setter;
    MakeMethodValue(&setter, 100001, nullptr);
    RValue pair = Call("@@NewProperty@@", {setter, getter});
    QJObjectBase* p = JS_AccessorPairOf(&pair);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_slots[0].obj, getter.obj);
    EXPECT_EQ(p->m_slots[1].obj, setter.obj);
    EXPECT_TRUE(p->m_slots[0].Is(RValueKind::Accessor));

    RValue object = Call("@@NewObject@@", {KeptText("a"), Number(1), KeptText("b"), KeptText("two"), KeptText("dangling")});
    ASSERT_TRUE(object.Is(RValueKind::Object));
    EXPECT_EQ(object.obj->FindMemberByName("a")->flags, 7u);
    EXPECT_FALSE(object.obj->HasMember("dangling"));
    RValue b;
    JS_GetValue(object.obj, &b, "b");
    EXPECT_EQ(RValue_TextOf(&b), "two");
    free_value(&b);
}

TEST_F(Intrinsics, SelfOtherGlobalAndTargets)
{
    CInstance* inst = world.Add(100004, 2);
    EXPECT_EQ(Call("@@This@@", {}, inst).obj, inst);
    EXPECT_EQ(Call("@@Other@@", {}, inst).obj, inst);
    EXPECT_EQ(Call("@@Global@@", {}).obj, g_GlobalObject);
    EXPECT_EQ(Call("@@GlobalScope@@", {}).obj, g_GlobalObject);
    EXPECT_EQ(Call("@@GetInstance@@", {Number(2)}).obj, inst);
    EXPECT_EQ(Call("@@GetInstance@@", {Number(100004)}).obj, inst);
    EXPECT_EQ(Call("@@GetInstance@@", {Number(9)}).obj, nullptr);
    RValue null_object = Call("@@NullObject@@", {});
    EXPECT_TRUE(null_object.Is(RValueKind::Object));
    EXPECT_EQ(null_object.obj, nullptr);
    Call("$FAIL", {KeptText("expected %d things")});
    EXPECT_EQ(LastError(), "expected %d things");
}

TEST_F(Intrinsics, TheUnhandledHandlerKeepsThePreviousOne)
{
    RValue handler;
    MakeMethodValue(&handler, 100001, nullptr);
    RValue first = Call("exception_unhandled_handler", {handler});
    EXPECT_TRUE(first.Is(RValueKind::Undefined));
    RValue previous = Call("exception_unhandled_handler", {Number(100077)});
    EXPECT_EQ(LastError(), "attempting to call invalid function with script index 100077");
    ASSERT_TRUE(previous.Is(RValueKind::Object));
    EXPECT_EQ(previous.obj, handler.obj);
    Call("exception_unhandled_handler", {KeptText("not callable")});
    EXPECT_EQ(LastError(), "argument needs to be callable");
}

TEST_F(Intrinsics, StructTextOfNestedAndCyclicStructs)
{
    QJObjectBase* outer = NewStruct();
    QJObjectBase* inner = NewStruct();
    RValue one = Number(1);
    inner->AddRValue("b", &one, 7);
    RValue inner_value = Object(inner);
    outer->AddRValue("a", &inner_value, 7);
    RValue outer_value = Object(outer);
    EXPECT_EQ(RValue_TextOf(&outer_value), "{ a : { b : 1 } }");

    // A struct holding itself, printed straight through its toString.
    QJObjectBase* self_ref = NewStruct();
    RValue self_value = Object(self_ref);
    self_ref->AddRValue("me", &self_value, 7);
    RValue text;
    value_from_undefined(&text);
    StructToText(text, reinterpret_cast<CInstance*>(self_ref), nullptr, 0, nullptr);
    EXPECT_STREQ(RValue_GetTextOrEmpty(&text), "{ me : \"Warning: recursive struct found\" }");
    free_value(&text);

    // Two structs that hold each other, printed as values.
    inner->AddRValue("parent", &outer_value, 7);
    EXPECT_EQ(RValue_TextOf(&outer_value), "{ a : { b : 1, parent : \"Warning: recursive struct found\" } }");

    // Hidden, unset and undefined members.
    QJObjectBase* odd = NewStruct();
    RValue undefined;
    value_from_undefined(&undefined);
    odd->AddRValue("@@hidden@@", &one, 7);
    odd->AddRValue("u", &undefined, 7);
    RValue odd_value = Object(odd);
    EXPECT_EQ(RValue_TextOf(&odd_value), "{ u : undefined }");
    RValue empty = Object(NewStruct());
    EXPECT_EQ(RValue_TextOf(&empty), "{  }");
}

// A chain nested far past any real data, as a script building a list with structs could make:
// printing stops at the depth bound with the cycle marker, on the stack it has (JSON: the
// JSON tests).
TEST_F(Intrinsics, AStructChainAHundredThousandDeepPrints)
{
    constexpr int k_links = 100000;
    QJObjectBase* top = NewStruct();
    QJObjectBase* at = top;
    for (int i = 0; i < k_links; ++i) {
        QJObjectBase* next = NewStruct();
        RValue link = Object(next);
        at->AddRValue("next", &link, 7);
        at = next;
    }
    RValue chain = Object(top);
    const std::string text = RValue_TextOf(&chain);
    std::string expected;
    for (int i = 0; i < k_ValueTextMaxDepth; ++i) expected += "{ next : ";
    expected += "\"Warning: recursive struct found\"";
    for (int i = 0; i < k_ValueTextMaxDepth; ++i) expected += " }";
    EXPECT_EQ(text, expected);
}

TEST_F(Intrinsics, AnArrayNestedAHundredThousandDeepPrints)
{
    RValue outer = Call("@@NewKNLArray@@", {});
    RValue at = outer;
    for (int i = 0; i < 100000; ++i) {
        RValue inner = Call("@@NewKNLArray@@", {});
        RefArray_EnsureLength(at.arr, 1);
        assign_value(&at.arr->m_items[0], &inner);
        at = inner;
        free_value(&inner);
    }
    const std::string text = RValue_TextOf(&outer);
    std::string expected;
    for (int i = 0; i < k_ValueTextMaxDepth; ++i) expected += "[ ";
    expected += "\"Warning: recursive array found\"";
    for (int i = 0; i < k_ValueTextMaxDepth; ++i) expected += " ]";
    EXPECT_EQ(text, expected);
    free_value(&outer);
}

TEST_F(Intrinsics, CallIfMethodCallsFunctionObjectsOnly)
{
    RValue result;
    value_from_undefined(&result);
    RValue number = Number(3);
    EXPECT_EQ(CallIfMethod(nullptr, nullptr, &result, &number, 0, nullptr), k_JsFailed);
    QJObjectBase* s = NewStruct();
    RValue maker = Function(JS_CreateFunctionObject(builtin_mark, 0, false));
    EXPECT_EQ(CallIfMethodOnSelf(reinterpret_cast<CInstance*>(s), &result, &maker, 0, nullptr), k_JsOk);
    EXPECT_TRUE(s->HasMember("marked"));
}

} // namespace
