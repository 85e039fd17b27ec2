// The fast paths of array_length, array_push, variable_struct_get and variable_struct_set:
// each case runs once through the built-in call (which takes the fast path when it accepts)
// and once through the built-in's own function alone, on twin values, and both must end the
// same; the fast path must decline whatever it cannot do.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/script/builtin_fast_paths.h"
#include "engine/script/knl/knl.h"

#include "tests/script/builtins_misc_fixture.h"

using namespace misctest;

namespace {

// An array of n numbers 0 .. n-1 whose block has room past its end when room is set.
Val NumbersArray(int n, bool room)
{
    Val a = Val::Array({});
    if (n > 0) {
        RefArray_EnsureLength(a.v.arr, n);
        for (int i = 0; i < n; ++i) value_from_real(&a.v.arr->m_items[i], i);
    }
    if (room) {
        RefArray_EnsureLength(a.v.arr, n + 1);
        RefArray_Shrink(a.v.arr, n);
    }
    return a;
}

class FastPaths : public MiscTest {
protected:
    Val NewStructVal() { return Val::Of(Object(NewStruct())); }
    BuiltinFastPath FastOf(const char* name)
    {
        const int32_t index = Builtin_IndexOf(name);
        EXPECT_GE(index, 0) << name;
        return index >= 0 ? Builtin_FastPathOf(index) : nullptr;
    }
    // The call through the built-in call path; answers whether the fast path took it (asked
    // of the fast path itself on a twin of the arguments first).
    bool CallFast(const char* name, std::vector<Val>& args, Val& result)
    {
        BuiltinFastPath fast = FastOf(name);
        EXPECT_NE(fast, nullptr) << name;
        std::vector<RValue*> pointers;
        for (Val& a : args) pointers.push_back(&a.v);
        Val probe;
        // A declining fast path changes nothing, so asking first changes nothing either way.
        const bool took = fast != nullptr && fast(probe.v, int(pointers.size()), pointers.data());
        if (took) {
            result = probe;
            return true;
        }
        Builtin_Call(self_, self_, result.v, int(pointers.size()), Builtin_IndexOf(name), pointers.data());
        return false;
    }
    // The built-in's own function, with its arguments side by side and undefined past them.
    Val PlainCall(const char* name, std::vector<Val> args)
    {
        BuiltinFn function = nullptr;
        int32_t registered = 0;
        Builtin_GetEntry(Builtin_IndexOf(name), nullptr, &function, &registered);
        std::vector<RValue> values(std::max<size_t>(args.size(), size_t(std::max(registered, 0))) + 1);
        for (RValue& v : values) {
            value_from_undefined(&v);
            v.flags = 0;
        }
        for (size_t i = 0; i < args.size(); ++i) values[i] = args[i].v;
        Val result;
        // Errors name the current built-in, as the call path sets it.
        const BuiltinFunction* saved = Builtin_Current();
        Builtin_SetCurrent(Builtin_Entry(Builtin_IndexOf(name)));
        if (function != nullptr) function(result.v, self_, self_, int(args.size()), values.data());
        Builtin_SetCurrent(saved);
        return result;
    }
};

TEST_F(FastPaths, OnlyTheirOwnBuiltinsHaveThem)
{
    for (const char* name : {"array_length", "array_push", "variable_struct_get", "variable_struct_set",
                             "struct_get", "struct_set", "string"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(FastOf(name), nullptr);
    }
    for (const char* name : {"array_pop", "array_create", "variable_instance_exists", "struct_exists"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(FastOf(name), nullptr);
    }
    // A built-in rebound to another function loses its fast path.
    Builtin_Find("array_push", [](RValue&, CInstance*, CInstance*, int, RValue*) {});
    EXPECT_EQ(FastOf("array_push"), nullptr);
}

TEST_F(FastPaths, ArrayPushTakesOnlyAPlainValueIntoRoomPastTheEnd)
{
    struct Case {
        const char* what;
        std::function<Val()> target;
        Val value;
        int argc;  // 2, or 3 with the value pushed twice
        bool fast;
    };
    const Case cases[] = {
        {"number into room", [] { return NumbersArray(3, true); }, 7, 2, true},
        {"number into a full block", [] { return NumbersArray(3, false); }, 7, 2, false},
        {"number into an empty array", [] { return Val::Array({}); }, 7, 2, false},
        {"string into room", [] { return NumbersArray(3, true); }, "text", 2, false},
        {"array into room", [] { return NumbersArray(3, true); }, Val::Array({1}), 2, false},
        {"two values", [] { return NumbersArray(3, true); }, 7, 3, false},
        {"undefined into room", [] { return NumbersArray(3, true); }, Val(), 2, true},
        {"into a number", [] { return Val(4); }, 7, 2, false},
        {"into an immutable array",
         [] {
             Val a = NumbersArray(3, true);
             a.v.arr->m_flags |= k_RefArrayImmutable;
             return a;
         },
         7, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Errors().clear();
        Val fast_target = c.target();
        Val plain_target = c.target();
        std::vector<Val> fast_args{fast_target, c.value};
        std::vector<Val> plain_args{plain_target, c.value};
        if (c.argc == 3) {
            fast_args.push_back(c.value);
            plain_args.push_back(c.value);
        }
        Val fast_result;
        EXPECT_EQ(CallFast("array_push", fast_args, fast_result), c.fast);
        const std::vector<std::string> fast_errors = Errors();
        Errors().clear();
        Val plain_result = PlainCall("array_push", plain_args);
        EXPECT_EQ(Errors(), fast_errors);
        EXPECT_TRUE(fast_result.IsUndefined());
        EXPECT_EQ(fast_target.Length(), plain_target.Length());
        EXPECT_EQ(fast_target.Text(), plain_target.Text());
    }
}

// A push writes into the array it is given, whoever else holds it: the copy held elsewhere
// sees the new element on both paths.
TEST_F(FastPaths, ArrayPushWritesIntoASharedArray)
{
    Val a = NumbersArray(2, true);
    Val held = a;
    std::vector<Val> args{a, 9};
    Val result;
    EXPECT_TRUE(CallFast("array_push", args, result));
    EXPECT_EQ(held.Length(), 3);
    EXPECT_DOUBLE_EQ(held.At(2).Num(), 9);
    EXPECT_EQ(held.v.arr, a.v.arr);
}

TEST_F(FastPaths, ArrayLengthMatchesTheBuiltin)
{
    const std::vector<Val> targets = {NumbersArray(5, true), Val::Array({}), Val(3), Val("text"), Val()};
    for (const Val& target : targets) {
        SCOPED_TRACE(target.Text());
        std::vector<Val> args{target};
        Val fast_result;
        EXPECT_TRUE(CallFast("array_length", args, fast_result));
        EXPECT_EQ(fast_result.Text(), PlainCall("array_length", {target}).Text());
        EXPECT_TRUE(fast_result.v.Is(RValueKind::Number));
    }
    std::vector<Val> none;
    Val result;
    EXPECT_FALSE(CallFast("array_length", none, result));
}

// string(x) takes a whole number in place and leaves everything else, formats included, to
// the built-in; what it makes is the built-in's text, a string of its own.
TEST_F(FastPaths, StringTakesOnlyAWholeNumber)
{
    struct Case {
        std::vector<Val> args;
        bool fast;
    };
    const Case cases[] = {
        {{0}, true},      {{-0.0}, true},       {{12345}, true}, {{-7}, true},   {{1e18}, true},
        {{2.5}, false},   {{1e19}, false},      {{"k"}, false},  {{Val()}, false}, {{Val::Array({1})}, false},
        {{"{0}", 1}, false}, {{3, 4}, false},
    };
    for (const Case& c : cases) {
        std::vector<Val> args = c.args;
        SCOPED_TRACE(args[0].Text() + " with " + std::to_string(args.size()) + " arguments");
        Val fast_result;
        EXPECT_EQ(CallFast("string", args, fast_result), c.fast);
        const Val plain = PlainCall("string", c.args);
        EXPECT_TRUE(fast_result.v.Is(RValueKind::String));
        EXPECT_EQ(fast_result.Text(), plain.Text());
        if (c.fast) {
            EXPECT_EQ(fast_result.v.str->m_count, 1);
            EXPECT_EQ(fast_result.v.str->m_name_stamp, 0u) << "a new text names no variable yet";
        }
    }
}

TEST_F(FastPaths, StructGetAndSetTakeOnlyPlainMembers)
{
    Val key("fast_path_member");
    Val other_key("fast_path_other");
    Val never_used("fast_path_never_used_name");
    Val list = Val::Array({1, 2});
    // The keys remember their ids once a built-in has looked them up.
    Val warm = NewStructVal();
    Call("variable_struct_set", {warm, key, 1});
    Call("variable_struct_set", {warm, other_key, 1});

    struct Case {
        const char* what;
        const char* builtin;
        std::function<Val()> target;
        std::vector<Val> rest;  // the arguments after the target
        bool fast;
    };
    auto with_member = [&](Val value) {
        return [&, value] {
            Val s = NewStructVal();
            Call("variable_struct_set", {s, key, value});
            return s;
        };
    };
    auto empty = [this] { return NewStructVal(); };
    const Case cases[] = {
        {"get a number", "variable_struct_get", with_member(5), {key}, true},
        {"get a string", "variable_struct_get", with_member("text"), {key}, true},
        {"get an array", "variable_struct_get", with_member(list), {key}, false},
        {"get a missing member", "variable_struct_get", with_member(5), {other_key}, false},
        {"get by a key never looked up", "variable_struct_get", with_member(5), {Val("fast_path_member")}, false},
        {"get a name nothing has", "variable_struct_get", empty, {never_used}, false},
        {"get from a number", "variable_struct_get", [] { return Val(100001); }, {key}, false},
        {"set a number over a number", "variable_struct_set", with_member(5), {key, 6}, true},
        {"set a new member", "variable_struct_set", empty, {key, 6}, true},
        {"set a string", "variable_struct_set", with_member(5), {key, "text"}, false},
        {"set a number over a string", "variable_struct_set", with_member("text"), {key, 6}, false},
        // A set looks a new key up itself (a dictionary's first write of each key); the names
        // the general path refuses with an error are left to it.
        {"set by a key never looked up", "variable_struct_set", empty, {Val("fast_path_member"), 6}, true},
        {"set by an empty key", "variable_struct_set", empty, {Val(""), 6}, false},
        {"set by an internal name", "variable_struct_set", empty, {Val("@@fast_path_internal"), 6}, false},
        {"set a string by a key never looked up", "variable_struct_set", empty, {Val("fast_path_member"), "text"}, false},
        {"set on an instance", "variable_struct_set", [] { return Val(100001); }, {key, 6}, false},
        {"set with a missing value", "variable_struct_set", with_member(5), {key}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Errors().clear();
        Val fast_target = c.target();
        Val plain_target = c.target();
        std::vector<Val> fast_args{fast_target};
        std::vector<Val> plain_args{plain_target};
        for (const Val& r : c.rest) {
            // Every argument a twin of its own, so a key's remembered id is the case's own.
            fast_args.push_back(r.v.Is(RValueKind::String) && r.v.str != key.v.str && r.v.str != other_key.v.str &&
                                        r.v.str != never_used.v.str
                                    ? Val(r.Text().c_str())
                                    : r);
            plain_args.push_back(fast_args.back());
        }
        Val fast_result;
        EXPECT_EQ(CallFast(c.builtin, fast_args, fast_result), c.fast);
        Val plain_result = PlainCall(c.builtin, plain_args);
        EXPECT_EQ(fast_result.v.Kind(), plain_result.v.Kind());
        EXPECT_EQ(fast_result.Text(), plain_result.Text());
        // Both targets end with the same members.
        EXPECT_EQ(Call("variable_struct_get", {fast_target, key}).Text(),
                  Call("variable_struct_get", {plain_target, key}).Text());
        EXPECT_EQ(Call("struct_names_count", {fast_target}).Text(), Call("struct_names_count", {plain_target}).Text());
    }
}

// Game code reaches the fast paths through its function slots: pushes fill an array past
// several growths, and a string pushed in the middle takes the built-in itself.
TEST_F(FastPaths, GameCodeCallsGoThroughThem)
{
    knl::Fn push{"array_push"};
    knl::Fn length{"array_length"};
    knl::Fn set{"variable_struct_set"};
    knl::Fn get{"variable_struct_get"};
    knl::ResolveSlots();
    knl::Value a = knl::Array({});
    for (int i = 0; i < 100; ++i) push(a, i == 50 ? knl::Value("fifty") : knl::Value(i));
    EXPECT_DOUBLE_EQ(length(a).real(), 100);
    EXPECT_EQ(a.at(50).text(), "fifty");
    EXPECT_DOUBLE_EQ(a.at(99).real(), 99);
    knl::Value s = knl::Struct({});
    knl::Value key("fast_path_game_key");
    for (int i = 0; i < 3; ++i) set(s, key, i);
    EXPECT_DOUBLE_EQ(get(s, key).real(), 2);
    EXPECT_TRUE(Errors().empty());
}

// Elements of local arrays are handed to the in-place cases as the cells they lie in: text
// keys read out of an array neither gain nor lose a reference, a key that is not a text and a
// counted value pushed take the built-ins themselves over copies, and an element past the end
// takes the general path with its error.
TEST_F(FastPaths, GameCodeHandsArrayElementsToThemInPlace)
{
    knl::Fn push{"array_push"};
    knl::Fn set{"variable_struct_set"};
    knl::Fn get{"variable_struct_get"};
    knl::ResolveSlots();
    knl::Value keys = knl::Array({"first_element_key", "second_element_key", 7});
    const RefString* first = keys.raw().arr->m_items[0].str;
    const int32_t first_count = first->m_count;
    knl::Value s = knl::Struct({});
    for (int round = 0; round < 3; ++round) {
        set(s, keys[0], round);
        set(s, keys[1], round + 10);
    }
    EXPECT_DOUBLE_EQ(get(s, keys[0]).real(), 2);
    EXPECT_DOUBLE_EQ(get(s, keys[1]).real(), 12);
    EXPECT_EQ(first->m_count, first_count) << "a key read in place is not counted";
    // A number key: the built-in itself names the member "7", as with a value of its own.
    set(s, keys[2], 70);
    EXPECT_DOUBLE_EQ(get(s, keys[2]).real(), get(s, knl::Value(7)).real());
    EXPECT_EQ(get(s, knl::Value("7")).real(), 70);
    // A text element pushed is a counted value: the built-in pushes a reference of its own.
    knl::Value a = knl::Array({});
    push(a, keys[0]);
    push(a, keys[2]);
    EXPECT_EQ(first->m_count, first_count + 1);
    EXPECT_EQ(a.at(0).text(), "first_element_key");
    EXPECT_DOUBLE_EQ(a.at(1).real(), 7);
    EXPECT_TRUE(Errors().empty());
    // Past the end: the element is read the general way, which reports it.
    try {
        get(s, keys[5]);
    } catch (const knl::Thrown&) {
    }
    EXPECT_FALSE(Errors().empty());
}

// Members that game code adds in place, through the map's doublings, are named in the order
// the built-in itself gives a struct filled with the same keys: the in-place case adds a new
// member without looking for it again, and must place it where the general path does.
TEST_F(FastPaths, AStructFilledInPlaceNamesItsMembersAsTheBuiltinDoes)
{
    knl::Fn set{"variable_struct_set"};
    knl::ResolveSlots();
    knl::Value keys = knl::Array({});
    std::vector<Val> plain_keys;
    for (int i = 0; i < 60; ++i) {
        const std::string name = "fast_path_order_" + std::to_string(i * 7919 % 1000);
        keys[i] = knl::Value(name);
        plain_keys.push_back(Val(name.c_str()));
        Call("variable_struct_set", {NewStructVal(), plain_keys.back(), 0});  // the key remembers its id
    }
    knl::Value in_place = knl::Struct({});
    Val general = NewStructVal();
    for (int i = 0; i < 60; ++i) {
        set(in_place, keys[i], i);
        PlainCall("variable_struct_set", {general, Val(plain_keys[i].Text().c_str()), i});
    }
    Val in_place_val = Val::Of(in_place.raw());
    EXPECT_EQ(Call("variable_struct_get_names", {in_place_val}).Text(), Call("variable_struct_get_names", {general}).Text());
    EXPECT_EQ(Call("struct_names_count", {in_place_val}).Text(), "60");
    EXPECT_TRUE(Errors().empty());
}

// A built-in rebound to another function is called itself from game code at once, with value
// and element arguments: its old in-place case is not taken.
TEST_F(FastPaths, AReboundBuiltinIsCalledItselfFromGameCode)
{
    knl::Fn length{"array_length"};
    knl::ResolveSlots();
    knl::Value nested = knl::Array({knl::Array({1, 2, 3})});
    EXPECT_DOUBLE_EQ(length(nested).real(), 1);
    EXPECT_DOUBLE_EQ(length(nested[0]).real(), 3);
    Builtin_Find("array_length", [](RValue& result, CInstance*, CInstance*, int, RValue*) { value_from_real(&result, 42); });
    EXPECT_DOUBLE_EQ(length(nested).real(), 42);
    EXPECT_DOUBLE_EQ(length(nested[0]).real(), 42);
}

} // namespace
