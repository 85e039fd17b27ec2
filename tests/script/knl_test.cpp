// The game-script layer: slots resolve at start-up, scripts run through it call built-ins,
// other scripts and methods, bound methods keep their self, thrown values and runtime errors
// are caught, and the call stack names the frames innermost first.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/errors_display.h"
#include "engine/core/trace.h"
#include "engine/core/value_text.h"
#include "engine/script/array_ops.h"
#include "engine/script/builtins_variable.h"
#include "engine/script/intrinsics.h"
#include "engine/script/knl/knl.h"
#include "tests/script/knl_card_scripts.h"
#include "tests/script/script_fixture.h"

using namespace scripttest;
using knl::Value;

namespace {

std::vector<std::string> g_debug_lines;

void builtin_array_length(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    int32_t n = argc > 0 && args[0].Is(RValueKind::Array) && args[0].arr ? args[0].arr->m_length : 0;
    value_from_real(&result, n);
}
void builtin_string(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_AssignString(&result, argc > 0 ? RValue_TextOf(&args[0]).c_str() : "");
}
void builtin_show_debug_message(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    g_debug_lines.push_back(argc > 0 ? RValue_TextOf(&args[0]) : "");
}
void builtin_card_value(RValue& result, CInstance*, CInstance*, int, RValue*) { value_from_real(&result, -1); }
// The self and other a call arrives with.
CInstance* g_called_self = nullptr;
CInstance* g_called_other = nullptr;
void builtin_note_self(RValue&, CInstance* self, CInstance* other, int, RValue*)
{
    g_called_self = self;
    g_called_other = other;
}

class CardScripts : public ICompiledScripts {
public:
    bool entry(int32_t index, const char** name, KnlScriptFn* function) override
    {
        if (index < 0 || index >= k_CardScriptCount) return false;
        *name = k_CardScripts[index].name;
        *function = k_CardScripts[index].function;
        return true;
    }
    void run_global_script(int32_t) override {}
};

class GameScripts : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        g_debug_lines.clear();
        // The built-ins first, as start-up registers them; one shares a script's name.
        Builtin_Register("array_length", builtin_array_length, 1);
        Builtin_Register("string", builtin_string, 1);
        Builtin_Register("show_debug_message", builtin_show_debug_message, 1);
        Builtin_Register("debug_get_callstack", debug_get_callstack, -1);
        Builtin_Register("card_value", builtin_card_value, 1);
        Builtin_Register("note_self", builtin_note_self, 0);
        load_card_scripts();
    }

    // The card scripts loaded and prepared, their slots resolved.
    static void load_card_scripts()
    {
        std::vector<ScriptRecord> records;
        // Constructors carry the top bit of their code index, as the data file marks them.
        for (int i = 0; i < k_CardScriptCount; ++i) {
            int32_t code = k_CardScripts[i].constructor ? int32_t(0x80000000u | uint32_t(i)) : i;
            records.push_back({true, k_CardScripts[i].name, code});
        }
        Script_Load(records.data(), int32_t(records.size()));
        CardScripts compiled;
        ASSERT_TRUE(Script_Prepare(compiled));
        ASSERT_EQ(knl::ResolveSlots(), 0);
    }
    void TearDown() override
    {
        Error_SetScriptExceptionsLive(false);
        ScriptTest::TearDown();
    }
};

knl::Fn make_card{"make_card"};
knl::Fn hand_value{"hand_value"};
knl::Fn card_value{"card_value"};
knl::Fn safe_draw{"safe_draw"};
knl::Fn try_call{"try_call"};
knl::Fn deal{"deal"};
knl::Fn array_length{"array_length"};
knl::Fn note_self{"note_self"};
knl::Var rank{"rank"};
knl::Var describe{"describe"};
knl::Var purse{"purse"};

TEST_F(GameScripts, SlotsResolveOnceAtStartUp)
{
    EXPECT_EQ(array_length.id(), 0);
    EXPECT_EQ(card_value.id(), 100001);  // the script hides the built-in of the same name
    EXPECT_EQ(make_card.id(), 100000);
    EXPECT_EQ(rank.id(), Variable_FindSlot("rank"));
    EXPECT_GE(rank.id(), k_VariableIdBase);

    knl::Fn missing{"no_such_function"};
    knl::Fn missing_elsewhere{"no_such_function"};  // another file's slot of the same name
    knl::Fn by_compiled_name{"knl_Script_deal"};
    std::string console;
    DebugConsole().SetCapture(&console);
    EXPECT_EQ(knl::ResolveSlots(), 1);
    DebugConsole().SetCapture(nullptr);
    EXPECT_EQ(console, "knl: no function called no_such_function\n");
    EXPECT_EQ(by_compiled_name.id(), deal.id());
    EXPECT_TRUE(Errors().empty());
    // Calling a name that start-up found nowhere says so; a slot made after start-up is only
    // not resolved yet.
    missing.id();
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], "no function called no_such_function");
    knl::Fn late{"array_length"};
    late.id();
    ASSERT_EQ(Errors().size(), 2u);
    EXPECT_EQ(Errors()[1], "function array_length used before its slot was resolved");
}

TEST_F(GameScripts, ScriptsListedUnderTheirCompiledNamesResolveToo)
{
    std::vector<std::string> names;
    std::vector<ScriptRecord> records;
    for (int i = 0; i < k_CardScriptCount; ++i) names.push_back(std::string("knl_Script_") + k_CardScripts[i].name);
    for (int i = 0; i < k_CardScriptCount; ++i) records.push_back({true, names[size_t(i)].c_str(), i});
    Script_Load(records.data(), int32_t(records.size()));
    CardScripts compiled;
    ASSERT_TRUE(Script_Prepare(compiled));
    ASSERT_EQ(knl::ResolveSlots(), 0);
    EXPECT_EQ(card_value.id(), 100001);  // still the script, not the built-in
    Value hand = knl::Array({make_card("hearts", 13)});
    EXPECT_EQ(hand_value(hand).real(), 10);
}

TEST_F(GameScripts, StructLiteralWithAMethod)
{
    Value card = make_card("hearts", 7);
    ASSERT_TRUE(card.is_struct());
    EXPECT_EQ(card[rank].get().real(), 7);
    EXPECT_EQ(card[describe]().text(), "7 of hearts");
}

// A hand-written compiled function keeps its frame itself.
RValue& knl_Script_call_from_elsewhere(CInstance* self, CInstance* other, RValue& result, int argc, RValue** argv)
{
    knl::Frame f("call_from_elsewhere", KNL_ARGS);
    return f.ret(f.arg(0)[describe]());
}

TEST_F(GameScripts, ABoundMethodKeepsItsSelf)
{
    Value card = make_card("spades", 12);
    CInstance* table = world.Add(100001, 0);
    RValue arg = card.raw();
    RValue* args[] = {&arg};
    RValue result;
    value_from_undefined(&result);
    // Called from a script whose self is an instance, the method still sees its card.
    knl_Script_call_from_elsewhere(table, table, result, 1, args);
    EXPECT_EQ(RValue_TextOf(&result), "12 of spades");
    free_value(&result);
}

TEST_F(GameScripts, BuiltinsAndAnotherScriptInALoop)
{
    Value hand = knl::Array({make_card("hearts", 1), make_card("clubs", 12), make_card("spades", 7)});
    EXPECT_EQ(hand_value(hand).real(), 11 + 10 + 7);
    EXPECT_EQ(hand_value(knl::Array({})).real(), 0);
}

TEST_F(GameScripts, AThrownValueIsCaughtByTheCaller)
{
    Value none = safe_draw(knl::Array({}));
    EXPECT_TRUE(none.is_undefined());
    EXPECT_EQ(g_debug_lines, (std::vector<std::string>{"the deck is empty"}));
    Value first = safe_draw(knl::Array({"ace", "king"}));
    EXPECT_EQ(first.text(), "ace");
    EXPECT_EQ(Trace_Depth(), 0);  // every frame popped, also on the way out of the throw
}

TEST_F(GameScripts, ARuntimeErrorIsCaughtAsAValue)
{
    SetRaiseErrorHandler(nullptr);
    Error_SetScriptExceptionsLive(true);
    Value caught = try_call(Value(99.5));
    EXPECT_EQ(caught.text(), "attempting to call invalid function with script index 99");
    EXPECT_EQ(try_call(make_card.method()).text(), "called");
    EXPECT_EQ(Trace_Depth(), 0);
}

// A script frame keeps its self and other in its place on the script stack; a frame the runtime
// pushes above it (a bytecode run, a built-in's own) keeps the ones beneath, so calls made
// under either run with the script's, the script's frame is still the current one, and a with
// block switches the innermost frame's self for the calls in its body and puts it back.
TEST_F(GameScripts, CallsUnderAFrameOfTheRuntimeRunWithTheSelfOfTheScriptBeneath)
{
    CInstance* a = world.Add(100001, 0);
    CInstance* b = world.Add(100002, 1);
    EXPECT_EQ(knl::Frame::Current(), nullptr);
    note_self();
    EXPECT_EQ(g_called_self, nullptr) << "outside every script";
    Value result;
    {
        knl::Frame script("script", a, b, result.raw(), 0, nullptr);
        EXPECT_EQ(knl::Frame::Current(), &script);
        {
            ScopedTraceFrame runtime("runtime_call");
            EXPECT_EQ(Trace_Depth(), 2);
            EXPECT_EQ(knl::Frame::Current(), &script) << "the innermost script frame, not the runtime's";
            note_self();
            EXPECT_EQ(g_called_self, a);
            EXPECT_EQ(g_called_other, b);
            knl::With(Value(100002.0), [&] {  // b, by its id
                note_self();
                EXPECT_EQ(g_called_self, b);
                EXPECT_EQ(g_called_other, a) << "other is the self the block started from";
            });
            note_self();
            EXPECT_EQ(g_called_self, a);
            {
                knl::Frame inner("inner", b, nullptr, result.raw(), 0, nullptr);
                EXPECT_EQ(knl::Frame::Current(), &inner);
                note_self();
                EXPECT_EQ(g_called_self, b);
                EXPECT_EQ(g_called_other, nullptr);
            }
            EXPECT_EQ(knl::Frame::Current(), &script);
        }
        EXPECT_EQ(script.self_instance(), a);
        EXPECT_EQ(script.other_instance(), b);
    }
    EXPECT_EQ(knl::Frame::Current(), nullptr);
    EXPECT_EQ(Trace_Depth(), 0);
}

TEST_F(GameScripts, TheCallStackListsTheInnermostFrameFirst)
{
    Value stack = deal();
    ASSERT_TRUE(stack.is_array());
    ASSERT_EQ(array_length(stack).real(), 3);
    EXPECT_EQ(stack.at(0).text(), "where_am_i:1");
    EXPECT_EQ(stack.at(1).text(), "deal:2");
    EXPECT_EQ(stack.at(2).real(), 0);
}

TEST_F(GameScripts, OperatorsFollowTheLanguage)
{
    EXPECT_EQ((Value(2) + Value("3")).real(), 5);
    EXPECT_EQ((Value("a") + "b").text(), "ab");
    EXPECT_EQ((Value(3) * "ab").text(), "ababab");
    EXPECT_TRUE(Value(0.1 + 0.2) == Value(0.3));  // within the comparison epsilon
    EXPECT_TRUE(Value("apple") < Value("banana"));
    Value n = 1;
    n += 2;
    ++n;
    EXPECT_EQ(n.real(), 4);
    EXPECT_TRUE(Errors().empty());
    Value s = "2";
    s += 3;
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], "unable to add a number to string");
    EXPECT_EQ(s.text(), "2");
}

// A string literal beside a value ("k" + s, s + "x") gives what the runtime's addition gives
// with the literal as a string of its own: the same kind, flags and text for strings (a literal
// record and flags on the left included), and the same error for a number or undefined. A
// literal 0 is no text: v + 0 still adds a number.
TEST_F(GameScripts, ALiteralBesideAValueAddsAsTheRuntimeAdds)
{
    RValue literal_record{};
    RValue_SetConstString(&literal_record, "lit");
    RValue flagged{};
    RValue_InitString(&flagged, "flagged");
    flagged.flags = 7;
    const std::vector<Value> values = {Value("ab"), Value(""), Value(literal_record), Value(flagged), Value(3),
                                       Value()};
    free_value(&literal_record);
    free_value(&flagged);
    for (const Value& v : values) {
        SCOPED_TRACE("kind " + std::to_string(v.raw().kind) + " text " + RValue_TextOf(&v.raw()));
        for (bool literal_first : {true, false}) {
            RValue k{};
            RValue_InitString(&k, "k");
            RValue expected{};
            Errors().clear();
            value_add(&expected, literal_first ? &k : &v.raw(), literal_first ? &v.raw() : &k);
            const std::vector<std::string> expected_errors = Errors();
            Errors().clear();
            const Value got = literal_first ? "k" + v : v + "k";
            EXPECT_EQ(Errors(), expected_errors);
            EXPECT_EQ(got.raw().kind, expected.kind);
            EXPECT_EQ(got.raw().flags, expected.flags);
            if (expected.Is(RValueKind::String)) {
                EXPECT_EQ(got.text(), RValue_TextOf(&expected));
            }
            free_value(&expected);
            free_value(&k);
        }
    }
    EXPECT_EQ((Value(5) + 0).real(), 5);
}

TEST_F(GameScripts, MembersOfEveryTarget)
{
    CInstance* a = world.Add(100001, 0);
    CInstance* b = world.Add(100002, 0);
    Value(100001)[rank] = 5;
    EXPECT_EQ(Value::Object(a)[rank].get().real(), 5);
    Value(0)[rank] = 6;  // every instance of object 0
    EXPECT_EQ(Value::Object(b)[rank].get().real(), 6);
    knl::all[rank] += 1;
    EXPECT_EQ(Value::Object(a)[rank].get().real(), 7);
    knl::global[rank] = 8;
    EXPECT_EQ(knl::global[rank].get().real(), 8);
    EXPECT_TRUE(knl::noone[rank].get().is_undefined());

    // Array members written element by element land in the member itself.
    Value card = make_card("hearts", 2);
    card[rank] = knl::Array({1, 2});
    card[rank][1] = 9;
    EXPECT_EQ(card[rank].get().at(1).real(), 9);
    EXPECT_TRUE(Errors().empty());
}

// GlobalExists answers as variable_global_exists does: no before the global is set, yes once
// it is set, to a number or to undefined.
TEST_F(GameScripts, GlobalExistsAnswersAsTheBuiltinDoes)
{
    EXPECT_FALSE(knl::GlobalExists(purse));
    knl::global[purse] = 3;
    EXPECT_TRUE(knl::GlobalExists(purse));
    knl::global[purse] = Value();
    EXPECT_TRUE(knl::GlobalExists(purse));
    EXPECT_TRUE(Errors().empty());
}

// An instance named by its id (a number or an instance reference) reads and writes its members
// as the instance itself does, every kind of value alike; a variable it does not hold and an id
// no instance has are the runtime's errors, as before.
TEST_F(GameScripts, AnInstanceNamedByItsIdReadsAndWritesAsItself)
{
    CInstance* a = world.Add(100001, 0);
    const Value self = Value::Object(a);
    const Value text = "ab";
    const struct {
        const char* what;
        Value target;
    } namings[] = {{"number", Value(100001)}, {"reference", Value::Ref(k_RefInstance, 100001)}};
    for (const auto& naming : namings) {
        SCOPED_TRACE(naming.what);
        self[rank] = 5;
        self[describe] = knl::Array({1, 2});
        EXPECT_EQ(naming.target[rank].get().real(), 5);
        const Value list = naming.target[describe];
        ASSERT_TRUE(list.is_array());
        EXPECT_EQ(list.raw().arr, self[describe].get().raw().arr) << "the same array, not a copy";
        naming.target[describe] = text;
        EXPECT_EQ(self[describe].get().text(), "ab");
        EXPECT_EQ(std::atomic_ref<int32_t>(text.raw().str->m_count).load(), 2) << "held by the instance";
        naming.target[describe] = knl::Struct({{rank, 7}});
        EXPECT_EQ(std::atomic_ref<int32_t>(text.raw().str->m_count).load(), 1) << "let go by the instance";
        EXPECT_EQ(naming.target[describe][rank].get().real(), 7);
        naming.target[rank] += 1;
        EXPECT_EQ(self[rank].get().real(), 6);
        EXPECT_TRUE(Errors().empty());
    }

    knl::Var never{"never_assigned"};
    ASSERT_GE(knl::ResolveSlots(), 0);
    EXPECT_TRUE(Value(100001)[never].get().is_undefined());
    EXPECT_EQ(Errors().size(), 1u) << "a variable the instance does not hold";
    Errors().clear();
    EXPECT_TRUE(Value(100009)[rank].get().is_undefined());
    EXPECT_EQ(Errors().size(), 1u) << "an id no instance has";
}

TEST_F(GameScripts, NestedElementsAreWrittenInPlace)
{
    // var rows = [[1, 2], [3, 4]]; rows[1][0] = 30; rows[0][1] += 5;
    Value rows = knl::Array({knl::Array({1, 2}), knl::Array({3, 4})});
    rows[1][0] = 30;
    rows[Value(0)][Value(1)] += 5;
    EXPECT_EQ(rows.at(1).at(0).real(), 30);
    EXPECT_EQ(rows[0][1].get().real(), 7);
    EXPECT_EQ(rows.at(0).at(0).real(), 1);

    Value card = make_card("clubs", 3);
    card[rank] = knl::Array({knl::Array({0})});
    card[rank][0][0] = 8;
    EXPECT_EQ(card[rank][0][0].get().real(), 8);
    EXPECT_TRUE(Errors().empty());
}

knl::Fn Card{"Card"};
knl::Fn FaceCard{"FaceCard"};
knl::Fn new_card{"new_card"};
knl::Fn damage_all{"damage_all"};
knl::Fn find_wounded{"find_wounded"};
knl::Var hp{"hp"};
knl::Var suit{"suit"};
knl::Var face{"face"};

void set_hp(CInstance* inst, double value)
{
    RValue v;
    value_from_real(&v, value);
    Variable_SetOnObject(inst, hp.id(), k_NoArrayIndex, &v);
}
double hp_of(CInstance* inst) { return Value(Value::Object(inst)[hp]).real(); }

TEST_F(GameScripts, WithAllChangesEveryInstanceAndBreakStops)
{
    CInstance* a = world.Add(100001, 0);
    CInstance* b = world.Add(100002, 0);
    set_hp(a, 10);
    set_hp(b, 4);
    EXPECT_EQ(damage_all(3).real(), 2);
    EXPECT_EQ(hp_of(a), 7);
    EXPECT_EQ(hp_of(b), 1);
    // The last instance is visited first, and the block stops at the first wounded one.
    set_hp(a, 2);
    EXPECT_EQ(find_wounded(5).object(), b);
    EXPECT_EQ(find_wounded(0).real(), -4);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(GameScripts, NewBuildsTheStaticsOnceAndStaticMethodsSeeTheirStruct)
{
    Language_InstallServices();
    int statics_before = CardStaticsSetCount();
    Value first = new_card("hearts", 5);
    Value second = knl::New(Card, "spades", 12);
    ASSERT_TRUE(first.is_struct());
    EXPECT_EQ(CardStaticsSetCount(), statics_before + 1);
    EXPECT_EQ(first.object()->m_prototype, second.object()->m_prototype);
    EXPECT_EQ(first[describe]().text(), "5 of hearts");
    EXPECT_EQ(second[describe]().text(), "12 of spades");
    // The struct prints its own members (in member-map order), not the statics' method.
    std::string text = first.text();
    EXPECT_TRUE(text == "{ suit : \"hearts\", rank : 5 }" || text == "{ rank : 5, suit : \"hearts\" }") << text;
    EXPECT_EQ(knl::TypeOf(first), "object");
    EXPECT_EQ(knl::TypeOf(first[describe]), "function");
    EXPECT_TRUE(Errors().empty());
    Language_Reset();
}

// A second game in the same process has name tables of its own: the id the first game's
// statics marker had may name one of the new game's members, which the new statics must not
// receive in the marker's place.
TEST_F(GameScripts, TheStaticsOfANewGameAreMarkedUnderItsOwnNames)
{
    Language_InstallServices();
    knl::New(Card, "hearts", 5);
    const int32_t old_marker = Variable_FindSlot("@@StaticsReady@@");
    ASSERT_GE(old_marker, k_VariableIdBase) << "the marker has an id in this game's own tables";

    // The next game: new tables, its scripts loaded again (fresh statics), and names of its
    // own up to and past the old marker's id, so that id now stands for "colour".
    Variable_InitTables(0, 0);
    load_card_scripts();
    ASSERT_FALSE(HasFatalFailure());
    for (int i = 0; Variable_SlotNameCount() + k_VariableIdBase < old_marker; ++i)
        Variable_FindOrAddSlot(nullptr, ("filler" + std::to_string(i)).c_str());
    ASSERT_EQ(Variable_FindOrAddSlot(nullptr, "colour"), old_marker);

    const int statics_before = CardStaticsSetCount();
    Value card = knl::New(Card, "spades", 12);
    knl::New(Card, "clubs", 3);
    EXPECT_EQ(CardStaticsSetCount(), statics_before + 1) << "the new statics are set once";
    QJObjectBase* statics = GetScriptStatics(Script_FindByName("Card"));
    ASSERT_NE(statics, nullptr);
    EXPECT_EQ(statics->FindMemberById(old_marker), nullptr) << "the new game's \"colour\" was written as the marker";
    EXPECT_NE(statics->FindMemberById(Variable_FindSlot("@@StaticsReady@@")), nullptr);
    EXPECT_EQ(card[describe]().text(), "12 of spades");
    EXPECT_TRUE(Errors().empty());
    Language_Reset();
}

TEST_F(GameScripts, InstanceOfFollowsTheConstructorChain)
{
    Value king = knl::New(FaceCard, "clubs", 13, "king");
    Value two = knl::New(Card, "clubs", 2);
    EXPECT_EQ(king[describe]().text(), "13 of clubs");  // the parent's static, inherited
    EXPECT_EQ(king[face].get().text(), "king");
    EXPECT_TRUE(knl::InstanceOf(king, FaceCard));
    EXPECT_TRUE(knl::InstanceOf(king, Card));
    EXPECT_TRUE(knl::InstanceOf(two, Card));
    EXPECT_FALSE(knl::InstanceOf(two, FaceCard));
    EXPECT_FALSE(knl::InstanceOf(knl::Struct({}), Card));
    EXPECT_TRUE(Errors().empty());
}

} // namespace

// The layer's inline paths for plain numbers give what the runtime's operators give, over a
// table of operands: numbers within, at and just outside the comparison epsilon, infinities
// and NaN (left to the runtime), the edges of the integer range an index is truncated into,
// and kinds that never take the inline path. Arithmetic keeps the left operand's flags, as
// the runtime does, and a number comes back bit for bit (-0, NaN).
TEST(GameScriptValues, InlineNumberPathsMatchTheRuntime)
{
    auto number = [](double d, uint32_t flags = 0) {
        RValue v{};
        value_from_real(&v, d);
        v.flags = flags;
        return v;
    };
    RValue b{};
    value_from_bool(&b, 1);
    RValue i64{};
    value_from_int64(&i64, 3);
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<RValue> operands = {
        number(1), number(1 + 0.5e-5, 7), number(1 + 2e-5), number(-1), number(0), number(-0.0),
        number(1e300), number(inf), number(-inf), number(std::nan("")), b, i64,
        number(MathEpsilon), number(-MathEpsilon), number(-1.5), number(2147483647.9), number(-2147483647.9),
        number(2147483648.0), number(-2147483648.0), number(-2147483648.5), number(-1e300),
        // Differences that round to either side of the epsilon, taken in either order.
        number(1 + 1e-5), number(1 - 1e-5), number(1e-5 + 1e-21), number(1e-5 - 1e-21),
    };
    for (const RValue& l : operands) {
        for (const RValue& r : operands) {
            SCOPED_TRACE(std::to_string(l.real) + " kind " + std::to_string(l.kind) + " vs " + std::to_string(r.real) +
                         " kind " + std::to_string(r.kind));
            Value a(l), c(r);
            EXPECT_EQ(a == c, value_equals(&l, &r));
            EXPECT_EQ(a != c, value_not_equals(&l, &r));
            EXPECT_EQ(a < c, value_less(&l, &r));
            EXPECT_EQ(a <= c, value_less_equal(&l, &r));
            EXPECT_EQ(a > c, value_greater(&l, &r));
            EXPECT_EQ(a >= c, value_greater_equal(&l, &r));
            // A number written in the code (a double, or an int where it is one) compares as
            // the value it would make.
            if (r.kind == uint32_t(RValueKind::Number) && r.flags == 0) {
                const double d = r.real;
                EXPECT_EQ(a == d, value_equals(&l, &r));
                EXPECT_EQ(a != d, value_not_equals(&l, &r));
                EXPECT_EQ(a < d, value_less(&l, &r));
                EXPECT_EQ(a <= d, value_less_equal(&l, &r));
                EXPECT_EQ(a > d, value_greater(&l, &r));
                EXPECT_EQ(a >= d, value_greater_equal(&l, &r));
                if (d == double(int(d)) && std::fabs(d) < 2147483647.0 && !std::signbit(d)) {
                    const int n = int(d);
                    EXPECT_EQ(a == n, value_equals(&l, &r));
                    EXPECT_EQ(a < n, value_less(&l, &r));
                    EXPECT_EQ(a >= n, value_greater_equal(&l, &r));
                }
            }
            struct Op {
                Value (*inline_form)(const Value&, const Value&);
                RValue* (*runtime)(RValue*, const RValue*, const RValue*);
            };
            const Op ops[] = {{[](const Value& x, const Value& y) { return x + y; }, value_add},
                              {[](const Value& x, const Value& y) { return x - y; }, value_sub},
                              {[](const Value& x, const Value& y) { return x * y; }, value_mul}};
            for (const Op& op : ops) {
                RValue expected{};
                op.runtime(&expected, &l, &r);
                Value got = op.inline_form(a, c);
                EXPECT_EQ(got.raw().kind, expected.kind);
                EXPECT_EQ(got.raw().flags, expected.flags);
                EXPECT_EQ(std::memcmp(&got.raw().v64, &expected.v64, 8), 0) << got.real() << " " << expected.real;
                free_value(&expected);
            }
            struct CompoundOp {
                void (*inline_form)(Value&, const Value&);
                RValue* (*runtime)(RValue*, const RValue*);
            };
            const CompoundOp compounds[] = {{[](Value& x, const Value& y) { x += y; }, value_add_assign},
                                            {[](Value& x, const Value& y) { x -= y; }, value_sub_assign},
                                            {[](Value& x, const Value& y) { x *= y; }, value_mul_assign}};
            for (const CompoundOp& op : compounds) {
                Value got = a;
                op.inline_form(got, c);
                RValue expected = l;
                op.runtime(&expected, &r);
                EXPECT_EQ(std::memcmp(&got.raw().v64, &expected.v64, 8), 0) << got.real() << " " << expected.real;
                EXPECT_EQ(got.raw().kind, expected.kind);
                EXPECT_EQ(got.raw().flags, expected.flags);
            }
        }
        for (bool up : {true, false}) {
            Value got(l);
            RValue expected = l;
            if (up) {
                ++got;
                value_increment(&expected);
            } else {
                --got;
                value_decrement(&expected);
            }
            EXPECT_EQ(std::memcmp(&got.raw().v64, &expected.v64, 8), 0);
            EXPECT_EQ(got.raw().kind, expected.kind);
        }
        EXPECT_EQ(Value(l).to_int(), RValue_ToInt32(&l));
        if (l.kind == uint32_t(RValueKind::Number)) {
            const double read = Value(l).real();
            EXPECT_EQ(std::memcmp(&l.v64, &read, 8), 0);
        }
    }
}

// ++ on a whole number from 1 up to 2^53 is made on the number's bits; it gives the bits the
// runtime's increment gives, across the edges of that path: each power of two and the whole
// number below it, fractions above one (whose sum may round), 2^53 (whose sum rounds back to
// it), numbers below one, negative ones, and numbers too large or not finite. The flags stay.
TEST(GameScriptValues, IncrementOfAWholeNumberMatchesTheRuntime)
{
    std::vector<double> numbers = {0.0, -0.0, 0.5, 0.999999, 1.5, 2.25, 3.75, 1000.5, 4503599627370495.5,
                                   -1.0, -2.0, -0.5, -9007199254740992.0, 1e300,
                                   std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::infinity(),
                                   -std::numeric_limits<double>::infinity(), std::nan("")};
    for (int power = 0; power <= 54; ++power) {
        const double p = std::ldexp(1.0, power);
        numbers.insert(numbers.end(), {p, p - 1, p + 1, p - 0.5, p + 0.5});
    }
    for (const double d : numbers) {
        SCOPED_TRACE(d);
        RValue expected{};
        value_from_real(&expected, d);
        expected.flags = 7;
        Value got(expected);
        ++got;
        value_increment(&expected);
        EXPECT_EQ(std::memcmp(&got.raw().v64, &expected.v64, 8), 0) << got.real() << " " << expected.real;
        EXPECT_EQ(got.raw().kind, expected.kind);
        EXPECT_EQ(got.raw().flags, expected.flags);
    }
    // A counter stepped through its first binades lands on every whole number in turn.
    Value counter = 0;
    for (int n = 1; n <= 70000; ++n) {
        ++counter;
        if (counter.raw().real != double(n)) FAIL() << "after " << n << " steps the counter reads " << counter.real();
    }
}

// A comparison with a text literal, which skips making a string value, answers what the
// runtime's comparison with that text answers, for strings and for every other kind.
TEST_F(GameScripts, ComparisonsWithATextLiteralMatchTheRuntime)
{
    const std::vector<Value> operands = {Value("placed"), Value("place"), Value("placedx"), Value(""), Value("1"),
                                         Value(1), Value(1.000001), Value(0), Value(true), Value()};
    for (const Value& v : operands) {
        SCOPED_TRACE(v.text());
        const auto runtime = [&](const char* text) {
            const Value t(text);
            return value_equals(&v.raw(), &t.raw());
        };
        EXPECT_EQ(v == "placed", runtime("placed"));
        EXPECT_EQ(v != "placed", !runtime("placed"));
        EXPECT_EQ(v == "1", runtime("1"));
        EXPECT_EQ(v == "", runtime(""));
        EXPECT_EQ(knl::EqualsText(v, "place"), runtime("place"));
    }
    EXPECT_TRUE(Value("placed") == "placed");
    EXPECT_TRUE(Value(1) == "1");
}

// Members of a struct: a number changed in place, other kinds through the general path (a
// string member appends, a plain value over a string releases it), and a member the struct
// does not hold yet is made by the write.
TEST_F(GameScripts, StructMembersChangeInPlaceOrThroughTheGeneralPath)
{
    Value s = knl::Struct({{rank, 1}});
    s[rank] += 2;
    s[rank] *= 5;
    s[rank] -= 1;
    ++s[rank];
    EXPECT_EQ(s[rank].get().real(), 15);
    Value text = "ab";
    s[describe] = text;
    ASSERT_EQ(std::atomic_ref<int32_t>(text.raw().str->m_count).load(), 2);
    s[describe] += Value("c");
    EXPECT_EQ(s[describe].get().text(), "abc");
    EXPECT_EQ(text.text(), "ab");
    s[describe] = 4;
    EXPECT_EQ(std::atomic_ref<int32_t>(text.raw().str->m_count).load(), 1) << "the member's string was released";
    Value fresh = knl::Struct({});
    fresh[rank] = 3;  // made by the write
    fresh[rank] += 1;
    EXPECT_EQ(fresh[rank].get().real(), 4);
    EXPECT_TRUE(Errors().empty());
}

// Elements of a local array: writes one past the end grow it, a write over a string element
// releases the string, and a shared array written under another owner is copied first.
TEST_F(GameScripts, LocalArrayElementsFollowTheArrayRules)
{
    Value a = knl::Array({});
    for (Value i = 0; i < 100; ++i) a[i] = i * Value(2);
    EXPECT_EQ(array_length(a).real(), 100);
    EXPECT_EQ(a[99].get().real(), 198);
    Value text = "t";
    a[5] = text;
    a[5] = 1;
    EXPECT_EQ(std::atomic_ref<int32_t>(text.raw().str->m_count).load(), 1);
    Value shared = a;
    uint64_t saved = g_ArrayCurrentOwner;
    a.raw().arr->m_owner = 11;
    g_ArrayCurrentOwner = 12;
    a[0] = -1;
    g_ArrayCurrentOwner = saved;
    EXPECT_EQ(a[0].get().real(), -1);
    EXPECT_EQ(shared[0].get().real(), 0) << "the other holder keeps the old elements";
    EXPECT_TRUE(Errors().empty());
}

// A text made for a store (a[i] = "k" + s) is moved into the element where the inline store
// may write, and stored as a copy everywhere else; either way the array ends as the store of
// a named text (a copy) leaves it, the element holds the text with one reference, and what
// the element held before is let go. The cases: an element holding a number, one holding a
// text (whose reference is dropped), the room just past the end, a write far past it (the
// array grows), an array another value holds too (copied before the write), and a value that
// is no array.
TEST_F(GameScripts, ATextMadeForAStoreIsMovedIntoTheElement)
{
    auto count = [](const Value& v) { return std::atomic_ref<int32_t>(v.raw().str->m_count).load(); };
    struct Case {
        const char* name;
        int index;
        void (*setup)(Value& a, Value& other, const Value& old_text);
    };
    const Case cases[] = {
        {"over a number", 1, [](Value&, Value&, const Value&) {}},
        {"over a text", 1, [](Value& a, Value&, const Value& old_text) { a[1] = old_text; }},
        {"just past the end", 3,
         [](Value& a, Value&, const Value&) {
             RefArray_EnsureLength(a.raw().arr, 8);
             RefArray_Shrink(a.raw().arr, 3);
         }},
        {"far past the end", 40, [](Value&, Value&, const Value&) {}},
        {"in a shared array", 0, [](Value& a, Value& other, const Value&) { other = a; }},
        {"in a number", 0, [](Value& a, Value&, const Value&) { a = 5; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        struct Outcome {
            RValueKind kind;
            double length = -1;
            std::string text;
            size_t errors;
        };
        auto store = [&](bool moved) {
            const Value old_text = std::string("old");
            Value a = knl::Array({Value(1), Value(2), Value(3)});
            Value other;
            c.setup(a, other, old_text);
            const uint64_t saved = g_ArrayCurrentOwner;
            if (other.is_array()) {
                // Stamped by another owner: the write must copy the array first.
                a.raw().arr->m_owner = 11;
                g_ArrayCurrentOwner = 12;
            }
            const std::string text = "k" + std::to_string(c.index);
            const Value named = text;
            if (moved) {
                a[c.index] = Value(text);
            } else {
                a[c.index] = named;
            }
            g_ArrayCurrentOwner = saved;
            Outcome out{a.kind(), -1, "", Errors().size()};
            Errors().clear();
            if (a.is_array()) {
                out.length = array_length(a).real();
                const Value stored = a[c.index];
                out.text = stored.text();
                if (moved) {
                    EXPECT_EQ(count(stored), 2) << "the element's reference and this copy's";
                }
            }
            EXPECT_EQ(count(old_text), 1) << "the old text is let go";
            if (other.is_array()) {
                EXPECT_EQ(other[0].get().real(), 1) << "the other holder keeps the old elements";
                EXPECT_EQ(array_length(other).real(), 3);
            }
            return out;
        };
        const Outcome moved = store(true), copied = store(false);
        EXPECT_EQ(moved.kind, copied.kind);
        EXPECT_EQ(moved.length, copied.length);
        EXPECT_EQ(moved.text, copied.text);
        EXPECT_EQ(moved.errors, copied.errors);
        if (copied.kind == RValueKind::Array) {
            EXPECT_EQ(moved.text, "k" + std::to_string(c.index));
        }
    }
}

// A value's counted payload keeps the right number of references through copies, moves and
// assignments, also when a value is assigned to itself or holds the last reference to what it
// is given; texts append to themselves; an array stored into its own element ends as the
// runtime's store leaves it; and a number element is added in place while other kinds take the
// general addition.
TEST_F(GameScripts, ValuesKeepTheirReferencesThroughCopiesAndAssignments)
{
    auto count = [](const Value& v) { return std::atomic_ref<int32_t>(v.raw().str->m_count).load(); };
    Value s = std::string("only");
    const Value& alias = s;
    s = alias;
    EXPECT_EQ(s.text(), "only");
    EXPECT_EQ(count(s), 1);
    Value t = s;
    EXPECT_EQ(count(s), 2);
    s = t;
    EXPECT_EQ(count(s), 2);
    t = Value(3);
    EXPECT_EQ(count(s), 1);
    Value moved = std::move(s);
    EXPECT_EQ(count(moved), 1);
    EXPECT_TRUE(s.is_undefined());
    moved += moved;
    EXPECT_EQ(moved.text(), "onlyonly");
    // The last reference to a text replaced by that text's own copy.
    Value holder = knl::Array({"kept"});
    Value element = holder[0];
    holder = element;
    EXPECT_EQ(holder.text(), "kept");
    // The array's element (its record waits for the collector), the element's copy and holder.
    EXPECT_EQ(count(holder), 3);

    // a[0] = a, beside the runtime's store of an array into its own element.
    Value a = knl::Array({1, 2});
    a[0] = a;
    Value twin = knl::Array({1, 2});
    SetIndexedValue(&twin.raw(), &twin.raw(), nullptr, 0);
    ASSERT_TRUE(a.raw().arr->m_items[0].Is(RValueKind::Array));
    EXPECT_EQ(a.raw().arr->m_items[0].arr == a.raw().arr, twin.raw().arr->m_items[0].arr == twin.raw().arr);

    Value numbers = knl::Array({1.5, "x", 4});
    Value sum = 1;
    sum += numbers[0];
    sum += numbers[2];
    EXPECT_DOUBLE_EQ(sum.real(), 6.5);
    Value text = "a";
    text += numbers[1];
    EXPECT_EQ(text.text(), "ax");
    EXPECT_TRUE(Errors().empty());
}

namespace {
std::vector<std::string> g_arguments_seen;
void builtin_record_arguments(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    for (int i = 0; i < argc; ++i) g_arguments_seen.push_back(RValue_TextOf(&args[i]));
    value_from_real(&result, argc);
}
}  // namespace

// A call passes value arguments as they are and makes values of every other kind (members,
// elements, numbers, texts) in argument order; what it made is let go after the call.
TEST_F(GameScripts, CallArgumentsOfEveryKindArriveInOrderAndAreLetGo)
{
    Builtin_Register("record_arguments", builtin_record_arguments, -1);
    knl::Fn record_arguments{"record_arguments"};
    ASSERT_EQ(knl::ResolveSlots(), 0);
    g_arguments_seen.clear();
    Value card = knl::Struct({{rank, 7}});
    Value names = knl::Array({"ace", "king"});
    Value local = "local";
    const RefString* king = names.raw().arr->m_items[1].str;
    const int32_t king_count = king->m_count;
    Value count = record_arguments(local, card[rank], names[1], 3, "text", std::string("string"));
    EXPECT_DOUBLE_EQ(count.real(), 6);
    EXPECT_EQ(g_arguments_seen, (std::vector<std::string>{"local", "7", "king", "3", "text", "string"}));
    EXPECT_EQ(king->m_count, king_count) << "the element's copy was let go";
    // All values: nothing is made.
    g_arguments_seen.clear();
    EXPECT_DOUBLE_EQ(record_arguments(local, card).real(), 2);
    EXPECT_EQ(g_arguments_seen.size(), 2u);
    EXPECT_TRUE(Errors().empty());
}

// The engine's own push of one value, as array_push makes it.
static void builtin_push_one(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    if (argc == 2) ArrayOps_Push(&args[0], self, &args[1], 1);
    value_from_undefined(&result);
}

// A call of one or two value arguments hands the callee copies of the cells, and an operator's
// slow path answers a cell: a built-in still grows the caller's own array (an array is shared,
// not copied), a text passed and an operand of a failed operator keep their counts, and the
// caller's locals are as they were.
TEST_F(GameScripts, ValueArgumentsAndOperandsReachTheCalleeAsTheCallersOwn)
{
    Builtin_Register("push_one", builtin_push_one, 2);
    knl::Fn array_push{"push_one"};
    ASSERT_EQ(knl::ResolveSlots(), 0);
    Value a = knl::Array({});
    Value n = 1.5;
    Value text = std::string("shared text");
    ASSERT_TRUE(text.is_string());
    const int32_t count = text.raw().str->m_count;
    for (int i = 0; i < 20; ++i) array_push(a, n);
    array_push(a, text);
    EXPECT_EQ(array_length(a).real(), 21);
    EXPECT_EQ(a.at(19).real(), 1.5);
    EXPECT_EQ(a.at(20).text(), "shared text");
    EXPECT_EQ(text.raw().str->m_count, count + 1) << "the array holds one reference more, the call none";
    EXPECT_EQ(n.real(), 1.5);
    EXPECT_TRUE(Errors().empty());
    Value difference = text - n;
    EXPECT_EQ(Errors().size(), 1u) << "a text minus a number is an error";
    EXPECT_EQ(text.raw().str->m_count, count + 1) << "the failed operator took no reference";
    EXPECT_TRUE(difference.is_undefined() || difference.is_number());
}

// A frame's arguments read as the caller passed them; past the ones given, before the first,
// in a slot left empty and without any argument list, they read undefined.
TEST(GameScriptValues, FrameArgumentsPastTheGivenOnesReadUndefined)
{
    RValue result{};
    value_from_undefined(&result);
    RValue first{}, third{};
    value_from_real(&first, 4);
    RValue_InitString(&third, "three");
    RValue* argv[] = {&first, nullptr, &third};
    {
        knl::Frame f("args", nullptr, nullptr, result, 3, argv);
        EXPECT_EQ(f.argc(), 3);
        EXPECT_DOUBLE_EQ(f.arg(0).real(), 4);
        EXPECT_EQ(&f.arg(0).raw(), &first) << "read where it lies";
        EXPECT_TRUE(f.arg(1).is_undefined());
        EXPECT_EQ(f.arg(2).text(), "three");
        EXPECT_TRUE(f.arg(3).is_undefined());
        EXPECT_TRUE(f.arg(-1).is_undefined());
        Value copy = f.arg(0);
        copy += 1;
        EXPECT_DOUBLE_EQ(first.real, 4) << "a copy is the script's own";
        EXPECT_TRUE((f.arg(0) + f.arg(0) == Value(8)));
    }
    {
        knl::Frame f("no list", nullptr, nullptr, result, 2, nullptr);
        EXPECT_EQ(f.argc(), 0);
        EXPECT_TRUE(f.arg(0).is_undefined());
    }
    {
        // A count below zero is no arguments, even with a list beside it.
        knl::Frame f("negative count", nullptr, nullptr, result, -1, argv);
        EXPECT_EQ(f.argc(), 0);
        EXPECT_TRUE(f.arg(0).is_undefined());
        EXPECT_TRUE(f.arg(-1).is_undefined());
    }
    free_value(&third);
}

// A value made for the return is moved into the result: the result holds its one reference,
// and a counted value the result held before is let go; a value kept by the script is copied.
TEST(GameScriptValues, AReturnedValueMadeForTheReturnIsMovedIntoTheResult)
{
    auto count = [](const RValue& v) { return std::atomic_ref<int32_t>(v.str->m_count).load(); };
    Value old = std::string("old text");
    RValue result = old.raw();
    copy_value_ref(&result, &old.raw());  // the result holds a reference of its own
    ASSERT_EQ(count(old.raw()), 2);
    const Value left = std::string("made ");
    {
        knl::Frame f("ret", nullptr, nullptr, result, 0, nullptr);
        f.ret(left + Value(std::string("here")));
    }
    EXPECT_EQ(count(old.raw()), 1) << "the result's old text let go";
    ASSERT_TRUE(result.Is(RValueKind::String));
    EXPECT_EQ(RValue_TextOf(&result), "made here");
    EXPECT_EQ(count(result), 1) << "the made text moved, not copied";
    {
        // The same over a result that holds a number, and a kept value, which is copied.
        knl::Frame f("ret", nullptr, nullptr, result, 0, nullptr);
        f.ret(Value(2) + Value(3));
        EXPECT_EQ(result.real, 5);
        f.ret(left);
    }
    EXPECT_EQ(RValue_TextOf(&result), "made ");
    EXPECT_EQ(count(left.raw()), 2) << "the script's value and the result";
    free_value(&result);
    EXPECT_EQ(count(left.raw()), 1);
}

namespace {

// A member of self read and written through one variable slot, as a compiled event's line
// `speed`, `speed = v` and `speed += d` makes it: whatever the slot saw last, each self is
// read where that self keeps the variable.
knl::Var slot_speed{"slot_speed"};

struct SelfFrame {
    Value result;
    knl::Frame f;
    // A struct self travels in the frame's instance pointer as the runtime passes it (a
    // reinterpretation, not a downcast: the struct is no instance).
    explicit SelfFrame(QJObjectBase* self)
        : f("slot_probe", reinterpret_cast<CInstance*>(self), nullptr, result.raw(), 0, nullptr)
    {
    }
};
Value speed_of(QJObjectBase* self)
{
    SelfFrame s(self);
    return s.f[slot_speed];
}
void set_speed(QJObjectBase* self, const Value& v)
{
    SelfFrame s(self);
    s.f[slot_speed] = v;
}
void add_speed(QJObjectBase* self, double d)
{
    SelfFrame s(self);
    s.f[slot_speed] += d;
}

// The variable as the runtime's general access sees it (variable_instance_get and the
// debugger read members this way), undefined when the object lacks it.
Value general_speed(QJObjectBase* object)
{
    RValue out;
    value_from_undefined(&out);
    if (!Variable_GetFromObject(object, knl::VariableIdOf("slot_speed"), k_NoArrayIndex, &out)) value_from_undefined(&out);
    return Value::Adopt(out);
}
void general_set_speed(QJObjectBase* object, const Value& v)
{
    Value copy = v;
    Variable_SetOnObject(object, knl::VariableIdOf("slot_speed"), k_NoArrayIndex, &copy.raw());
}
// Gives the object n members of its own named prefix0, prefix1 ...
void add_members(QJObjectBase* object, const char* prefix, int n)
{
    for (int i = 0; i < n; ++i) {
        Value v(i);
        Variable_SetOnObject(object, knl::VariableIdOf((prefix + std::to_string(i)).c_str()), k_NoArrayIndex, &v.raw());
    }
}

} // namespace

// One slot serves instances of different objects whose member maps hold the variable in
// different places, a variable made after the slot first missed it, a map grown under the
// slot, and an instance freed and another made in its place: every read and write reaches the
// self's own variable, and the general access sees the same values.
TEST_F(GameScripts, AVariableSlotReadsAndWritesEachSelfsOwnVariable)
{
    ASSERT_GE(knl::ResolveSlots(), 0);
    CInstance* a = world.Add(100001, 0);
    CInstance* b = world.Add(100002, 1);
    add_members(b, "b_first_", 5);  // b holds the variable elsewhere in its map than a
    set_speed(a, 3);
    set_speed(b, 40);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(speed_of(a).real(), 3 + round);
        EXPECT_EQ(speed_of(b).real(), 40 + round);
        add_speed(a, 1);
        add_speed(b, 1);
    }
    EXPECT_EQ(general_speed(a).real(), 5);
    EXPECT_EQ(general_speed(b).real(), 42);

    // A map that grows after the slot found its variable moves the variable; a write through
    // the general access is read through the slot, and the other way round.
    add_members(a, "a_later_", 40);
    EXPECT_EQ(speed_of(a).real(), 5);
    general_set_speed(a, Value("fast"));
    EXPECT_EQ(speed_of(a).text(), "fast");
    set_speed(a, 7);
    EXPECT_EQ(general_speed(a).real(), 7);

    // An instance without the variable: the slot (last pointed at a's) finds nothing there and
    // reads the way an unset variable reads; once the variable is made, it is found.
    CInstance* c = world.Add(100003, 2);
    add_members(c, "c_", 3);
    Errors().clear();
    EXPECT_TRUE(speed_of(c).is_undefined());
    Errors().clear();
    general_set_speed(c, 11);
    EXPECT_EQ(speed_of(c).real(), 11);
    add_speed(c, 1);
    EXPECT_EQ(general_speed(c).real(), 12);
    EXPECT_EQ(speed_of(a).real(), 7) << "the others keep theirs";
    EXPECT_EQ(speed_of(b).real(), 42);

    // An instance freed and another made (likely in its memory): the new one reads its own.
    const Value before = speed_of(b);
    EXPECT_EQ(before.real(), 42);
    world.room.erase(std::find(world.room.begin(), world.room.end(), b));
    b->FreeMembers(0, nullptr);
    CInstance* d = world.Add(100004, 1);
    EXPECT_TRUE(general_speed(d).is_undefined());
    Errors().clear();
    EXPECT_TRUE(speed_of(d).is_undefined());
    Errors().clear();
    set_speed(d, 5);
    EXPECT_EQ(general_speed(d).real(), 5);
}

// A struct as self (a method's or a constructor's): the slot reads and writes its members,
// and a member removed and made again is found where it is now.
TEST_F(GameScripts, AVariableSlotFollowsAStructSelfThroughRemovals)
{
    ASSERT_GE(knl::ResolveSlots(), 0);
    Value s = knl::Struct({});
    add_members(s.object(), "s_", 3);
    set_speed(s.object(), 2);
    add_speed(s.object(), 0.5);
    EXPECT_EQ(speed_of(s.object()).real(), 2.5);
    EXPECT_EQ(general_speed(s.object()).real(), 2.5);

    ASSERT_TRUE(Variable_RemoveMember(s.object(), knl::VariableIdOf("slot_speed")));
    Errors().clear();
    EXPECT_TRUE(speed_of(s.object()).is_undefined());
    Errors().clear();
    add_members(s.object(), "s_more_", 6);  // others take the place it had
    set_speed(s.object(), Value("again"));
    EXPECT_EQ(general_speed(s.object()).text(), "again");
    EXPECT_EQ(speed_of(s.object()).text(), "again");

    // An instance and a struct in turn through the same slot.
    CInstance* a = world.Add(100001, 0);
    set_speed(a, 9);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(speed_of(a).real(), 9);
        EXPECT_EQ(speed_of(s.object()).text(), "again");
    }
}
