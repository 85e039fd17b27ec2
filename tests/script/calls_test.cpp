// Calls from compiled code: built-ins by index, extension functions, function ids, method
// values (bound and unbound, numbers naming functions) and the statics of scripts.
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/conversion.h"
#include "engine/core/script_ref.h"
#include "tests/script/script_fixture.h"

using namespace scripttest;

namespace {

struct Seen {
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    int argc = -1;
    std::string current;
    RValue first_arg{};
};
Seen g_seen;

void record_builtin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    g_seen.self = self;
    g_seen.other = other;
    g_seen.argc = argc;
    g_seen.current = GetFunctionName(Builtin_Current());
    if (argc > 0) g_seen.first_arg = args[0];
    value_from_real(&result, result.Is(RValueKind::Undefined) ? 1 : 0);  // the result arrives undefined
}

RValue& knl_Script_twice(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args)
{
    g_seen.self = self;
    g_seen.other = other;
    g_seen.argc = argc;
    value_from_real(&result, argc > 0 ? 2 * args[0]->real : 0);
    return result;
}

void native_extension(RValue& result, CInstance*, CInstance*, int32_t id, int argc, RValue* args)
{
    value_from_real(&result, id * 100 + argc);
}

class CompiledTwice : public ICompiledScripts {
public:
    bool entry(int32_t index, const char** name, KnlScriptFn* function) override
    {
        if (index != 0) return false;
        *name = "knl_Script_twice";
        *function = knl_Script_twice;
        return true;
    }
    void run_global_script(int32_t) override {}
};

class Calls : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        g_seen = Seen{};
        Builtin_Register("zero", record_builtin, 0);
        Builtin_Register("record", record_builtin, -1);
        ScriptRecord records[] = {{true, "twice", int32_t(0x80000000u)}};
        Script_Load(records, 1);
        CompiledTwice compiled;
        Script_Prepare(compiled);
        self_ = world.Add(100001, 0);
        other_ = world.Add(100002, 0);
    }

    RValue Call(const RValue& callee, double arg)
    {
        RValue a = Number(arg);
        RValue* args[] = {&a};
        RValue result = Number(-1);
        CallMethodValue(self_, other_, result, 1, callee, args);
        return result;
    }

    CInstance* self_ = nullptr;
    CInstance* other_ = nullptr;
};

TEST_F(Calls, BuiltinCallPassesEverythingAndNamesTheBuiltin)
{
    RValue a = Number(4.5);
    RValue* args[] = {&a};
    RValue result;
    RValue_InitString(&result, "released first");
    Builtin_Call(self_, other_, result, 1, 1, args);
    EXPECT_EQ(Real(result), 1);
    EXPECT_EQ(g_seen.self, self_);
    EXPECT_EQ(g_seen.other, other_);
    EXPECT_EQ(g_seen.argc, 1);  // the declared count is not consulted
    EXPECT_EQ(g_seen.current, "record");
    EXPECT_EQ(Real(g_seen.first_arg), 4.5);
    EXPECT_EQ(Builtin_Current(), nullptr);
}

TEST_F(Calls, FunctionIdsReachBuiltinsScriptsAndExtensions)
{
    Extension_AddFunction("ext", ExtensionFunctionKind::NativeLibrary, 7);
    Extension_SetNativeCall(native_extension);
    RValue a = Number(21);
    RValue* args[] = {&a};
    RValue result = Number(0);
    Code_CallFunctionId(self_, other_, result, 1, 100000, args);
    EXPECT_EQ(Real(result), 42);
    Code_CallFunctionId(self_, other_, result, 1, 500000, args);
    EXPECT_EQ(Real(result), 701);
    Code_CallFunctionId(self_, other_, result, 1, 0, args);
    EXPECT_EQ(g_seen.current, "zero");
    Extension_SetNativeCall(nullptr);
}

TEST_F(Calls, ABoundMethodKeepsItsSelf)
{
    QJObjectBase* card = NewStruct();
    RValue bound;
    MakeMethodValue(&bound, 100000, card);
    Call(bound, 3);
    EXPECT_EQ(reinterpret_cast<QJObjectBase*>(g_seen.self), card);
    EXPECT_EQ(g_seen.other, other_);

    RValue unbound;
    MakeMethodValue(&unbound, 100000, nullptr);
    EXPECT_EQ(Real(Call(unbound, 3)), 6);
    EXPECT_EQ(g_seen.self, self_);
}

TEST_F(Calls, NumbersNamingFunctionsAreCalledAsMethods)
{
    EXPECT_EQ(Real(Call(Number(100000), 5)), 10);
    Call(Number(1), 5);
    EXPECT_EQ(g_seen.current, "record");
    RValue script_ref;
    value_from_asset_ref(&script_ref, (int64_t(0x1000005) << 32) | 0);
    EXPECT_EQ(Real(Call(script_ref, 8)), 16);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(Calls, CallingWhatIsNoMethodIsAnError)
{
    QJObjectBase* plain = NewStruct();
    RValue text;
    RValue_InitString(&text, "twice");
    RValue sprite_ref;
    value_from_asset_ref(&sprite_ref, (int64_t(0x1000001) << 32) | 0);
    Call(Number(2), 0);        // past the built-ins
    Call(Number(100001), 0);   // past the scripts
    Call(Object(plain), 0);
    Call(text, 0);
    Call(sprite_ref, 0);
    std::vector<std::string> expected = {
        "attempting to call invalid function with script index 2",
        "attempting to call invalid function with script index 100001",
        "argument is not a method, unable to call",
        "argument is not a method, unable to call",
        "argument is not a method, unable to call",
    };
    EXPECT_EQ(Errors(), expected);
    free_value(&text);
}

TEST_F(Calls, MethodsOfAScriptShareItsStatics)
{
    QJObjectBase* statics = GetScriptStatics(100000);
    ASSERT_NE(statics, nullptr);
    EXPECT_EQ(GetScriptStatics(100000), statics);
    EXPECT_STREQ(statics->m_class_name, "twice");
    EXPECT_EQ(statics->m_prototype, Method_GetPrototype());
    EXPECT_EQ(GetScriptStatics(99999), nullptr);
    EXPECT_EQ(GetScriptStatics(100001), nullptr);

    RValue method;
    MakeMethodValue(&method, 100000, nullptr);
    auto* ref = static_cast<CScriptRef*>(method.obj);
    EXPECT_EQ(ref->m_statics.obj, statics);
    EXPECT_TRUE(ref->m_flags & k_ObjMethodFlag);  // the script's code index has its top bit set
    char text[64];
    EXPECT_STREQ(MethodToString(method, text, 64), "function twice");
    RValue builtin;
    MakeMethodValue(&builtin, 1, nullptr);
    EXPECT_STREQ(MethodToString(builtin, text, 64), "function record");
}

// A built-in that writes down, for every call, whether each of the 16 slots past its
// arguments reads undefined, then writes numbers over every slot it may own (its arguments
// and, for a fixed count, the slots up to that count), as built-ins that change their
// arguments in place do. It can call itself again with two arguments before returning, and
// throw.
struct SlotProbe {
    int32_t index = -1;
    int nest = 0;
    bool throw_after = false;
    std::vector<std::string> bad;  // "call N: slot K" for a slot past the arguments that is not undefined
    int calls = 0;
};
SlotProbe g_probe;

void probe_builtin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    const int call = g_probe.calls++;
    for (int i = argc; i < 16; ++i)
        if (!args[i].Is(RValueKind::Undefined)) g_probe.bad.push_back("call " + std::to_string(call) + ": slot " + std::to_string(i));
    const int owned = std::max(argc, Builtin_Entry(g_probe.index)->argc);
    for (int i = 0; i < owned; ++i) value_from_real(&args[i], 7);
    if (g_probe.nest > 0) {
        --g_probe.nest;
        RValue a, b, r;
        value_from_real(&a, 1);
        value_from_real(&b, 2);
        value_from_real(&r, 0);
        RValue* inner[] = {&a, &b};
        Builtin_Call(self, other, r, 2, g_probe.index, inner);
    }
    if (g_probe.throw_after) throw std::runtime_error("probe");
    value_from_real(&result, argc);
}

TEST_F(Calls, SlotsPastTheArgumentsReadUndefinedInEveryCall)
{
    const int32_t variadic = Builtin_Count();
    Builtin_Register("probe_any", probe_builtin, -1);
    const int32_t fixed = Builtin_Count();
    Builtin_Register("probe_three", probe_builtin, 3);
    std::vector<RValue> values(20);
    std::vector<RValue*> args;
    for (RValue& v : values) {
        v = Number(5);
        args.push_back(&v);
    }
    struct Case {
        const char* what;
        int32_t index;
        int argc;
        int nest;
        bool throws;
    };
    const Case cases[] = {
        {"five arguments", variadic, 5, 0, false},
        {"one argument after five", variadic, 1, 0, false},
        {"none", variadic, 0, 0, false},
        {"fixed count, one given", fixed, 1, 0, false},
        {"fixed count again, none given", fixed, 0, 0, false},
        {"nested three deep", variadic, 4, 3, false},
        {"nested past the rows", variadic, 3, 100, false},
        {"a call that throws", variadic, 6, 2, true},
        {"after the throw", variadic, 0, 0, false},
        {"twenty arguments", variadic, 20, 0, false},
        {"after twenty", variadic, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_probe.index = c.index;
        g_probe.nest = c.nest;
        g_probe.throw_after = c.throws;
        const int before = g_probe.calls;
        RValue result = Number(-1);
        if (c.throws) {
            EXPECT_THROW(Builtin_Call(self_, other_, result, c.argc, c.index, args.data()), std::runtime_error);
        } else {
            Builtin_Call(self_, other_, result, c.argc, c.index, args.data());
            EXPECT_EQ(Real(result), c.argc);
        }
        EXPECT_EQ(g_probe.calls - before, c.nest + 1);
        EXPECT_EQ(g_probe.bad, std::vector<std::string>{});
        g_probe.bad.clear();
        // The caller's own values are never written.
        for (const RValue& v : values) EXPECT_EQ(Real(v), 5);
    }
    EXPECT_EQ(Builtin_Current(), nullptr);
}

TEST_F(Calls, LocalsObjects)
{
    QJObjectBase* locals = CreateLocalsObject(4);
    EXPECT_STREQ(locals->m_class_name, "Locals");
    EXPECT_EQ(locals->m_prototype, nullptr);
    EXPECT_EQ(locals->Kind(), ObjectKind::Struct);
}

} // namespace
