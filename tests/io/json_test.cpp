// JSON: json_stringify and json_parse over values (tagged strings, 64-bit integers, cycles,
// references, replacer and reviver), json_encode and json_decode over maps and lists, json-c's
// text forms and the tokener's nesting limit.
#include <json-c/json.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/reference.h"
#include "engine/core/value_text.h"
#include "engine/io/json.h"
#include "engine/script/calls.h"
#include "engine/script/maths_group.h"
#include "tests/io/ds_fixture.h"

using namespace dstest;

namespace {

class JsonTest : public DsTest {
protected:
    void SetUp() override
    {
        DsTest::SetUp();
        Json_SupplyBuiltins();
        BuiltinRows_Register(BuiltinRegistrar::File);
        g_seen().clear();
        Builtin_Register("test_record_hook", record_hook, 2);
        Builtin_Register("test_double_numbers", double_numbers, 2);
        Builtin_Register("test_nested_stringify", nested_stringify, 2);
    }

    // A struct with members added in order (new names take ascending variable ids).
    static Val Struct(std::vector<std::pair<const char*, Val>> members)
    {
        Val s;
        RValue_NewStruct(&s.v);
        s.v.flags = 0;
        for (auto& [name, value] : members) s.v.obj->AddRValue(name, &value.v, 7);
        return s;
    }
    static Val Method(const char* builtin)
    {
        Val m;
        MakeMethodValue(&m.v, Builtin_IndexOf(builtin), nullptr);
        return m;
    }
    std::string Stringify(std::vector<Val> args) { return Call("json_stringify", std::move(args)).Text(); }
    Val Parse(std::vector<Val> args) { return Call("json_parse", std::move(args)); }
    static Val Member(const Val& s, const char* name)
    {
        RValue* m = s.v.Is(RValueKind::Object) ? s.v.obj->FindMemberByName(name) : nullptr;
        return m != nullptr ? Val::Of(*m) : Val();
    }
    Val MapValue(const Val& map, const char* key) { return Call("ds_map_find_value", {map, key}); }

    // Every (key, value text) a replacer or reviver saw.
    static std::vector<std::string>& g_seen()
    {
        static std::vector<std::string> seen;
        return seen;
    }
    // Records its call and hands the value back unchanged.
    static void record_hook(RValue& result, CInstance*, CInstance*, int, RValue* args)
    {
        const bool is_struct = args[1].Is(RValueKind::Object);
        g_seen().push_back(RValue_TextOf(&args[0]) + "=" + (is_struct ? "struct" : RValue_TextOf(&args[1])));
        value_copy_construct(&result, &args[1]);
    }
    static void double_numbers(RValue& result, CInstance*, CInstance*, int, RValue* args)
    {
        if (args[1].Is(RValueKind::Number)) value_from_real(&result, args[1].real * 2);
        else value_copy_construct(&result, &args[1]);
    }
    // A replacer that stringifies every number with no replacer of its own.
    static void nested_stringify(RValue& result, CInstance* self, CInstance*, int, RValue* args)
    {
        if (!args[1].Is(RValueKind::Number)) {
            value_copy_construct(&result, &args[1]);
            return;
        }
        RValue* inner[1] = {&args[1]};
        Builtin_Call(self, self, result, 1, Builtin_IndexOf("json_stringify"), inner);
    }
};

TEST_F(JsonTest, StringifyWritesNumbersAsDoublesInThePlainForm)
{
    Val s = Struct({{"a", 1}, {"b", Val::Array({1, 2})}, {"c", Val::Bool(true)}});
    EXPECT_EQ(Stringify({s}), R"({"a":1.0,"b":[1.0,2.0],"c":true})");
    struct Case {
        Val value;
        const char* text;
    } cases[] = {
        {0.1, "0.10000000000000001"},
        {-0.0, "-0.0"},
        {1e300, "1.0000000000000001e+300"},
        {"a/b\"\\\n\x01\xc3\xa9", R"("a\/b\"\\\n\u0001)" "\xc3\xa9\""},
        {Val(), "null"},
        {Val::Int64(5), "5"},
        {Val::Int64(2147483647), "2147483647.0"},
        {Val::Int64(-2147483647), "-2147483647"},
        {Val::Int64(-2147483648LL), "-2147483648.0"},
        {Val::Int64((1LL << 60) + 1), R"("@i64@1000000000000001$i64$")"},
        {Val::Int64(-1), "-1"},
        {Val::Int64(INT64_MIN + 1), R"("@i64@8000000000000001$i64$")"},
        {std::nan(""), R"("@@nan$$")"},
        {INFINITY, R"("@@infinity$$")"},
        {-INFINITY, R"("@@-infinity$$")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Stringify({c.value}), c.text);
    }
    // 2^60 is exact as a double: a number, not a tag.
    EXPECT_EQ(Stringify({Val::Int64(1LL << 60)}), "1.152921504606847e+18");
}

TEST_F(JsonTest, PrettyFormIndentsByTwoSpaces)
{
    Val s = Struct({{"a", 1}, {"b", Val::Array({2, Struct({})})}});
    EXPECT_EQ(Stringify({s, Val::Bool(true)}), "{\n  \"a\":1.0,\n  \"b\":[\n    2.0,\n    {\n    }\n  ]\n}");
}

TEST_F(JsonTest, TaggedStringsReadBackAsTheirValues)
{
    Val nan = Parse({Stringify({std::nan("")}).c_str()});
    EXPECT_TRUE(std::isnan(nan.v.real) && nan.v.Is(RValueKind::Number));
    EXPECT_EQ(Parse({R"("@@infinity$$")"}).Num(), INFINITY);
    EXPECT_EQ(Parse({R"("@@-infinity$$")"}).Num(), -INFINITY);
    const int64_t big = (1LL << 60) + 1;
    Val back = Parse({Stringify({Val::Int64(big)}).c_str()});
    ASSERT_TRUE(back.v.Is(RValueKind::Int64));
    EXPECT_EQ(back.v.v64, big);
    Val negative = Parse({R"("@i64@8000000000000001$i64$")"});
    EXPECT_EQ(negative.v.v64, INT64_MIN + 1);
    // With the tag switch on, or without the closing mark, they stay strings.
    EXPECT_EQ(Parse({R"("@@nan$$")", Val(), Val::Bool(true)}).Text(), "@@nan$$");
    for (const char* text : {R"("@i64@10")", R"("@i64@$i64$")", R"("@@nanx$$")"}) {
        SCOPED_TRACE(text);
        Val v = Parse({text});
        EXPECT_TRUE(v.v.Is(RValueKind::String));
        Val decoded = Call("json_decode", {(std::string("{\"k\":") + text + "}").c_str()});
        EXPECT_TRUE(MapValue(decoded, "k").v.Is(RValueKind::String));
    }
}

TEST_F(JsonTest, ParseGivesInt64AboveTheInt32RangeAndDecodeSaturates)
{
    struct Case {
        const char* text;
        bool int64;
        double value;
        double decoded;
    } cases[] = {
        {"3000000000", true, 3000000000.0, 2147483647},
        {"-3000000000", true, -3000000000.0, -2147483648.0},
        {"2147483647", false, 2147483647, 2147483647},
        {"-2147483647", false, -2147483647, -2147483647},
        {"12", false, 12, 12},
        {"1.5", false, 1.5, 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Val v = Parse({c.text});
        EXPECT_EQ(v.v.Is(RValueKind::Int64), c.int64);
        EXPECT_EQ(c.int64 ? double(v.v.v64) : v.Num(), c.value);
        Val map = Call("json_decode", {c.text});
        EXPECT_EQ(MapValue(map, "default").Num(), c.decoded);
    }
}

TEST_F(JsonTest, ParseBuildsStructsAndArraysInTextOrder)
{
    Val v = Parse({R"({"name":"Ash","deck":["wood",2,true,null],"inner":{"x":false}})"});
    ASSERT_TRUE(v.v.Is(RValueKind::Object));
    EXPECT_STREQ(v.v.obj->m_class_name, "___struct___");
    EXPECT_EQ(Member(v, "name").Text(), "Ash");
    Val deck = Member(v, "deck");
    ASSERT_EQ(deck.Length(), 4);
    EXPECT_EQ(deck.At(0).Text(), "wood");
    EXPECT_EQ(deck.At(1).Num(), 2);
    EXPECT_TRUE(deck.At(2).v.Is(RValueKind::Bool));
    EXPECT_TRUE(deck.At(3).IsUndefined());
    EXPECT_TRUE(Member(Member(v, "inner"), "x").v.Is(RValueKind::Bool));
    // Back to text in the same order.
    EXPECT_EQ(Stringify({v}), R"({"name":"Ash","deck":["wood",2.0,true,null],"inner":{"x":false}})");
    EXPECT_TRUE(Parse({"null"}).IsUndefined());
    EXPECT_TRUE(Parse({""}).IsUndefined());
}

TEST_F(JsonTest, CyclesBecomeNullAtTheRepetitionOnly)
{
    Val a = Val::Array({1});
    RefArray_EnsureLength(a.v.arr, 2);
    value_copy_construct(&a.v.arr->m_items[1], &a.v);
    EXPECT_EQ(Stringify({a}), "[1.0,null]");
    value_assign_real(&a.v.arr->m_items[1], 0);  // break the cycle for the collector's sake

    Val inner = Struct({{"v", 1}});
    Val s = Struct({{"first", inner}, {"second", inner}});
    s.v.obj->AddRValue("self", &s.v, 7);
    EXPECT_EQ(Stringify({s}), R"({"first":{"v":1.0},"second":{"v":1.0},"self":null})");
}

// A struct chain and an array nest a hundred thousand deep, as a script could build them:
// json_stringify turns what lies past the value-text depth bound into null, as it does a
// cycle, instead of running out of stack.
TEST_F(JsonTest, AHundredThousandDeepChainConvertsToTheDepthBound)
{
    constexpr int k_links = 100000;
    Val top = Struct({});
    RValue at = top.v;
    for (int i = 0; i < k_links; ++i) {
        Val next = Struct({});
        at.obj->AddRValue("next", &next.v, 7);
        at = next.v;
    }
    std::string expected;
    for (int i = 0; i < k_ValueTextMaxDepth; ++i) expected += "{\"next\":";
    expected += "null";
    for (int i = 0; i < k_ValueTextMaxDepth; ++i) expected += "}";
    EXPECT_EQ(Stringify({top}), expected);

    Val outer = Val::Array({});
    at = outer.v;
    for (int i = 0; i < k_links; ++i) {
        Val inner = Val::Array({});
        RefArray_EnsureLength(at.arr, 1);
        value_copy_construct(&at.arr->m_items[0], &inner.v);
        at = inner.v;
    }
    expected.clear();
    for (int i = 0; i < k_ValueTextMaxDepth; ++i) expected += "[";
    expected += "null";
    for (int i = 0; i < k_ValueTextMaxDepth; ++i) expected += "]";
    EXPECT_EQ(Stringify({outer}), expected);
}

TEST_F(JsonTest, StructMembersComeFromTheChainWithoutMethods)
{
    Val proto = Struct({{"shared", 2}, {"name", "proto"}});
    Val s = Struct({{"name", "own"}});
    s.v.obj->m_prototype = proto.v.obj;
    Val method = Method("test_record_hook");
    s.v.obj->AddRValue("act", &method.v, 7);
    Val unset;
    value_init_unset(&unset.v);
    s.v.obj->AddRValue("gone", &unset.v, 7);
    EXPECT_EQ(Stringify({s}), R"({"name":"own","shared":2.0})");
    EXPECT_EQ(Stringify({method}), "{}");
}

// The runtime's own "@@" members (a constructor's statics marker on the prototype, a dispose
// hook) stay out of the text, so text read back gains no members its struct did not have.
TEST_F(JsonTest, TheRuntimesOwnMembersStayOutOfTheText)
{
    Val proto = Struct({{"shared", 2}});
    Val ready = Val(1.0);
    proto.v.obj->AddRValue("@@StaticsReady@@", &ready.v, 7);
    Val s = Struct({{"name", "own"}});
    s.v.obj->m_prototype = proto.v.obj;
    s.v.obj->AddRValue("@@Dispose@@", &ready.v, 7);
    EXPECT_EQ(Stringify({s}), R"({"name":"own","shared":2.0})");
}

TEST_F(JsonTest, ReplacerSeesOutsideInAndReviverSeesChildrenFirst)
{
    Val s = Struct({{"a", Val::Array({1, 2})}, {"b", "x"}});
    Stringify({s, Val::Bool(false), Method("test_record_hook")});
    EXPECT_EQ(g_seen(), (std::vector<std::string>{"=struct", "a=[ 1,2 ]", "0=1", "1=2", "b=x"}));

    g_seen().clear();
    Parse({R"({"a":[1,2],"b":"x"})", Method("test_record_hook")});
    EXPECT_EQ(g_seen(), (std::vector<std::string>{"1=2", "0=1", "a=[ 1,2 ]", "b=x", "=struct"}));

    // Results replace the values on both sides.
    EXPECT_EQ(Stringify({Val::Array({1, 2}), Val::Bool(false), Method("test_double_numbers")}), "[2.0,4.0]");
    EXPECT_EQ(Parse({"[1,2.5]", Method("test_double_numbers")}).Nums(), (std::vector<double>{2, 5}));
}

TEST_F(JsonTest, ANestedCallPutsTheOuterReplacerBack)
{
    // The replacer stringifies each number itself; the outer call keeps its replacer after.
    Val text = Call("json_stringify", {Val::Array({1, "y", 3}), Val::Bool(false), Method("test_nested_stringify")});
    EXPECT_EQ(text.Text(), R"(["1.0","y","3.0"])");
    EXPECT_EQ(Stringify({Val::Array({4})}), "[4.0]");
}

TEST_F(JsonTest, ReferencesTravelAsTaggedStringsWhileValid)
{
    Val list = Call("ds_list_create");
    Val map = Call("ds_map_create");
    const std::string list_text = Stringify({list});
    EXPECT_EQ(list_text, "\"@ref ds_list(" + std::to_string(Slot(list)) + ")\"");
    EXPECT_EQ(Stringify({map}), "\"@ref ds_map(" + std::to_string(Slot(map)) + ")\"");
    Val unknown;
    value_from_ref(&unknown.v, 0x7000001, 3);
    EXPECT_EQ(Stringify({unknown}), R"("@ref unknown")");

    // Assets by name, through the installed look-ups.
    Asset_SetFindByName([](const char* name, int32_t* kind, int32_t* index) {
        if (std::string(name) != "sCard") return false;
        *kind = 1;
        *index = 4;
        return true;
    });
    Asset_SetNameOf([](int32_t kind, int32_t index) -> const char* { return kind == 1 && index == 4 ? "sCard" : nullptr; });
    ReferenceCheck saved_check = Reference_Check();
    Reference_SetCheck([](int32_t type, int32_t index) {
        if (type == k_RefSprite) return index == 4;
        Val handle;
        value_from_ref(&handle.v, type, index);
        return Ds_Exists(&handle.v, Ds_TypeOfReference(type));
    });
    Val sprite;
    value_from_ref(&sprite.v, k_RefSprite, 4);
    EXPECT_EQ(Stringify({sprite}), R"x("@ref sprite(sCard)")x");
    Val back = Parse({R"x("@ref sprite(sCard)")x"});
    ASSERT_TRUE(back.v.Is(RValueKind::Ref));
    EXPECT_EQ(back.v.v64, sprite.v.v64);
    Val list_back = Parse({list_text.c_str()});
    ASSERT_TRUE(list_back.v.Is(RValueKind::Ref));
    EXPECT_EQ(list_back.v.v64, list.v.v64);
    // Gone, foreign or malformed: undefined.
    Call("ds_list_destroy", {list});
    for (const char* text : {list_text.c_str(), R"x("@ref sprite(sOther)")x", R"x("@ref font(sCard)")x",
                             R"("@ref ds_map")", R"x("@ref ds_map(x)")x", R"x("@ref nothing(1)")x"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(Parse({text}).IsUndefined());
    }
    Reference_SetCheck(saved_check);
    Asset_SetFindByName(nullptr);
    Asset_SetNameOf(nullptr);
}

TEST_F(JsonTest, NestingUpTo128LevelsParses)
{
    auto nested = [](int depth) { return std::string(size_t(depth), '[') + std::string(size_t(depth), ']'); };
    Val deep = Parse({nested(100).c_str()});
    EXPECT_EQ(deep.Length(), 1);
    EXPECT_EQ(Parse({nested(128).c_str()}).Length(), 1);
    Errors().clear();
    Parse({nested(129).c_str()});
    EXPECT_EQ(LastError(), "JSON parse error : nesting too deep");
}

TEST_F(JsonTest, MisuseRaisesTheExactMessages)
{
    ExpectErrors({
        {"json_stringify", {}, "json_stringify expects a parameter"},
        {"json_parse", {5}, "json_parse : expects a string argument"},
        {"json_parse", {"{"}, "JSON parse error : unexpected end of data"},
        {"json_parse", {"x"}, "JSON parse error : unexpected character"},
    });
}

TEST_F(JsonTest, DecodeWrapsWhatIsNoObjectUnderDefault)
{
    Val text = Call("json_decode", {"x"});
    EXPECT_EQ(MapValue(text, "default").Text(), "x");
    Val number = Call("json_decode", {7});
    EXPECT_EQ(MapValue(number, "default").Num(), 7);
    Val array = Call("json_decode", {R"([1,{"k":"v"},[true]])"});
    EXPECT_EQ(Call("ds_map_is_list", {array, "default"}).Num(), 1);
    Val list = Val::Of(Ref(k_RefDsList, int32_t(MapValue(array, "default").Num())).v);
    EXPECT_EQ(Call("ds_list_size", {list}).Num(), 3);
    EXPECT_EQ(Call("ds_list_is_map", {list, 1}).Num(), 1);
    EXPECT_EQ(Call("ds_list_is_list", {list, 2}).Num(), 1);
    EXPECT_EQ(Call("ds_list_find_value", {list, 0}).Num(), 1);

    Val object = Call("json_decode", {R"({"b":true,"n":null,"m":{"deep":"@@nan$$"}})"});
    EXPECT_EQ(MapValue(object, "b").Num(), 1);
    EXPECT_TRUE(MapValue(object, "n").IsUndefined());
    EXPECT_EQ(Call("ds_map_is_map", {object, "m"}).Num(), 1);
    Val inner = Val::Of(Ref(k_RefDsMap, int32_t(MapValue(object, "m").Num())).v);
    EXPECT_TRUE(std::isnan(MapValue(inner, "deep").Num()));
    // Destroying the outer map destroys what it owns.
    const int32_t maps = LiveMaps();
    Call("ds_map_destroy", {object});
    EXPECT_EQ(LiveMaps(), maps - 2);
}

TEST_F(JsonTest, EncodeWritesNestedStructuresInPlace)
{
    Val map = Call("json_decode", {R"({"list":[1,"two",{"x":null}],"flag":false})"});
    const std::string plain = Call("json_encode", {map}).Text();
    // The map's own order is its iteration order; both members come back in either form.
    Val again = Call("json_decode", {plain.c_str()});
    EXPECT_EQ(Call("json_encode", {again}).Text(), plain);
    EXPECT_NE(plain.find(R"("list":[1.0,"two",{"x":null}])"), std::string::npos) << plain;
    EXPECT_NE(plain.find(R"("flag":0.0)"), std::string::npos) << plain;
    EXPECT_NE(Call("json_encode", {map, Val::Bool(true)}).Text().find("\n  \"flag\":0.0"), std::string::npos);
    // A missing map gives the empty text.
    EXPECT_EQ(Call("json_encode", {999}).Text(), "");
    EXPECT_EQ(Call("json_encode", {-1}).Text(), "");
    // A nested map that names itself is written once.
    Val loop = Call("ds_map_create");
    Call("ds_map_add_map", {loop, "me", loop});
    EXPECT_EQ(Call("json_encode", {loop}).Text(), R"({"me":null})");
    Call("ds_map_delete", {loop, "me"});
}

TEST_F(JsonTest, SpacedTextAndTextIntoMaps)
{
    Val map = Call("ds_map_create");
    std::string text = "unchanged";
    EXPECT_TRUE(DsMap_ToJsonText(Slot(map), &text));
    EXPECT_EQ(text, "{ }");
    Call("ds_map_add", {map, "k", "v"});
    EXPECT_TRUE(DsMap_ToJsonText(Slot(map), &text));
    EXPECT_EQ(text, R"({ "k": "v" })");
    EXPECT_FALSE(DsMap_ToJsonText(999, &text));

    // Into a new map, or added to an existing one (answer -1); texts that are no object fail.
    const int32_t made = DsMap_FromJsonText(R"({"a":1})", -1);
    ASSERT_GE(made, 0);
    EXPECT_EQ(DsMap_FromJsonText(R"({"b":2,"k":"other"})", Slot(map)), -1);
    EXPECT_EQ(MapValue(map, "b").Num(), 2);
    EXPECT_EQ(MapValue(map, "k").Text(), "v");  // the add operation keeps the first value
    const int32_t maps = LiveMaps();
    for (const char* bad : {"[1]", "3", "{", "", "null"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(DsMap_FromJsonText(bad, -1), -1);
    }
    EXPECT_EQ(LiveMaps(), maps);
}

}  // namespace

namespace {

// json_decode's quick road for plain objects against the usual road through json-c's tree:
// the same maps and lists (compared through their encoded text, which walks every nested
// structure), and for text outside the plain subset, nothing made so the usual road decides.
TEST_F(JsonTest, PlainObjectsDecodeQuicklyToWhatTheTreeGives)
{
    const char* const plain[] = {
        R"({"glyphs": {"32": {"character": 32, "x": 1, "y": -1, "w": 6, "h": 23, "offset": 0, "shift": 6},
            "33": {"character": 33, "x": 9, "y": 1, "w": 3, "h": 23, "offset": 2, "shift": 8}}, "mvc": "1.0"})",
        R"({"esc": "q\" b\\ s\/ n\n t\t r\r b\b f\f", "": "empty key", "sp ace": " "})",
        R"({"d": [1.5, -2.25e3, 1E-2, 0.1, 2e+2, -0.0, 1.0], "i": [0, -7, 2147483647, 2147483648, -2147483649]})",
        R"({"big": 999999999999999999, "small": -999999999999999999})",
        R"( { "nested" : [ [ ] , { } , [ { "a" : [ true , false , null ] } ] ] }   )",
        "{\n\t\"tags\": [\"@@nan$$\", \"@@inf$$\", \"@@-inf$$\", \"@plain\"],\r\n\"deep\": {\"m\": {\"n\": {\"o\": 1}}}\n}",
        R"({"order": 1, "is": 2, "text": 3, "order2": {"z": 1, "a": 2}})",
        "{}",
    };
    for (const char* text : plain) {
        SCOPED_TRACE(text);
        bool ok = false;
        json_object* tree = Json_ParseTree(text, &ok, nullptr);
        ASSERT_TRUE(ok && json_object_is_type(tree, json_type_object));
        const int32_t before = LiveMaps();
        const int32_t usual = JsonObject_ToDsMap(tree);
        json_object_put(tree);
        const int32_t made_by_usual = LiveMaps() - before;
        int32_t quick = -1;
        ASSERT_TRUE(Json_DecodePlainObject(text, &quick));
        EXPECT_EQ(LiveMaps() - before, 2 * made_by_usual);
        const std::string want = Call("json_encode", {Ref(k_RefDsMap, usual)}).Text();
        EXPECT_EQ(Call("json_encode", {Ref(k_RefDsMap, quick)}).Text(), want);
        // Through the built-in as the game calls it.
        EXPECT_EQ(Call("json_encode", {Call("json_decode", {text})}).Text(), want);
    }

    std::string deep;
    for (int i = 0; i < 40; ++i) deep += "{\"k\":";
    deep += "1";
    for (int i = 0; i < 40; ++i) deep += "}";
    const std::string others[] = {
        R"({"u": "caf\u00e9"})", "{\"raw\": \"caf\xC3\xA9\"}", "{\"tab\": \"a\tb\"}", R"({"a": 1, "a": 2})",
        R"({/* note */ "a": 1})", R"({"a": [1, 2,]})", R"({"a": 1,})", R"([{"a": 1}])", R"({"n": 1234567890123456789})",
        R"({"z": -0})", R"({"huge": 1e999})", R"({"n": NaN})", R"({'a': 1})", R"({"a": 1} x)", R"({"t": True})",
        R"({"lead": 01})", R"({"a": 1}{"b": 2})", "{\"a\": 1}\f", R"({"a" 1})", R"({"a": .5})", R"({"a": 1.})",
        R"({"a": tru})", R"({"a": "unterminated})", deep, "", "   ",
    };
    for (const std::string& text : others) {
        SCOPED_TRACE(text);
        const int32_t before = LiveMaps();
        int32_t quick = -7;
        EXPECT_FALSE(Json_DecodePlainObject(text.c_str(), &quick));
        EXPECT_EQ(quick, -7);
        EXPECT_EQ(LiveMaps(), before);
    }
}

}  // namespace
