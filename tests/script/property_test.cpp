// The language's property model and conversions: ordinary put, delete and the prototype walk,
// "Arguments" and "Array" objects, accessor properties, and the number, integer, text,
// boolean, equality and ordering conversions.
#include <cmath>
#include <string>

#include "engine/core/conversion.h"
#include "engine/core/value_text.h"
#include "engine/script/intrinsics.h"
#include "engine/script/property.h"
#include "tests/script/script_fixture.h"

using namespace scripttest;

namespace {

class Properties : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        Language_InstallServices();
    }
    void TearDown() override
    {
        Language_Reset();
        ScriptTest::TearDown();
    }
    static RValue Text(const char* text)
    {
        RValue v;
        RValue_InitString(&v, text);
        v.flags = 0;
        return v;
    }
    static RValue WithAttr(RValue v, uint32_t attr)
    {
        v.flags = attr;
        return v;
    }
    static QJObjectBase* Plain()
    {
        RValue v;
        JS_NewPlainObject(&v);
        return v.obj;
    }
    static double NumberOf(const RValue& v) { return v.Is(RValueKind::Int64) ? double(v.v64) : v.real; }
};

TEST_F(Properties, OrdinaryPutAddsChangesAndRejects)
{
    QJObjectBase* o = Plain();
    RValue five = WithAttr(Number(5), 7);
    EXPECT_EQ(JS_OrdinaryPut(o, "a", &five, false), 1);
    RValue got;
    JS_OrdinaryGet(o, &got, "a");
    EXPECT_EQ(Real(got), 5);

    o->m_flags &= ~k_ObjExtensible;
    RValue six = WithAttr(Number(6), 7);
    EXPECT_EQ(JS_OrdinaryPut(o, "b", &six, false), 0);
    EXPECT_EQ(JS_OrdinaryPut(o, "b", &six, true), 2);
    EXPECT_FALSE(JS_HasProperty(o, "b"));
    EXPECT_EQ(JS_OrdinaryPut(o, "a", &six, false), 1);  // existing members still change
    JS_OrdinaryGet(o, &got, "a");
    EXPECT_EQ(Real(got), 6);

    // A member neither configurable nor writable keeps its value.
    RValue fixed = WithAttr(Number(1), 0);
    o->m_flags |= k_ObjExtensible;
    ASSERT_EQ(JS_OrdinaryPut(o, "fixed", &fixed, false), 1);
    RValue two = WithAttr(Number(2), 0);
    EXPECT_EQ(JS_OrdinaryPut(o, "fixed", &two, true), 2);
    RValue two_configurable = WithAttr(Number(1), 2);
    EXPECT_EQ(JS_OrdinaryPut(o, "fixed", &two_configurable, false), 0);
    JS_OrdinaryGet(o, &got, "fixed");
    EXPECT_EQ(Real(got), 1);
}

TEST_F(Properties, DeleteFollowsTheConfigurableBit)
{
    QJObjectBase* o = Plain();
    RValue hidden = WithAttr(Number(1), 6);
    RValue locked = WithAttr(Number(2), 0);
    JS_OrdinaryPut(o, "length", &hidden, false);
    JS_OrdinaryPut(o, "locked", &locked, false);
    RValue out;
    JS_OrdinaryDelete(o, &out, "length", false);
    EXPECT_EQ(out.real, 1.0);
    EXPECT_FALSE(JS_HasProperty(o, "length"));
    JS_OrdinaryDelete(o, &out, "locked", false);
    EXPECT_EQ(out.real, 0.0);
    EXPECT_TRUE(Errors().empty());
    JS_OrdinaryDelete(o, &out, "locked", true);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], "Trying to delete a non-configurable variable in a strict mode script.");
    JS_OrdinaryDelete(o, &out, "never_there", false);
    EXPECT_EQ(out.real, 1.0);
}

TEST_F(Properties, GetWalksThePrototypeChainAndPutValueRespectsIt)
{
    QJObjectBase* base = Plain();
    QJObjectBase* o = Plain();
    o->m_prototype = base;
    RValue inherited = WithAttr(Number(3), 7);
    JS_OrdinaryPut(base, "shared", &inherited, false);
    RValue got;
    JS_GetProperty(o, &got, "shared");
    EXPECT_EQ(Real(got), 3);
    JS_CallGetHook(o, &got, "shared");
    EXPECT_TRUE(got.Is(RValueKind::Unset));  // not an own property
    EXPECT_TRUE(JS_HasProperty(o, "shared"));
    JS_GetProperty(o, &got, "toString");  // from the base object prototype
    EXPECT_TRUE(JS_IsCallable(&got));

    // Writing an inherited data property makes an own one.
    RValue four = Number(4);
    JS_PutValue(o, &four, "shared", false);
    JS_CallGetHook(o, &got, "shared");
    EXPECT_EQ(Real(got), 4);
    JS_GetProperty(base, &got, "shared");
    EXPECT_EQ(Real(got), 3);

    // A read-only inherited property refuses the write; strict mode reports it.
    RValue read_only = WithAttr(Number(9), 0);
    JS_OrdinaryPut(base, "constant", &read_only, false);
    EXPECT_FALSE(JS_CanPut(o, "constant"));
    JS_PutValue(o, &four, "constant", true);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], "NoMessage");
    JS_CallGetHook(o, &got, "constant");
    EXPECT_TRUE(got.Is(RValueKind::Unset));
}

int g_setter_value = 0;
RValue* getter_body(CInstance*, CInstance*, RValue* result, int32_t, RValue**)
{
    value_from_real(result, 42);
    return result;
}
RValue* setter_body(CInstance*, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    if (argc > 0) g_setter_value = RValue_ToInt32(args[0]);
    return result;
}

TEST_F(Properties, AccessorPropertiesGoThroughTheirFunctions)
{
    QJObjectBase* o = Plain();
    RValue getter = Object(JS_CreateNativeFunctionObject(getter_body, 0, false));
    RValue setter = Object(JS_CreateNativeFunctionObject(setter_body, 1, false));
    RValue pair;
    JS_NewAccessorPair(&pair, &getter, &setter);
    pair.flags = 7;
    ASSERT_EQ(JS_OrdinaryPut(o, "answer", &pair, false), 1);
    RValue got;
    JS_GetValue(o, &got, "answer");
    EXPECT_EQ(Real(got), 42);
    RValue seven = Number(7);
    JS_PutValue(o, &seven, "answer", false);
    EXPECT_EQ(g_setter_value, 7);
    EXPECT_TRUE(JS_CanPut(o, "answer"));

    RValue getter_only;
    JS_NewAccessorPair(&getter_only, &getter, nullptr);
    getter_only.flags = 7;
    JS_OrdinaryPut(o, "frozen", &getter_only, false);
    EXPECT_FALSE(JS_CanPut(o, "frozen"));
}

TEST_F(Properties, ArgumentsAndArrayObjectsIndexTheirBacking)
{
    RValue a = Number(10);
    RValue b = Text("x");
    RValue* args[] = {&a, &b};
    QJObjectBase* fn = JS_CreateNativeFunctionObject(getter_body, 3, false);
    RValue arguments;
    JS_CreateArgumentsObject(&arguments, fn, 2, args, true);
    QJObjectBase* o = arguments.obj;
    RValue got;
    JS_CallGetHook(o, &got, "1");
    EXPECT_EQ(RValue_TextOf(&got), "x");
    JS_CallGetHook(o, &got, "");  // the empty name is index 0
    EXPECT_EQ(Real(got), 10);
    JS_CallGetHook(o, &got, "2");  // padded to the function's length
    EXPECT_TRUE(got.Is(RValueKind::Undefined));
    JS_CallGetHook(o, &got, "length");
    EXPECT_EQ(Real(got), 2);
    JS_CallGetHook(o, &got, "callee");
    EXPECT_EQ(got.obj, fn);
    RValue twenty = Number(20);
    JS_PutValue(o, &twenty, "0", false);
    JS_PutValue(o, &twenty, "9", false);  // past the backing: nothing
    JS_CallGetHook(o, &got, "0");
    EXPECT_EQ(Real(got), 20);
    RValue deleted;
    JS_OrdinaryDelete(o, &deleted, "1", false);
    EXPECT_EQ(deleted.real, 1.0);
    JS_OrdinaryDelete(o, &deleted, "7", false);
    EXPECT_EQ(deleted.real, 0.0);
    free_value(&b);  // the arguments object took its own copy

    // An "Array" object grows its backing when an element past the end is written.
    QJObjectBase* array = AllocObject(2, uint32_t(RValueKind::Unset), ObjectKind::ArrayLike, true);
    JS_InitPlainObject(array);
    array->m_class_name = k_ClassArray;
    QJObjectBase* backing = AllocObject(0, uint32_t(RValueKind::Unset), ObjectKind::Struct, false);
    value_from_object(&array->m_slots[1], backing);
    array->m_slot_count = 2;
    RValue v = Number(5);
    EXPECT_EQ(JS_ArrayPut(array, "3", &v, false), 1);
    EXPECT_EQ(backing->m_slot_count, 4u);
    EXPECT_TRUE(backing->m_slots[1].Is(RValueKind::Undefined));
    EXPECT_EQ(backing->m_slots[3].flags, 6u);
    RValue array_value = Object(array);
    RValue key = Number(3);
    ASSERT_TRUE(JS_ArrayGet(&array_value, &key, &got));
    EXPECT_EQ(Real(got), 5);
    key = Number(8);
    ASSERT_TRUE(JS_ArrayGet(&array_value, &key, &got));
    EXPECT_TRUE(got.Is(RValueKind::Undefined));
}

TEST_F(Properties, ToNumberReadsTheLanguagesSyntax)
{
    struct Case {
        const char* text;
        double expected;  // NaN: not a number
        bool int64;
    } cases[] = {
        {"  12  ", 12, false}, {"12ab", NAN, false},      {"0x1F", 31, false},
        {"0x", NAN, false},    {"0xFFFFFFFFF", 68719476735.0, true},
        {"", 0, false},        {" \t ", 0, false},         {"-Infinity", -INFINITY, false},
        {"Infinity", INFINITY, false}, {"+1.5e2", 150, false}, {".5", 0.5, false},
        {"abc", NAN, false},   {"\xC2\xA0" "7", 7, false},  // a no-break space leads
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RValue text = Text(c.text);
        RValue out;
        ASSERT_EQ(JS_ToNumber(&out, &text, false), k_JsOk);
        EXPECT_EQ(out.Is(RValueKind::Int64), c.int64);
        if (std::isnan(c.expected)) EXPECT_TRUE(std::isnan(NumberOf(out)));
        else EXPECT_EQ(NumberOf(out), c.expected);
        free_value(&text);
    }
    RValue hex = Text("0x10");
    RValue out;
    JS_ToNumber(&out, &hex, true);
    EXPECT_TRUE(out.Is(RValueKind::Int64));  // 64-bit wanted
    free_value(&hex);
    CInstance* inst = world.Add(100042, 0);
    RValue inst_value = Object(inst);
    JS_ToNumber(&out, &inst_value, false);
    EXPECT_EQ(out.real, 100042);
    // The conversions of the runtime below use this one now.
    RValue padded = Text(" 8 ");
    EXPECT_EQ(RValue_ToReal(&padded), 8);
    free_value(&padded);
}

TEST_F(Properties, IntegerConversions)
{
    struct Case {
        double in;
        double int32;
        double uint32;
    } cases[] = {
        {2147483648.0, -2147483648.0, 2147483648.0}, {-1.5, -1, 4294967295.0}, {4294967296.0, 0, 0},
        {NAN, 0, 0}, {INFINITY, 0, 0}, {-0.0, 0, 0}, {1e20, 0, 0}, {7.9, 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        RValue in = Number(c.in);
        RValue out;
        JS_ToInt32(&out, &in);
        EXPECT_EQ(out.real, c.int32);
        JS_ToUint32(&out, &in);
        EXPECT_EQ(out.real, c.uint32);
    }
}

TEST_F(Properties, ToStringAndToBoolean)
{
    RValue i32;
    i32.v32 = 5;
    i32.kind = uint32_t(RValueKind::Int32);
    RValue boolean;
    value_from_bool(&boolean, 1);
    RValue array;
    array.arr = RefArray_Create();
    array.kind = uint32_t(RValueKind::Array);
    RValue undefined;
    value_from_undefined(&undefined);
    struct Case {
        const char* name;
        RValue value;
        const char* text;
    } cases[] = {
        {"int32", i32, "5"},          {"true", boolean, "true"},      {"array", array, "[[unknown]]"},
        {"NaN", Number(NAN), "NaN"},  {"-inf", Number(-INFINITY), "-Infinity"},
        {"0.1", Number(0.1), "0.1"},  {"1e21", Number(1e21), "1e+21"}, {"undefined", undefined, "undefined"},
        {"-0", Number(-0.0), "0"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        RValue out;
        ASSERT_EQ(JS_ToString(&out, &c.value), k_JsOk);
        EXPECT_STREQ(RValue_GetTextOrEmpty(&out), c.text);
        free_value(&out);
    }
    QJObjectBase* o = Plain();
    RValue one = WithAttr(Number(1), 7);
    JS_OrdinaryPut(o, "a", &one, false);
    RValue object = Object(o);
    RValue out;
    JS_ToString(&out, &object);
    EXPECT_STREQ(RValue_GetTextOrEmpty(&out), "{ a : 1 }");
    free_value(&out);

    EXPECT_FALSE(JS_ToBoolean(&undefined));
    RValue nan = Number(NAN);
    RValue empty = Text("");
    RValue word = Text("no");
    EXPECT_FALSE(JS_ToBoolean(&nan));
    EXPECT_FALSE(JS_ToBoolean(&empty));
    EXPECT_TRUE(JS_ToBoolean(&word));
    EXPECT_TRUE(JS_ToBoolean(&object));
    EXPECT_FALSE(JS_ToBoolean(&array));
    EXPECT_EQ(Errors().back(), "unhandled type (2) for JS_ToBoolean");
    free_value(&empty);
    free_value(&word);
    free_value(&array);

    char buffer[40];
    JS_NumberToText(buffer, 1.0 / 3.0, 4, int(sizeof buffer));
    EXPECT_STREQ(buffer, "0.3333");
    JS_NumberToText(buffer, -0.0, 0, int(sizeof buffer));
    EXPECT_STREQ(buffer, "-0");
}

TEST_F(Properties, EqualitiesAndOrdering)
{
    RValue ab = Text("ab");
    RValue abc = Text("abc");
    RValue twelve = Text("12");
    RValue out;
    JS_LessThan(&out, &ab, &abc, true);
    EXPECT_EQ(out.real, 1.0);
    JS_LessThan(&out, &abc, &ab, true);
    EXPECT_EQ(out.real, 0.0);
    RValue n3 = Number(3);
    JS_LessThan(&out, &n3, &twelve, true);  // a number against a text: numbers
    EXPECT_EQ(out.real, 1.0);
    RValue nan = Number(NAN);
    JS_LessThan(&out, &nan, &n3, false);
    EXPECT_TRUE(out.Is(RValueKind::Undefined));
    RValue inf = Number(INFINITY);
    JS_LessThan(&out, &n3, &inf, true);
    EXPECT_EQ(out.real, 1.0);

    RValue n12 = Number(12);
    JS_AbstractEquals(&out, &n12, &twelve);
    EXPECT_EQ(out.real, 1.0);
    RValue boolean;
    value_from_bool(&boolean, 1);
    RValue one = Number(1);
    JS_AbstractEquals(&out, &boolean, &one);
    EXPECT_EQ(out.real, 1.0);
    RValue undefined;
    value_from_undefined(&undefined);
    RValue null_value;
    null_value.v64 = 0;
    null_value.kind = uint32_t(RValueKind::Null);
    JS_AbstractEquals(&out, &undefined, &null_value);
    EXPECT_EQ(out.real, 1.0);
    JS_AbstractEquals(&out, &nan, &nan);
    EXPECT_EQ(out.real, 0.0);

    EXPECT_TRUE(JS_StrictEquals(&one, &boolean));
    EXPECT_FALSE(JS_StrictEquals(&n12, &twelve));
    RValue i64;
    value_from_int64(&i64, 1);
    EXPECT_TRUE(JS_StrictEquals(&one, &i64));
    EXPECT_FALSE(JS_StrictEquals(&i64, &one));  // a left 64-bit integer equals nothing
    EXPECT_TRUE(JS_SameValue(&ab, &ab));
    EXPECT_FALSE(JS_SameValue(&one, &boolean));
    QJObjectBase* o = Plain();
    RValue a = Object(o);
    RValue b = Object(o);
    EXPECT_TRUE(JS_StrictEquals(&a, &b));
    free_value(&ab);
    free_value(&abc);
    free_value(&twelve);
}

} // namespace
