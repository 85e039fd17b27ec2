// The game-script layer over the real built-in variables: events, room code and global-script
// initialisers written with the layer's macros read and write instance and global built-ins
// through f[var], other targets and knl::global[var] as they do any other variable, and the
// reference values those variables hold (id, object_index, room) compare, convert and print as
// the language does.
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/script/knl/knl.h"
#include "tests/script/builtins_misc_fixture.h"

using namespace misctest;
using knl::Value;

namespace {

knl::Var x{"x"};
knl::Var alarm{"alarm"};
knl::Var score{"score"};
knl::Var room{"room"};
knl::Var event_type{"event_type"};
knl::Var event_number{"event_number"};
knl::Var id{"id"};
knl::Var object_index{"object_index"};
knl::Var hp{"hp"};
knl::Var y{"y"};
knl::Var image_angle{"image_angle"};
knl::XVar x_slot;
knl::YVar y_slot;
knl::Var speed_bonus{"speed_bonus"};
knl::Var never_set{"never_set"};
knl::Var filler_a{"filler_a"};
knl::Var filler_b{"filler_b"};
knl::Var filler_c{"filler_c"};

int32_t g_room = 3;
int32_t g_room_asked = -1;

// What the code below saw while it ran.
struct Seen {
    Value room, score, global_score, event_type, event_number, id, object_index;
};
Seen g_seen;

// oProbe's Step event: score += 10; x += 4; alarm[1] = 30; and a look at the event variables.
KNL_EVENT(oProbe, Step, 0)
{
    f[score] += 10;
    f[x] += 4;
    f[alarm][1] = 30;
    g_seen.room = f[room];
    g_seen.score = f[score];
    g_seen.global_score = knl::global[score];
    g_seen.event_type = f[event_type];
    g_seen.event_number = f[event_number];
    g_seen.id = f[id];
    g_seen.object_index = f[object_index];
    if (f[score] > 1000) return;  // events end with a plain return
    f[hp] = 7;
}

// A room's creation code: room = 5 asks for a room change.
KNL_ROOM_CODE(rmProbe_0_Create) { f[room] = 5; }

// A global script's initialiser, run with the global object as self: global.hp = 99.
KNL_GLOBAL_SCRIPT(probe_globals) { knl::global[hp] = 99; }

class LayerBuiltinVars : public MiscTest {
protected:
    void SetUp() override
    {
        MiscTest::SetUp();
        g_seen = Seen{};
        g_room = 3;
        g_room_asked = -1;
        GlobalVar_Hooks().room_index = [] { return g_room; };
        GlobalVar_Hooks().room_goto = [](int32_t r, int32_t) { g_room_asked = r; };
        // The slots resolve against the registered variables, as start-up resolves them (the
        // other tests' function slots name scripts this fixture does not load: kept quiet).
        std::string missing;
        bool echo = DebugConsole().Echo();
        DebugConsole().SetCapture(&missing);
        DebugConsole().SetEcho(false);
        knl::ResolveSlots();
        DebugConsole().SetCapture(nullptr);
        DebugConsole().SetEcho(echo);
    }
    void TearDown() override
    {
        g_seen = Seen{};
        MiscTest::TearDown();
    }
};

TEST_F(LayerBuiltinVars, AnEventReadsAndWritesBuiltinsLikeAnyVariable)
{
    ASSERT_LT(x.id(), BuiltinVar_InstanceBoundary());
    ASSERT_TRUE(BuiltinVar_IsGlobal(score.id()));
    self_->m_x = 10;
    Set("score", 5);
    Error_Context() = ErrorContext{3, 0, 0, 0, nullptr, false};
    knl_Object_oProbe_Step_0(self_, self_);

    EXPECT_FLOAT_EQ(self_->m_x, 14);
    EXPECT_DOUBLE_EQ(Num("alarm", 1), 30);
    EXPECT_DOUBLE_EQ(Num("alarm", 0), -1);  // only element 1 was written
    EXPECT_DOUBLE_EQ(Num("score"), 15);
    EXPECT_EQ(g_seen.score.real(), 15);
    EXPECT_EQ(g_seen.global_score.real(), 15);  // global.score is the same engine value
    EXPECT_EQ(g_seen.event_type.real(), 3);
    EXPECT_EQ(g_seen.event_number.real(), 0);
    // The global built-in was not stored as a member of the instance or the global object.
    EXPECT_EQ(self_->FindMemberById(score.id()), nullptr);
    EXPECT_EQ(g_GlobalObject->FindMemberById(score.id()), nullptr);
    EXPECT_EQ(Value::Object(self_)[hp].get().real(), 7);
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
}

TEST_F(LayerBuiltinVars, CompoundAssignmentsOfInstanceBuiltinsGoThroughTheirGettersAndSetters)
{
    knl::Frame f("probe", self_, self_, nullptr, 0, nullptr);
    enum Op { Add, Sub, Mul };
    const struct {
        const knl::Var& var;
        float CInstance::*field;
        float start;
        Op op;
        Value operand;
        float want;  // the sum in double, narrowed to the field's float
    } cases[] = {
        {x, &CInstance::m_x, 10.0f, Add, Value(4), 14.0f},
        {x, &CInstance::m_x, 10.0f, Sub, Value(2.5), 7.5f},
        {x, &CInstance::m_x, 3.0f, Mul, Value(-1), -3.0f},
        {x, &CInstance::m_x, 0.1f, Add, Value(0.2), float(double(0.1f) + 0.2)},
        {y, &CInstance::m_y, 1e8f, Add, Value(1), float(double(1e8f) + 1.0)},
        {y, &CInstance::m_y, 5.0f, Mul, Value(true), 5.0f},  // a bool is a number here
        {image_angle, &CInstance::m_image_angle, 90.0f, Sub, Value(45), 45.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.var.name() << " from " << c.start << " op " << int(c.op));
        self_->*c.field = c.start;
        switch (c.op) {
        case Add: f[c.var] += c.operand; break;
        case Sub: f[c.var] -= c.operand; break;
        case Mul: f[c.var] *= c.operand; break;
        }
        EXPECT_EQ(self_->*c.field, c.want);
        EXPECT_EQ(f[c.var].get().real(), double(c.want));
    }
    // A setter that has more to do than store: a moved instance's bounding box is stale.
    self_->m_inst_flags &= ~k_InstBoundsStale;
    f[x] += 1;
    EXPECT_NE(self_->m_inst_flags & k_InstBoundsStale, 0u);
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
}

TEST_F(LayerBuiltinVars, FloatFieldBuiltinsReadAndCompoundAssignAsTheirGettersAndSetters)
{
    knl::Frame f("probe", self_, self_, nullptr, 0, nullptr);
    // Every instance built-in that names its float field is read where it lies and
    // compound-assigned through its setter alone; the general path (getter, sum, setter) must
    // leave the instance the same. Each field starts apart so that couplings show.
    std::vector<int32_t> ids;
    for (int32_t id = 0; id < BuiltinVar_InstanceBoundary(); ++id)
        if (BuiltinVar_FieldOf(id) != nullptr) ids.push_back(id);
    ASSERT_GE(ids.size(), 10u);  // x, y, speeds, depth, scales, angle, alpha ...
    auto reset = [&] {
        for (size_t i = 0; i < ids.size(); ++i) self_->*BuiltinVar_FieldOf(ids[i]) = 0.5f + float(i);
        self_->m_inst_flags &= ~k_InstBoundsStale;
    };
    auto fields = [&] {
        std::vector<float> out;
        for (int32_t id : ids) out.push_back(self_->*BuiltinVar_FieldOf(id));
        out.push_back(float(self_->m_inst_flags & k_InstBoundsStale));
        return out;
    };
    for (int32_t id : ids) {
        SCOPED_TRACE(BuiltinVar_GetName(id));
        reset();
        RValue general;
        value_init_unset(&general);
        ASSERT_TRUE(BuiltinVar_Get(self_, id, k_NoArrayIndex, &general));
        EXPECT_EQ(knl::Member(self_, id).get().real(), general.real);
        if (!BuiltinVar_IsWritable(id)) continue;
        for (double operand : {2.25, -0.1, 1e9}) {
            SCOPED_TRACE(operand);
            reset();
            value_init_unset(&general);
            ASSERT_TRUE(BuiltinVar_Get(self_, id, k_NoArrayIndex, &general));
            general.real += operand;
            ASSERT_TRUE(BuiltinVar_Set(self_, id, k_NoArrayIndex, &general));
            const std::vector<float> want = fields();
            reset();
            knl::Member(self_, id) += Value(operand);
            EXPECT_EQ(fields(), want);
            reset();
            knl::Member(self_, id) -= Value(-operand);
            EXPECT_EQ(fields(), want);
        }
    }
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
}

// A slot of a built-in name carries that variable's accessors from start-up on: through it an
// instance's field is read and written where it lies, while a struct (as self, or named as a
// target) keeps a member of that name of its own, and neither touches the other.
TEST_F(LayerBuiltinVars, ABuiltinNamedSlotIsAnInstancesFieldAndAStructsOwnMember)
{
    ASSERT_NE(x.instance_accessors(), nullptr);
    EXPECT_EQ(hp.instance_accessors(), nullptr);  // a game variable has none
    Value card = knl::Struct({{x, Value(5)}});
    self_->m_x = 10;
    {
        knl::Frame f("probe", self_, self_, nullptr, 0, nullptr);
        f[x] += 2;
        f[y] = f[x];
    }
    EXPECT_FLOAT_EQ(self_->m_x, 12);
    EXPECT_FLOAT_EQ(self_->m_y, 12);
    EXPECT_EQ(self_->FindMemberById(x.id()), nullptr);  // the field, not a member
    {
        // A struct self travels in the frame's instance pointer, as the runtime passes it.
        knl::Frame f("probe", reinterpret_cast<CInstance*>(card.object()), nullptr, nullptr, 0, nullptr);
        f[x] += 2;
        EXPECT_EQ(f[x].get().real(), 7);
        f[y] = 3;  // a new member of the struct, not any instance's y
    }
    EXPECT_EQ(card[x].get().real(), 7);
    EXPECT_EQ(card[y].get().real(), 3);
    EXPECT_FLOAT_EQ(self_->m_x, 12);
    EXPECT_FLOAT_EQ(self_->m_y, 12);
    Value::Object(self_)[x] *= 2;
    EXPECT_FLOAT_EQ(self_->m_x, 24);
    EXPECT_EQ(card[x].get().real(), 7);
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
}

// The same body through the slots a name resolves at start-up and through the position slots
// known at compile time: reads, plain and compound writes, a value that is not a number.
template <class X, class Y>
void move_about(knl::Frame& f, const X& px, const Y& py)
{
    f[px] += 2.25;
    f[py] = f[px];
    f[px] *= -1;
    f[py] -= 0.5;
    if (f[px] < 0) f[py] += f[px];
    // A member of self on the right.
    f[hp] = 1.5;
    f[px] += f[hp];
    f[py] *= f[hp];
    f[px] -= f[hp];
    f[px] = Value(true);  // a bool is no number: the setter converts it
}

// A slot known at compile time to name x or y does on an instance what a Var of that name
// does (the field moves, its box goes stale, nothing lands in the instance's members), and on
// a struct self it is the struct's own member of that name.
TEST_F(LayerBuiltinVars, ThePositionSlotsKnownAtCompileTimeActAsTheVariablesOfTheirNames)
{
    struct Seen {
        float x, y;
        bool stale;
    };
    const auto on_instance = [&](auto run) {
        self_->m_x = 10;
        self_->m_y = 20;
        self_->m_inst_flags &= ~k_InstBoundsStale;
        {
            knl::Frame f("probe", self_, self_, nullptr, 0, nullptr);
            run(f);
        }
        return Seen{self_->m_x, self_->m_y, (self_->m_inst_flags & k_InstBoundsStale) != 0};
    };
    const Seen by_name = on_instance([](knl::Frame& f) { move_about(f, x, y); });
    const Seen known = on_instance([](knl::Frame& f) { move_about(f, x_slot, y_slot); });
    EXPECT_FLOAT_EQ(by_name.x, 1);
    EXPECT_FLOAT_EQ(by_name.y, -0.75f);
    EXPECT_EQ(known.x, by_name.x);
    EXPECT_EQ(known.y, by_name.y);
    EXPECT_TRUE(by_name.stale);
    EXPECT_TRUE(known.stale);
    EXPECT_EQ(self_->FindMemberById(x.id()), nullptr);
    EXPECT_EQ(self_->FindMemberById(y.id()), nullptr);

    // An unchanged position leaves the box as it was, as the setter does.
    self_->m_inst_flags &= ~k_InstBoundsStale;
    {
        knl::Frame f("probe", self_, self_, nullptr, 0, nullptr);
        f[x_slot] = f[x_slot];
        f[y_slot] += 0;
    }
    EXPECT_EQ(self_->m_inst_flags & k_InstBoundsStale, 0u);

    Value card = knl::Struct({{x, Value(5)}});
    {
        knl::Frame f("probe", reinterpret_cast<CInstance*>(card.object()), nullptr, nullptr, 0, nullptr);
        move_about(f, x_slot, y_slot);
        EXPECT_TRUE(f[x_slot].get().truthy());
    }
    EXPECT_TRUE(card[x].get().truthy());
    EXPECT_EQ(card[y].get().real(), -0.75);
    EXPECT_EQ(known.x, self_->m_x);  // the instance is left alone
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
}

// x += v, -=, *= with v a member of self: whatever v holds (a number, a bool, a text, an
// undefined, nothing at all), the member on the right leaves the left one and the errors as
// its value would, whether the left is the slot known at compile time, the slot of the name
// x or a game variable. Each case runs on two instances whose member maps hold v at
// different places, so that the slot's hint, left where the first one holds it, is wrong for
// the second.
TEST_F(LayerBuiltinVars, ACompoundWithAMemberOnTheRightActsAsWithItsValue)
{
    CInstance* reshaped = world.Add(100002, 0);
    {
        knl::Frame f("probe", reshaped, reshaped, nullptr, 0, nullptr);
        f[filler_a] = 1;
        f[filler_b] = 2;
        f[filler_c] = 3;
    }
    struct Case {
        const char* name;
        Value bonus;
        bool set;
    };
    const Case cases[] = {
        {"number", Value(2.5), true},   {"bool", Value(true), true},       {"text", Value("fast"), true},
        {"int64", Value(int64_t(3)), true}, {"undefined", Value(), true}, {"never set", Value(), false},
    };
    struct Outcome {
        Value left;
        std::vector<std::string> errors;
    };
    for (const Case& c : cases) {
        for (CInstance* inst : {self_, reshaped}) {
            SCOPED_TRACE(std::string(c.name) + (inst == self_ ? " on the first" : " on the reshaped one"));
            // as_value: the member on the right made a value first, as the code before the
            // member operand read it.
            const auto run = [&](const auto& left, bool as_value) {
                Errors().clear();
                inst->m_x = 10;
                knl::Frame f("probe", inst, inst, nullptr, 0, nullptr);
                f[hp] = 10;
                const knl::Var& right = c.set ? speed_bonus : never_set;
                if (c.set) f[speed_bonus] = c.bonus;
                if (as_value) {
                    f[left] += Value(f[right]);
                    f[left] *= Value(f[right]);
                    f[left] -= Value(f[right]);
                } else {
                    f[left] += f[right];
                    f[left] *= f[right];
                    f[left] -= f[right];
                }
                return Outcome{Value(f[left]), Errors()};
            };
            const auto same = [](const Outcome& a, const Outcome& b) {
                EXPECT_EQ(a.left.kind(), b.left.kind());
                EXPECT_TRUE(a.left == b.left || (a.left.real() != a.left.real() && b.left.real() != b.left.real()))
                    << a.left.text() << " against " << b.left.text();
                EXPECT_EQ(a.errors, b.errors);
            };
            const Outcome reference = run(x, true);
            same(run(x_slot, false), reference);
            same(run(x, false), reference);
            same(run(hp, false), run(hp, true));
            if (std::string(c.name) == "number") {
                EXPECT_EQ(reference.left.real(), double(float((10 + 2.5) * 2.5 - 2.5)));
                EXPECT_EQ(run(hp, false).left.real(), (10 + 2.5) * 2.5 - 2.5);
                EXPECT_TRUE(reference.errors.empty());
            }
        }
    }
    EXPECT_EQ(reshaped->FindMemberById(never_set.id()), nullptr);

    // The member on both sides is one cell: read before it is written.
    knl::Frame f("probe", self_, self_, nullptr, 0, nullptr);
    f[hp] = 3;
    f[hp] += f[hp];
    f[hp] *= f[hp];
    EXPECT_EQ(Value(f[hp]).real(), 36);
}

// A comparison of a position slot with a number written in the code answers what the same
// comparison of the variable's value answers: on an instance the field is compared where it
// lies (a NaN field included), on a struct self its own member of that name (a text there
// compares as text does with a number).
TEST_F(LayerBuiltinVars, ThePositionSlotsCompareWithNumbersAsTheirValuesDo)
{
    struct Answers {
        bool lt, le, gt, ge, eq, ne;
        bool operator==(const Answers&) const = default;
    };
    const auto through_slot = [&](knl::Frame& f, double r) {
        return Answers{f[x_slot] < r, f[x_slot] <= r, f[x_slot] > r, f[x_slot] >= r, f[x_slot] == r, f[x_slot] != r};
    };
    const auto through_value = [&](knl::Frame& f, double r) {
        const Value v = f[x], n(r);
        return Answers{v < n, v <= n, v > n, v >= n, v == n, v != n};
    };
    const float fields[] = {768.0f, 767.9f, 768.00001f, 0.0f, -0.0f, -3.5f, std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity()};
    const double numbers[] = {768.0, 0.0, -3.5, 1e30};
    for (float field : fields) {
        for (double r : numbers) {
            SCOPED_TRACE(std::to_string(field) + " vs " + std::to_string(r));
            self_->m_x = field;
            knl::Frame f("probe", self_, self_, nullptr, 0, nullptr);
            EXPECT_EQ(through_slot(f, r), through_value(f, r));
        }
    }
    // int literals take the same path.
    self_->m_x = 0.0f;
    {
        knl::Frame f("probe", self_, self_, nullptr, 0, nullptr);
        EXPECT_TRUE(f[x_slot] == 0);
        EXPECT_FALSE(f[x_slot] < 0);
        EXPECT_TRUE(f[x_slot] >= 0);
        EXPECT_TRUE(f[x_slot] > -1);
    }
    const Value structs[] = {knl::Struct({{x, Value(5)}}), knl::Struct({{x, Value("5")}}), knl::Struct({})};
    for (const Value& card : structs) {
        knl::Frame f("probe", reinterpret_cast<CInstance*>(card.object()), nullptr, nullptr, 0, nullptr);
        for (double r : numbers) {
            SCOPED_TRACE(card[x].get().text() + " vs " + std::to_string(r));
            Errors().clear();
            const Answers slot = through_slot(f, r);
            const std::vector<std::string> slot_errors = Errors();
            Errors().clear();
            EXPECT_EQ(slot, through_value(f, r));
            EXPECT_EQ(slot_errors, Errors());
        }
    }
    Errors().clear();
}

TEST_F(LayerBuiltinVars, ACompoundWriteIntoAReadOnlyManagedInstanceIsRefused)
{
    world.managed[self_->m_object_index] = true;
    ManagedWriteGuard& guard = Variable_ManagedGuard();
    // Through a slot resolved by name and through the one known at compile time.
    const std::function<void(knl::Frame&)> writes[] = {
        [](knl::Frame& f) {
            f[x] += 4;
            f[x] = 3;
        },
        [](knl::Frame& f) {
            f[x_slot] += 4;
            f[x_slot] = 3;
        },
        // A member on the right: read, then refused as the write of its value would be.
        [](knl::Frame& f) {
            f[x_slot] += f[hp];
            f[x_slot] = 3;
        },
        [](knl::Frame& f) {
            f[x] += f[hp];
            f[x] = 3;
        },
    };
    for (const auto& write : writes) {
        Errors().clear();
        knl::Frame f("probe", self_, self_, nullptr, 0, nullptr);
        f[hp] = 4;
        guard.mode = true;
        guard.read_only_depth = 1;
        guard.reason = "During rollback.";
        self_->m_x = 10.0f;
        write(f);
        guard = ManagedWriteGuard{};
        EXPECT_EQ(self_->m_x, 10.0f);
        ASSERT_EQ(Errors().size(), 2u);
        EXPECT_NE(Errors()[0].find("Writing to variable 'x' in managed object"), std::string::npos) << Errors()[0];
        EXPECT_EQ(Errors()[0], Errors()[1]);
    }
}

TEST_F(LayerBuiltinVars, ReadOnlyBuiltinsRefuseAWrite)
{
    knl::Frame f("probe", self_, self_, nullptr, 0, nullptr);
    f[event_type] = 4;
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], "unable to set built in variable event_type\n");
    knl::global[id] = 4;  // on the global object an instance built-in's id is a plain member
    EXPECT_EQ(knl::global[id].get().real(), 4);
    EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(LayerBuiltinVars, ReferenceValuesCompareConvertAndPrintAsTheLanguageDoes)
{
    self_->m_object_index = 2;
    knl_Object_oProbe_Step_0(self_, self_);
    ASSERT_TRUE(g_seen.id.is_ref());
    ASSERT_TRUE(g_seen.object_index.is_ref());
    ASSERT_TRUE(g_seen.room.is_ref());

    struct Case {
        const char* what;
        const Value& value;
        int32_t index;
        const char* text;
    };
    const Case cases[] = {
        {"id", g_seen.id, 100001, "ref instance 100001"},
        {"object_index", g_seen.object_index, 2, "ref object 2"},
        {"room", g_seen.room, 3, "ref room 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.value.text(), c.text);
        EXPECT_EQ(c.value.to_int(), c.index);
        EXPECT_EQ(c.value.real(), c.index);
        // A reference stands for its index against numbers, on either side.
        EXPECT_TRUE(c.value == Value(c.index));
        EXPECT_TRUE(Value(c.index) == c.value);
        EXPECT_TRUE(c.value != Value(c.index + 1));
        EXPECT_TRUE(c.value < Value(c.index + 1));
        EXPECT_TRUE(c.value.truthy());
    }
    // Two references are equal only when type and index are both equal.
    EXPECT_TRUE(g_seen.room == Value::Ref(k_RefRoom, 3));
    EXPECT_FALSE(g_seen.room == Value::Ref(k_RefSprite, 3));
    // An instance reference names its instance as a target, as its number does.
    g_seen.id[hp] = 12;
    EXPECT_EQ(Value::Object(self_)[hp].get().real(), 12);
    EXPECT_EQ(g_seen.id[x].get().real(), self_->m_x);
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
}

TEST_F(LayerBuiltinVars, RoomCodeAndGlobalScriptsHaveTheirShapes)
{
    knl_RoomCC_rmProbe_0_Create(self_, self_);
    EXPECT_EQ(g_room_asked, 5);

    RValue result;
    value_from_undefined(&result);
    CInstance* global = reinterpret_cast<CInstance*>(g_GlobalObject);
    knl_GlobalScript_probe_globals(global, global, result, 0, nullptr);
    EXPECT_EQ(knl::global[hp].get().real(), 99);
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
}

} // namespace
