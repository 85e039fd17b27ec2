// Script file use_tdmc: a top-down movement controller. It moves its owner pixel by pixel, stops
// it against solid places, nudges it a pixel sideways past one-pixel steps, slips it round
// corners toward a nearby gap, pushes it out when it starts inside a solid place, keeps the
// fractions of its speed for the next call and keeps a smoothed draw position.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "engine/core/conversion.h"
#include "engine/core/instance.h"
#include "engine/core/script_ref.h"
#include "engine/object/bounding_box.h"
#include "engine/object/collision_queries.h"
#include "engine/object/collision_tree.h"
#include "engine/object/instance_state.h"
#include "engine/runner/frame.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/builtin_vars_services.h"
#include "engine/script/knl/knl.h"
#include "engine/script/knl/knl_methods.h"
#include "engine/script/maths.h"
#include "engine/script/maths_group.h"
#include "engine/script/variable_access.h"
#include "game/objects/oCard/card_cells.h"
#include "game/scripts/utilities/use_tdmc.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var v_use_tdmc{"use_tdmc"};
// x and y through the slots that know their names at compile time: on an instance a read is the
// field and a number written is the built-in's own store.
XVar x;
YVar y;
// The owner's x and y through those slots, as f[x] and f[y] are on a frame's self.
using OwnerX = InstanceFloatMember<&CInstance::m_x, InstanceVar_StoreX, knl::detail::k_x_name>;
using OwnerY = InstanceFloatMember<&CInstance::m_y, InstanceVar_StoreY, knl::detail::k_y_name>;
Var id{"id"};
Var object_index{"object_index"};
Var type{"type"};
Var key{"key"};
Var state{"state"};
Var cardTop{"cardTop"};
Var allWitchesInStack{"allWitchesInStack"};
// The controller's members.
Var drawX{"drawX"};
Var drawY{"drawY"};
Var againstWall{"againstWall"};
Var hori{"hori"};
Var vert{"vert"};
Var __iXSpdLeft{"__iXSpdLeft"};
Var __iYSpdLeft{"__iYSpdLeft"};
Var __iCornerSlip{"__iCornerSlip"};
Var __iCornerSlipSpeedFactor{"__iCornerSlipSpeedFactor"};
Var __iOwner{"__iOwner"};
Var __iIgnoreCollision{"__iIgnoreCollision"};
Var __iSpriteCatchupFactor{"__iSpriteCatchupFactor"};
Var __iPlaceMeeting{"__iPlaceMeeting"};
Var __iCornerSlipVert{"__iCornerSlipVert"};
Var __iCornerSlipHori{"__iCornerSlipHori"};
Var __iApproach{"__iApproach"};
Var __iUpdateDrawPos{"__iUpdateDrawPos"};
Var __iGtfo{"__iGtfo"};
Var spdDir{"spdDir"};
Var xSpdYSpd{"xSpdYSpd"};

Fn use_tdmc{"use_tdmc"};
Fn place_meeting{"place_meeting"};
Fn lerp{"lerp"};
Fn lengthdir_x{"lengthdir_x"};
Fn lengthdir_y{"lengthdir_y"};
Fn string{"string"};
Fn show_debug_message{"show_debug_message"};

namespace builtin {
Fn min{"min"};
Fn max{"max"};
Fn abs{"abs"};
Fn ceil{"ceil"};
Fn sign{"sign"};

using game::maths_builtin_function;
using game::runs_own_builtin;
BuiltinFn engine_function(const char* name) { return maths_builtin_function(name); }
bool is_own(const Fn& fn, BuiltinFn own) { return runs_own_builtin(fn, own); }
} // namespace builtin
} // namespace

BuiltinFn game::maths_builtin_function(const char* name)
{
    const BuiltinTable table = MathGroup_MathsTable();
    for (int32_t i = 0; i < table.count; ++i)
        if (std::strcmp(table.rows[i].name, name) == 0) return table.rows[i].function;
    return nullptr;
}

bool game::runs_own_builtin(const Fn& fn, BuiltinFn own)
{
    if (ProfilerActive || own == nullptr) return false;
    const int32_t id = fn.id();
    if (id < 0 || id >= k_ScriptIdBase) return false;
    const BuiltinFunction* entry = Builtin_Entry(id);
    return entry != nullptr && entry->function == own;
}

namespace {
namespace builtin {
// abs, sign, ceil, min and max of plain numbers, worked out in place as the built-ins work them
// while each name still runs the engine's own built-in; anything else is called by name.
Value abs_of(const Value& v)
{
    static const BuiltinFn own = engine_function("abs");
    if (v.is_number() && is_own(abs, own)) return std::fabs(v.real());
    return abs(v);
}

Value sign_of(const Value& v)
{
    static const BuiltinFn own = engine_function("sign");
    if (v.is_number() && is_own(sign, own)) return Math_Sign(v.real());
    return sign(v);
}

Value ceil_of(const Value& v)
{
    static const BuiltinFn own = engine_function("ceil");
    if (v.is_number() && is_own(ceil, own)) return std::ceil(v.real());
    return ceil(v);
}

// min and max of two answer the chosen argument itself; a tie keeps the first.
Value min_of(const Value& a, const Value& b)
{
    static const BuiltinFn own = engine_function("min");
    if (a.is_number() && b.is_number() && is_own(min, own)) return b.real() < a.real() ? b : a;
    return min(a, b);
}

Value max_of(const Value& a, const Value& b)
{
    static const BuiltinFn own = engine_function("max");
    if (a.is_number() && b.is_number() && is_own(max, own)) return b.real() > a.real() ? b : a;
    return max(a, b);
}
} // namespace builtin

const Value k_card = knl_asset::object::oCard;
const Value k_wall = knl_asset::object::oWall;
const Value k_haze = knl_asset::object::oHaze;

// The cell of a member the controller (the frame's self) holds itself, read where it lies; null
// when it holds none. Only for looking: what a script would read goes through f[...].
const RValue* own_cell(const Frame& f, const Var& member)
{
    QJObjectBase* controller = f.self().object();
    return controller != nullptr ? card_step::cell_of(controller, member) : nullptr;
}

// How far the push-out searches before it gives up and leaves the owner where it was: a check
// that collides everywhere would otherwise search for ever.
constexpr int k_push_out_range = 256;

// function(_x, _y) {            (the default check, bound to the instance that made the controller)
//     if (object_index != oCard) return false;
//     var wall = place_meeting(_x, _y, oWall), haze = place_meeting(_x, _y, oHaze);
//     if (type == "Witch" && allWitchesInStack) haze = false;
//     else if (key == "cVoidNest" || key == "cVoidHive" || key == "cAncientEmpire") haze = false;
//     else if (type == "Enemy") haze = false;
//     else if ((key == "cFlameOfFriendship" || key == "cFlameOfWar") && state != "stacked" && cardTop == id) haze = false;
//     else if (state == "jump") haze = false;
//     return wall ? true : haze;
// }
// Whether haze stops the card (the exemptions of the default check, in their order).
bool haze_counts(const Value& card)
{
    const Value card_key = card[key];
    if (card[type] == "Witch" && Value(card[allWitchesInStack]).truthy()) return false;
    if (card_key == "cVoidNest" || card_key == "cVoidHive" || card_key == "cAncientEmpire") return false;
    if (card[type] == "Enemy") return false;
    if ((card_key == "cFlameOfFriendship" || card_key == "cFlameOfWar") && card[state] != "stacked" &&
        card[cardTop] == card[id])
        return false;
    if (card[state] == "jump") return false;
    return true;
}

KNL_METHOD(tdmc_default_check)
{
    if (f[object_index] != k_card) return f.ret(false);
    Value at_x = f.arg(0), at_y = f.arg(1);
    Value wall = place_meeting(at_x, at_y, k_wall);
    Value haze = place_meeting(at_x, at_y, k_haze);
    if (!haze_counts(f.self())) haze = false;
    return f.ret(wall.truthy() ? Value(true) : haze);
}

// The controller's collision check (the member of self, the controller), asked at places. The
// default check reads only the card's own variables, which a move does not change, before it
// asks place_meeting about walls and haze; while the member still holds it, bound to an
// instance, those variables are read once and the two place tests are made straight away, with
// no method call per place. Any other check is called as a method at every place.
class Check {
public:
    explicit Check(const Frame& f) : m_frame(f)
    {
        CInstance* self = nullptr;
        const RValue* check = own_cell(f, __iPlaceMeeting);
        if (check == nullptr || MethodNativeBody(Value::View(*check), &self) != tdmc_default_check || self == nullptr)
            return;
        m_self = self;
        m_card = self->m_object_index == knl_asset::object::oCard;
    }
    // Whether the check collides at (at_x, at_y).
    bool operator()(const Value& at_x, const Value& at_y) const
    {
        if (m_self == nullptr) return m_frame[__iPlaceMeeting](at_x, at_y).truthy();
        if (!m_card) return false;
        Value place[2] = {at_x, at_y};
        return at(QJGF(&place[0].raw(), 0), QJGF(&place[1].raw(), 0));
    }
    // The default check at places given as the place tests take them (x then y for
    // each), asked in order up to the first where it does not collide: that place's index, or
    // count when it collides at every one. The answers are those of the check asked place by
    // place; while the walls and haze within reach are kept, a run of places is answered from
    // their boxes at once (PlaceProbe::MeetsKept), and any other place is asked alone.
    int first_free(const float* places, int count) const
    {
        // The default check on anything but a card collides nowhere.
        if (!m_card) return 0;
        constexpr int k_run = 32;
        int k = 0;
        while (k < count) {
            if (m_probe) {
                bool wall[k_run], haze[k_run];
                // Haze is looked at only where no wall is met, as counts looks at it.
                const int n = m_probe->MeetsKept(places + 2 * k, std::min(count - k, k_run), wall, haze, true);
                for (int j = 0; j < n; ++j)
                    if (!counts(wall[j], haze[j])) return k + j;
                k += n;
                if (n == k_run) continue;
                if (k == count) break;
            }
            if (!at(places[2 * k], places[2 * k + 1])) return k;
            ++k;
        }
        return count;
    }
    // Tells the default check on a card that the places it is about to be asked lie in the
    // rectangle (x1, y1)-(x2, y2) and that nothing but its card moves meanwhile: the walls and
    // haze within reach are found once (PlaceProbe). Places outside are still answered.
    // A probe already made for a rectangle that holds this one is kept: it answers every place
    // as a new one would, and its walls and haze are found already.
    void expect(double x1, double y1, double x2, double y2) const
    {
        if (m_self == nullptr || !m_card) return;
        if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return;
        const float rect[4] = {float(std::min(x1, x2)), float(std::min(y1, y2)), float(std::max(x1, x2)),
                               float(std::max(y1, y2))};
        if (m_probe && rect[0] >= m_rect[0] && rect[1] >= m_rect[1] && rect[2] <= m_rect[2] && rect[3] <= m_rect[3])
            return;
        m_probe.emplace(m_self, rect[0], rect[1], rect[2], rect[3], knl_asset::object::oWall,
                        knl_asset::object::oHaze);
        std::memcpy(m_rect, rect, sizeof rect);
    }
    // How many of the places (x then y for each), in order, the default check answers free from
    // the walls and haze kept near (PlaceProbe::MeetsKept, which answers as the place tests
    // would), up to the first it answers blocked or cannot answer so; 0 without kept ones.
    int kept_free_run(const float* places, int count) const
    {
        if (!m_card) return count;
        if (!m_probe) return 0;
        constexpr int k_run = 32;
        bool wall[k_run], haze[k_run];
        const int n = m_probe->MeetsKept(places, std::min(count, k_run), wall, haze, true);
        for (int j = 0; j < n; ++j)
            if (counts(wall[j], haze[j])) return j;
        return n;
    }
    // The default check at a place given as two plain numbers, as operator() asks it (the place
    // tests take single precision); only for the default check (default_self not null).
    bool at_numbers(double at_x, double at_y) const { return m_card && at(float(at_x), float(at_y)); }
    // The instance the default check runs as, or null for any other check.
    CInstance* default_self() const { return m_self; }
    // With the default check: whether its instance is a card (any other never collides).
    bool card() const { return m_card; }

private:
    // The default check on a card at (px, py).
    bool at(float px, float py) const
    {
        bool wall = false, haze = false;
        if (m_probe) {
            m_probe->Meets(px, py, &wall, &haze);
        } else {
            wall = Instance_PlaceMeeting(m_self, knl_asset::object::oWall, px, py);
            haze = Instance_PlaceMeeting(m_self, knl_asset::object::oHaze, px, py);
        }
        return counts(wall, haze);
    }
    // Whether a place where the card meets a wall or haze (as found) stops it.
    bool counts(bool wall, bool haze) const
    {
        if (wall || !haze) return wall;
        if (m_haze_counts < 0) m_haze_counts = haze_counts(Value::Object(m_self)) ? 1 : 0;
        return m_haze_counts == 1;
    }
    const Frame& m_frame;
    CInstance* m_self = nullptr;
    bool m_card = false;
    // Whether haze stops the card: -1 until a place test first meets haze.
    mutable int m_haze_counts = -1;
    mutable std::optional<PlaceProbe> m_probe;
    // The rectangle m_probe was made for (left, top, right, bottom).
    mutable float m_rect[4] = {};
};

// function(value, target, step) { return value < target ? min(value + step, target) : max(value - step, target); }
KNL_METHOD(tdmc_approach)
{
    Value value = f.arg(0), target = f.arg(1), step = f.arg(2);
    if (value < target) return f.ret(builtin::min_of(value + step, target));
    return f.ret(builtin::max_of(value - step, target));
}

// lerp(a, b, t): numbers go straight to the engine's own formula, anything else to the built-in.
Value lerp_of(const Value& a, const Value& b, const Value& t)
{
    if (a.is_number() && b.is_number() && t.is_number()) return Math_Lerp(a.real(), b.real(), t.real());
    return lerp(a, b, t);
}

// function() { drawX = lerp(drawX, __iOwner.x, __iSpriteCatchupFactor); drawY = lerp(drawY, __iOwner.y, ...); }
// The controller is the method's self.
void update_draw_pos(QJObjectBase* controller)
{
    Value owner = Member(controller, __iOwner.id());
    Member(controller, drawX.id()) =
        lerp_of(Member(controller, drawX.id()), owner[x], Member(controller, __iSpriteCatchupFactor.id()));
    Member(controller, drawY.id()) =
        lerp_of(Member(controller, drawY.id()), owner[y], Member(controller, __iSpriteCatchupFactor.id()));
}

// The same when the caller knows where the owner stands (it has just read or placed it): the
// owner's x and y and the catch-up factor are not looked up again.
// With plain numbers in the controller's own cells, the two lerps are worked and stored where
// the members lie, as a plain number is written over a plain number.
void update_draw_pos_at(QJObjectBase* controller, const Value& owner_x, const Value& owner_y)
{
    RValue* draw_x = card_step::cell_of(controller, drawX);
    RValue* draw_y = card_step::cell_of(controller, drawY);
    const RValue* catchup_cell = card_step::cell_of(controller, __iSpriteCatchupFactor);
    if (draw_x != nullptr && draw_y != nullptr && catchup_cell != nullptr && draw_x->Is(RValueKind::Number) &&
        draw_y->Is(RValueKind::Number) && catchup_cell->Is(RValueKind::Number) && owner_x.is_number() &&
        owner_y.is_number()) {
        const double t = catchup_cell->real;
        *draw_x = Value(Math_Lerp(draw_x->real, owner_x.raw().real, t)).raw();
        *draw_y = Value(Math_Lerp(draw_y->real, owner_y.raw().real, t)).raw();
        return;
    }
    const Value catchup = Member(controller, __iSpriteCatchupFactor.id());
    Member(controller, drawX.id()) = lerp_of(Member(controller, drawX.id()), owner_x, catchup);
    Member(controller, drawY.id()) = lerp_of(Member(controller, drawY.id()), owner_y, catchup);
}

KNL_METHOD(tdmc_update_draw_pos)
{
    update_draw_pos(f.self().object());
    return f.ret();
}

// The method object a cell holds, looked at where it lies, or null for anything else: what
// MethodNativeBody and MethodBoundObject look into. Every push of a card asks four members of its
// controller which method they hold; asked here, inline, the object is found once for both.
[[gnu::always_inline]] inline const CScriptRef* method_in(const RValue* cell)
{
    if (cell == nullptr || !cell->Is(RValueKind::Object) || cell->obj == nullptr ||
        cell->obj->Kind() != ObjectKind::ScriptRef)
        return nullptr;
    return static_cast<const CScriptRef*>(cell->obj);
}

// The object a method is bound to, as MethodBoundObject answers it.
[[gnu::always_inline]] inline const QJObjectBase* bound_object(const CScriptRef* method)
{
    return method->m_bound_self.Is(RValueKind::Object) ? method->m_bound_self.obj : nullptr;
}

// The instance a method is bound to, as MethodNativeBody reports it: null unless it is bound to
// an instance.
[[gnu::always_inline]] inline CInstance* bound_instance(const CScriptRef* method)
{
    QJObjectBase* self = method->m_bound_self.Is(RValueKind::Object) ? method->m_bound_self.obj : nullptr;
    auto* inst = self != nullptr && self->Kind() == ObjectKind::Instance ? static_cast<CInstance*>(self) : nullptr;
    return Instance_IsInstance(inst) ? inst : nullptr;
}

// Whether the controller's member holds the controller's own method of this body, bound to the
// controller itself (as use_tdmc made it).
[[gnu::always_inline]] inline bool own_method(QJObjectBase* controller, const Var& member, MethodBody body)
{
    const CScriptRef* method = method_in(card_step::cell_of(controller, member));
    return method != nullptr && method->m_native == body && bound_object(method) == controller;
}

// __iUpdateDrawPos(), run in place while the member still holds the controller's own update
// bound to the controller (the frame's self): the same work without a method call. With
// owner_at, the owner's place as the caller knows it (x then y), which the update then takes
// instead of reading it again.
void call_update_draw_pos(const Frame& f, const Value* owner_at = nullptr)
{
    QJObjectBase* controller = f.self().object();
    if (controller != nullptr && own_method(controller, __iUpdateDrawPos, tdmc_update_draw_pos)) {
        if (owner_at != nullptr) update_draw_pos_at(controller, owner_at[0], owner_at[1]);
        else update_draw_pos(controller);
    } else {
        const Value method = f[__iUpdateDrawPos];
        method.call_on(f.self(), nullptr, 0);
    }
}

// function(dir) {              (a horizontal block in direction dir: which way is the nearest gap?)
//     for (var i = 1; i <= __iCornerSlip; i++) {
//         if (!__iPlaceMeeting(__iOwner.x + dir, __iOwner.y - i)) return -1;
//         if (!__iPlaceMeeting(__iOwner.x + dir, __iOwner.y + i)) return 1;
//     }
//     return 0;
// }
// The search of both corner slips. With the default check nothing the search asks about can
// change while it runs (the check moves nothing and writes nothing), so the owner's place and
// the slip's reach are read once; any other check is a method of the game's own, which might,
// and then they are read again at every place, as the script reads them.
// The widest reach a corner-slip search lays out in advance; a wider one is asked place by place.
constexpr double k_slip_places = 4096;

// shared, when not null, is the check of the movement step that asks for the slip (the same check
// of the same controller), whose walls and haze may already be found for these places.
Value corner_slip(Frame& f, bool vertical, const Check* shared = nullptr)
{
    const Value dir = f.arg(0);
    const Value owner = f[__iOwner];
    std::optional<Check> own;
    if (shared == nullptr) own.emplace(f);
    const Check& blocked = shared != nullptr ? *shared : *own;
    if (blocked.default_self() != nullptr) {
        const Value at_x = owner[x], at_y = owner[y], reach = f[__iCornerSlip];
        // The search asks along one line, within the reach on either side of the owner.
        if (at_x.is_number() && at_y.is_number() && dir.is_number() && reach.is_number()) {
            const double d = dir.real(), r = reach.real();
            if (vertical) blocked.expect(at_x.real() + d, at_y.real() - r, at_x.real() + d, at_y.real() + r);
            else blocked.expect(at_x.real() - r, at_y.real() + d, at_x.real() + r, at_y.real() + d);
            // With plain numbers the places are worked out as the loop below works them (sums of
            // doubles, each taken to single precision by the place test), the two sides of each
            // step in turn, and asked in that order up to the first gap.
            if (std::isfinite(r) && r <= k_slip_places) {
                const double ax = at_x.real(), ay = at_y.real();
                // The default reach (16) and a few times it fit the buffer on the stack.
                constexpr size_t k_on_stack = 4 * 64;
                float near[k_on_stack];
                std::vector<float> far;
                float* places = near;
                if (4 * (r + 1) > double(k_on_stack)) {
                    far.resize(4 * size_t(r + 1));
                    places = far.data();
                }
                int count = 0;
                for (double i = 1; i - r <= MathEpsilon; i += 1) {
                    float* p = places + 2 * count;
                    if (vertical) {
                        p[0] = float(ax + d), p[1] = float(ay - i), p[2] = float(ax + d), p[3] = float(ay + i);
                    } else {
                        p[0] = float(ax - i), p[1] = float(ay + d), p[2] = float(ax + i), p[3] = float(ay + d);
                    }
                    count += 2;
                }
                const int gap = blocked.first_free(places, count);
                if (gap == count) return 0;
                return gap % 2 == 0 ? -1 : 1;
            }
        }
        for (Value i = 1; i <= reach; ++i) {
            if (vertical) {
                if (!blocked(at_x + dir, at_y - i)) return -1;
                if (!blocked(at_x + dir, at_y + i)) return 1;
            } else {
                if (!blocked(at_x - i, at_y + dir)) return -1;
                if (!blocked(at_x + i, at_y + dir)) return 1;
            }
        }
        return 0;
    }
    for (Value i = 1; i <= f[__iCornerSlip]; ++i) {
        if (vertical) {
            if (!blocked(owner[x] + dir, owner[y] - i)) return -1;
            if (!blocked(owner[x] + dir, owner[y] + i)) return 1;
        } else {
            if (!blocked(owner[x] - i, owner[y] + dir)) return -1;
            if (!blocked(owner[x] + i, owner[y] + dir)) return 1;
        }
    }
    return 0;
}

KNL_METHOD(tdmc_corner_slip_vert) { return f.ret(corner_slip(f, true)); }

// The same for a vertical block: (x - i, y + dir) gives -1, (x + i, y + dir) gives 1.
KNL_METHOD(tdmc_corner_slip_hori) { return f.ret(corner_slip(f, false)); }

// function() {                 (push-out)
//     if (!__iPlaceMeeting(__iOwner.x, __iOwner.y)) exit;
//     var range = 1, startX = __iOwner.x, startY = __iOwner.y;
//     while (true) {
//         for (var dx = -range; dx <= range; dx++) for (var dy = -range; dy <= range; dy++) {
//             __iOwner.x = startX + dx; __iOwner.y = startY + dy;
//             if (!__iPlaceMeeting(__iOwner.x, __iOwner.y)) {
//                 show_debug_message("Got the F out after " + string(range) + " iterations"); exit;
//             }
//         }
//         range++;
//     }
// }
// The first free place wins: smallest range, then smallest dx, then smallest dy. Places inside
// the square were tested at a smaller range, so only its border is tried; the order, and so the
// place found, is the same. Past k_push_out_range the owner goes back where it started.
//
// A card wedged where nothing within range is free would try every place of the square, over
// 263,000 of them, in every step of every frame, and so would a card whose free place lies far
// off; a pile of cards that their stack presses into haze or a wall again and again makes dozens
// of such searches a frame, each card from about where the stack left it the frame before, and
// keeps it up frame after frame. Ordinary boards make far searches too: a stack let fall on a
// wall pushes each of its cards out through a hundred rings or more in one frame, its push-apart
// may press a card or two back in for a few frames after, and a pile can churn so for a second
// (66 frames of 20,000 to 250,000 places each, the longest the bot's boards show) before it
// settles. So the bound falls only where a board has gone on that way for two seconds, and
// ordinary boards move as the whole search moves them.
//
// A search that went past the first k_push_out_sure_range rings is remembered with the card's
// place and everything the answers of its rings rest on (the card's shape and whether haze stops
// it, and the walls and haze within reach of the rings tried); a later push-out of the card from
// the same place with all of that unchanged takes the remembered answer, which is the one the
// whole search would find again.
//
// A frame is heavy when its push-outs try game::k_push_out_heavy_places places or more, or
// when one of them is held back. Once game::k_push_out_heavy_frames frames in a row were heavy,
// every search still tries its sure rings, but when the frame's push-outs have tried
// game::k_push_out_held_places places, a search that would go further stops, leaves the card
// where it started (as when nothing is found) and is remembered with the ring it reached: the
// next push-out from the same place with nothing changed goes on from there, so it ends where
// the whole search would have ended. A check of the game's own, whose answers cannot be told
// unchanged, and a rolled-back simulation, which replays frames, always search whole.
constexpr int k_push_out_sure_range = 8;
// Remembered searches at most; a new one takes the place of the oldest.
constexpr size_t k_push_out_memos = 512;

uint64_t g_push_out_places = 0;
// The frame whose push-outs share the places, and how many they have tried.
uint64_t g_push_out_frame = 0;
int64_t g_push_out_frame_used = 0;
// Whether a search of the frame stopped short.
bool g_push_out_frame_held = false;
// How many frames in a row up to the frame before this one were heavy: their push-outs tried
// game::k_push_out_heavy_places places or more, or one of them stopped short.
int g_push_out_heavy_frames = 0;

// A search for one card from one place: where it ended, or the ring it goes on from.
struct PushOutMemo {
    CInstance* self = nullptr;
    double start_x = 0, start_y = 0;
    // How far from the start the rings the answer rests on reach, and what lies there, as
    // push_out_state gives it.
    int reach = 0;
    std::vector<double> state;
    // Found: the ring and the offset of the first free place.
    bool found = false;
    int found_range = 0, found_dx = 0, found_dy = 0;
    // Not found: the ring to go on from, past k_push_out_range when every ring was tried.
    int next_range = 1;
};

std::vector<PushOutMemo> g_push_out_memos;
size_t g_push_out_oldest = 0;

// Everything the default check's answers at the places within `reach` of (at_x, at_y) rest on,
// for the card self: its own shape and whether haze stops it, and the state of the walls and
// haze that could meet it at any of those places. Empty when it cannot be told (a box that
// cannot be worked out without placing the card), and then nothing is remembered.
std::vector<double> push_out_state(CInstance* self, double at_x, double at_y, int reach)
{
    std::vector<double> state;
    // The card's boxes at two opposite corners of the square, a pixel over for the edges, hold
    // its box at every place between them.
    const double over = reach + 1;
    const float corners[4] = {float(at_x - over), float(at_y - over), float(at_x + over), float(at_y + over)};
    float boxes[8];
    if (!Instance_BoxesAt(self, corners, 2, boxes)) return state;
    const float rect[4] = {std::min(boxes[0], boxes[4]), std::min(boxes[1], boxes[5]), std::max(boxes[2], boxes[6]),
                           std::max(boxes[3], boxes[7])};
    const double own[] = {double(self->m_id),
                          double(self->m_inst_flags & (k_IfPrecise | k_IfDeactivated)),
                          double(self->m_mask_index),
                          double(self->m_sprite_index),
                          double(int32_t(self->m_image_index)),
                          double(self->m_image_xscale),
                          double(self->m_image_yscale),
                          double(self->m_image_angle),
                          haze_counts(Value::Object(self)) ? 1.0 : 0.0,
                          g_IntegerBoundingBoxes ? 1.0 : 0.0,
                          CollisionTree_AllInstances() ? 1.0 : 0.0};
    state.assign(std::begin(own), std::end(own));
    // A marker between the two targets, so that an instance cannot pass from one to the other
    // unseen.
    Collision_NearState(knl_asset::object::oWall, rect, state);
    state.push_back(-1);
    Collision_NearState(knl_asset::object::oHaze, rect, state);
    return state;
}

PushOutMemo* push_out_memo(CInstance* self, double start_x, double start_y)
{
    for (PushOutMemo& m : g_push_out_memos)
        if (m.self == self && m.start_x == start_x && m.start_y == start_y) return &m;
    return nullptr;
}

// Remembers the search from (start_x, start_y) that ended as `memo` says, the card back at the
// place it was left at: the state is taken now, after the search's place tests brought the
// boxes they met up to date, as the next search's look-up will find them.
void keep_push_out(CInstance* self, double start_x, double start_y, PushOutMemo memo)
{
    memo.state = push_out_state(self, start_x, start_y, memo.reach);
    PushOutMemo* slot = push_out_memo(self, start_x, start_y);
    if (memo.state.empty()) {
        if (slot != nullptr) slot->self = nullptr;
        return;
    }
    memo.self = self;
    memo.start_x = start_x;
    memo.start_y = start_y;
    if (slot == nullptr) {
        if (g_push_out_memos.size() < k_push_out_memos) {
            slot = &g_push_out_memos.emplace_back();
        } else {
            slot = &g_push_out_memos[g_push_out_oldest];
            g_push_out_oldest = (g_push_out_oldest + 1) % k_push_out_memos;
        }
    }
    *slot = std::move(memo);
}

void forget_push_outs()
{
    g_push_out_memos.clear();
    g_push_out_oldest = 0;
}

// The push-out with the check given (the controller's own, as the frame's self makes it).
void push_out(Frame& f, const Check& blocked)
{
    Value owner = f[__iOwner];
    if (!blocked(owner[x], owner[y])) return;
    const Value start_x = owner[x], start_y = owner[y];
    // The search may be remembered only for the default check on a card that is the owner
    // itself, standing at a place given as numbers.
    CInstance* self = blocked.default_self();
    const bool resumable = self != nullptr && blocked.card() && !Collision_RollbackActive() && start_x.is_number() &&
                           start_y.is_number() && Value::Object(self)[id] == owner;
    const uint64_t frame = Frame_Timing().frame_counter;
    if (frame != g_push_out_frame) {
        // A frame count that goes back is a new game or a loaded one: what was kept belongs to
        // another board.
        if (frame < g_push_out_frame) forget_push_outs();
        const bool heavy = g_push_out_frame_used >= game::k_push_out_heavy_places || g_push_out_frame_held;
        const int heavy_to_last = heavy ? g_push_out_heavy_frames + 1 : 0;
        // A frame between without a push-out was light.
        g_push_out_heavy_frames = frame == g_push_out_frame + 1 ? heavy_to_last : 0;
        g_push_out_frame = frame;
        g_push_out_frame_used = 0;
        g_push_out_frame_held = false;
    }
    int first_range = 1;
    // Whether the search goes on from a remembered ring, the memo's state found unchanged.
    bool resumed = false;
    if (resumable) {
        if (PushOutMemo* m = push_out_memo(self, start_x.real(), start_y.real())) {
            if (push_out_state(self, start_x.real(), start_y.real(), m->reach) != m->state) {
                m->self = nullptr;
            } else if (m->found) {
                owner[x] = start_x + m->found_dx;
                owner[y] = start_y + m->found_dy;
                show_debug_message(Value("Got the F out after ") + string(m->found_range) + " iterations");
                return;
            } else {
                first_range = m->next_range;
                resumed = true;
            }
        }
    }
    for (int range = first_range; range <= k_push_out_range; ++range) {
        if (resumable && range > k_push_out_sure_range && g_push_out_heavy_frames >= game::k_push_out_heavy_frames &&
            g_push_out_frame_used >= game::k_push_out_held_places) {
            g_push_out_frame_held = true;
            owner[x] = start_x;
            owner[y] = start_y;
            // Stopped where it went on from: the memo holds already.
            if (resumed && range == first_range) return;
            PushOutMemo memo;
            memo.reach = range - 1;
            memo.next_range = range;
            keep_push_out(self, start_x.real(), start_y.real(), std::move(memo));
            return;
        }
        for (int dx = -range; dx <= range; ++dx) {
            const bool edge = dx == -range || dx == range;
            for (int dy = -range; dy <= range; dy += edge ? 1 : 2 * range) {
                owner[x] = start_x + dx;
                owner[y] = start_y + dy;
                ++g_push_out_places;
                if (resumable) ++g_push_out_frame_used;
                if (!blocked(owner[x], owner[y])) {
                    if (resumable && range > k_push_out_sure_range) {
                        PushOutMemo memo;
                        memo.reach = range;
                        memo.found = true;
                        memo.found_range = range;
                        memo.found_dx = dx;
                        memo.found_dy = dy;
                        keep_push_out(self, start_x.real(), start_y.real(), std::move(memo));
                    }
                    show_debug_message(Value("Got the F out after ") + string(range) + " iterations");
                    return;
                }
            }
        }
    }
    owner[x] = start_x;
    owner[y] = start_y;
    if (resumable && first_range <= k_push_out_range) {
        PushOutMemo memo;
        memo.reach = k_push_out_range;
        memo.next_range = k_push_out_range + 1;
        keep_push_out(self, start_x.real(), start_y.real(), std::move(memo));
    }
    show_debug_message(Value("Could not get out within ") + string(k_push_out_range) + " pixels");
}

KNL_METHOD(tdmc_gtfo)
{
    const Check blocked(f);
    push_out(f, blocked);
    return f.ret();
}

// function(xspd, yspd) {       (one movement step)
//     __iGtfo();
//     againstWall.hori = 0; againstWall.vert = 0;
//     __iXSpdLeft += xspd; __iYSpdLeft += yspd;
//     var blockedX = 0, blockedY = 0, limit = ceil(abs(__iXSpdLeft) + abs(__iYSpdLeft)) * 10, steps = 0;
//     while (abs(__iXSpdLeft) >= 1 || abs(__iYSpdLeft) >= 1) {
//         if (abs(__iXSpdLeft) >= 1) {
//             var d = sign(__iXSpdLeft); __iXSpdLeft = __iApproach(__iXSpdLeft, 0, 1);
//             if (!__iIgnoreCollision && __iPlaceMeeting(__iOwner.x + d, __iOwner.y)) {
//                 blockedX = d;
//                 if (!__iPlaceMeeting(__iOwner.x + d, __iOwner.y - 1)) __iYSpdLeft -= 1;
//                 else if (!__iPlaceMeeting(__iOwner.x + d, __iOwner.y + 1)) __iYSpdLeft += 1;
//                 else againstWall.hori = d;
//             } else { __iOwner.x += d; blockedX = 0; }
//         }
//         if (abs(__iYSpdLeft) >= 1) { ... the same across ... }
//         if (++steps > limit) { __iXSpdLeft = 0; __iYSpdLeft = 0; break; }
//     }
//     if (againstWall.hori != 0 && againstWall.vert == 0)
//         __iYSpdLeft += __iCornerSlipVert(againstWall.hori) * __iCornerSlipSpeedFactor;
//     if (againstWall.vert != 0 && againstWall.hori == 0)
//         __iXSpdLeft += __iCornerSlipHori(againstWall.vert) * __iCornerSlipSpeedFactor;
//     if (blockedX != 0 || blockedY != 0) { againstWall.hori = blockedX; againstWall.vert = blockedY; }
//     __iUpdateDrawPos();
// }
// Whether a move with these remainders cannot meet anything, so that the walk may skip the
// check: the check is still the default one, bound to the owner, and for a card no wall or haze
// lies within reach of any place the walk could ask about. Without a block the walk visits
// places within the remainders' whole pixels (rounded up) of where it starts and asks one pixel
// beyond; the push-out asks at the start. Anything else, a check of the game's own among
// them, takes the walk with every check made.
// For a card, at (x then y) is left holding where the owner stands, as read for the test.
bool move_is_free(const Check& check, const Value& owner, const Value& x_left, const Value& y_left, Value* at)
{
    CInstance* self = check.default_self();
    if (self == nullptr || Value::Object(self)[id] != owner) return false;
    if (!x_left.is_number() || !y_left.is_number()) return false;
    const double reach_x = std::ceil(std::fabs(x_left.real())) + 1, reach_y = std::ceil(std::fabs(y_left.real())) + 1;
    if (!std::isfinite(reach_x) || !std::isfinite(reach_y)) return false;
    if (!check.card()) return true;
    // The owner is the check's instance: its place is read from it, as owner.x reads it.
    at[0] = OwnerX(self, x).get();
    at[1] = OwnerY(self, y).get();
    const Value& at_x = at[0];
    const Value& at_y = at[1];
    if (!at_x.is_number() || !at_y.is_number()) return false;
    const float x1 = float(at_x.real() - reach_x), y1 = float(at_y.real() - reach_y);
    const float x2 = float(at_x.real() + reach_x), y2 = float(at_y.real() + reach_y);
    return !Instance_PlaceSweepMayMeetEither(self, x1, y1, x2, y2, knl_asset::object::oWall,
                                             knl_asset::object::oHaze);
}

// The walk's arithmetic in plain doubles, as the language does it on numbers: comparisons
// allow the comparison epsilon, min and max keep their first argument unless the second is
// strictly beyond it, sign answers -1, 0 or 1.
// approach_zero is __iApproach(v, 0, 1) without the method call.
bool at_least_one(double v) { return std::fabs(v) - 1 >= -MathEpsilon; }
double approach_zero(double v)
{
    if (v < -MathEpsilon) return 0 < v + 1 ? 0.0 : v + 1;
    return 0 > v - 1 ? 0.0 : v - 1;
}
double sign_of(double v) { return v > 0 ? 1.0 : (v == 0 ? 0.0 : -1.0); }

// The movement step when move_is_free holds: every check would report no collision, so the
// push-out does nothing, no unit is blocked, no nudge or corner slip is queued and againstWall
// ends at 0; what is left is the walk's own arithmetic, the same as the full step's. Nothing
// looks at the owner between the pixels of a free walk, so its position is walked in the
// instance's own single precision, a pixel at a time as the full step moves it, and stored
// once at the end.
// at, when not null, is where the owner stands (x then y) as move_is_free read it just before;
// nothing has moved the owner since.
// The free walk itself: the remainders spent a pixel at a time from (at_x, at_y).
struct FreeWalk {
    double x_left, y_left, at_x, at_y;
    bool moved_x = false, moved_y = false;
};

void walk_free(FreeWalk& w)
{
    const double limit = std::ceil(std::fabs(w.x_left) + std::fabs(w.y_left)) * 10;
    double steps = 0;
    while (at_least_one(w.x_left) || at_least_one(w.y_left)) {
        if (at_least_one(w.x_left)) {
            const double d = sign_of(w.x_left);
            w.x_left = approach_zero(w.x_left);
            w.at_x = double(float(w.at_x + d));
            w.moved_x = true;
        }
        if (at_least_one(w.y_left)) {
            const double d = sign_of(w.y_left);
            w.y_left = approach_zero(w.y_left);
            w.at_y = double(float(w.at_y + d));
            w.moved_y = true;
        }
        steps += 1;
        if (steps - limit > MathEpsilon) {
            w.x_left = 0;
            w.y_left = 0;
            break;
        }
    }
}

// The owner placed as the walk left it, x and then y, each as a number written to it.
void store_walk_units(CInstance* self, const FreeWalk& w, Value* place)
{
    if (w.moved_x) {
        OwnerX(self, x) = Value(w.at_x);
        place[0] = w.at_x;
    }
    if (w.moved_y) {
        OwnerY(self, y) = Value(w.at_y);
        place[1] = w.at_y;
    }
}

void store_remainders(QJObjectBase* controller, const FreeWalk& w)
{
    // A remainder held as a plain number is overwritten where it lies, as a number written over
    // a number is.
    RValue* x_cell = card_step::cell_of(controller, __iXSpdLeft);
    RValue* y_cell = card_step::cell_of(controller, __iYSpdLeft);
    if (x_cell != nullptr && y_cell != nullptr && x_cell->Is(RValueKind::Number) && y_cell->Is(RValueKind::Number)) {
        *x_cell = Value(w.x_left).raw();
        *y_cell = Value(w.y_left).raw();
        return;
    }
    Member(controller, __iXSpdLeft.id()) = w.x_left;
    Member(controller, __iYSpdLeft.id()) = w.y_left;
}

// What a free walk leaves behind, in the order the full step leaves it: againstWall cleared,
// the owner placed (x, then y), the remainders kept. The owner's x and y hold single-precision
// numbers, and the walk kept its place in single precision, so what is stored reads back as the
// same number. place ends as where the owner stands.
void store_free_walk(QJObjectBase* controller, CInstance* self, const FreeWalk& w, Value* place)
{
    // A walk that moved both ways makes the two writes as one, while each would be the engine's
    // own store of the coordinate (as a number written to x on an instance makes it).
    if (w.moved_x && w.moved_y && self->Kind() == ObjectKind::Instance && !Variable_ManagedGuard().mode &&
        g_InstanceVarHooks.set_x == Instance_SetX && g_InstanceVarHooks.set_y == Instance_SetY) {
        Instance_SetXThenY(self, float(w.at_x), float(w.at_y));
        place[0] = w.at_x;
        place[1] = w.at_y;
    } else {
        store_walk_units(self, w, place);
    }
    store_remainders(controller, w);
}

// Whether the cell holds exactly what writing the number 0 would leave there.
bool holds_zero(const RValue* cell)
{
    const Value zero(0);
    return cell != nullptr && cell->kind == zero.raw().kind && cell->flags == zero.raw().flags &&
           cell->v64 == zero.raw().v64;
}

void clear_against_wall(QJObjectBase* controller)
{
    // A struct the controller holds (no accessor) is what a read of the member gives: it is
    // written through where it lies, without a copy of the value.
    const RValue* cell = card_step::cell_of(controller, againstWall);
    if (cell != nullptr && cell->Is(RValueKind::Object) && Value_AccessorObject(cell) == nullptr) {
        const Value& wall = Value::View(*cell);
        // A member that already holds the number 0 is left as it lies: writing 0 over it would
        // leave the very same cell.
        QJObjectBase* held = wall.object();
        if (held != nullptr && holds_zero(card_step::cell_of(held, hori)) && holds_zero(card_step::cell_of(held, vert)))
            return;
        wall[hori] = 0;
        wall[vert] = 0;
        return;
    }
    Value wall = Member(controller, againstWall.id());
    wall[hori] = 0;
    wall[vert] = 0;
}

void free_move(Frame& f, CInstance* self, const Value& x_start, const Value& y_start, const Value* at)
{
    // The owner is the check's own instance (move_is_free made sure): reached directly, not
    // looked up by its id at every pixel.
    QJObjectBase* controller = f.self().object();
    clear_against_wall(controller);
    Value place[2];
    if (at != nullptr) {
        place[0] = at[0];
        place[1] = at[1];
    } else {
        place[0] = Member(self, x.id());
        place[1] = Member(self, y.id());
    }
    FreeWalk w{x_start.real(), y_start.real(), place[0].real(), place[1].real()};
    walk_free(w);
    store_free_walk(controller, self, w, place);
    call_update_draw_pos(f, place);
}

// __iApproach(value, 0, 1) of the frame's controller: while the member still holds the
// controller's own approach bound to the controller, and the profiler is not timing calls, its
// body is worked here without the call.
Value approach_zero(const Frame& f, const Value& value)
{
    QJObjectBase* controller = f.self().object();
    if (ProfilerActive || controller == nullptr || !own_method(controller, __iApproach, tdmc_approach))
        return f[__iApproach](value, 0, 1);
    if (value < 0) return builtin::min_of(value + 1, 0);
    return builtin::max_of(value - 1, 0);
}

// A corner slip of the frame's controller (__iCornerSlipVert(dir), or __iCornerSlipHori(dir)),
// asked by its movement step. While the member still holds the controller's own search bound to
// the controller, and the profiler is not timing calls, the search runs in a frame of its own as
// the call would make it, with the step's check, which may already hold the walls and haze near.
Value call_corner_slip(Frame& f, const Check& blocked, bool vertical, const Value& dir)
{
    QJObjectBase* controller = f.self().object();
    const Var& member = vertical ? __iCornerSlipVert : __iCornerSlipHori;
    const MethodBody body = vertical ? tdmc_corner_slip_vert : tdmc_corner_slip_hori;
    if (ProfilerActive || controller == nullptr || !own_method(controller, member, body)) return f[member](dir);
    CInstance* as_self = reinterpret_cast<CInstance*>(controller);
    RValue* argv[1] = {const_cast<RValue*>(&dir.raw())};
    Value result;
    Frame slip(vertical ? "tdmc_corner_slip_vert" : "tdmc_corner_slip_hori", as_self, as_self, result.raw(), 1, argv);
    return corner_slip(slip, vertical, &blocked);
}

// What the full step does once its walk ends: the corner slips queued for a unit held against a
// wall, the blocked units marked, the drawing place brought along.
void end_step(Frame& f, const Check& blocked, Value& wall, const Value& blocked_x, const Value& blocked_y)
{
    if (wall[hori] != 0 && wall[vert] == 0)
        f[__iYSpdLeft] += call_corner_slip(f, blocked, true, wall[hori]) * f[__iCornerSlipSpeedFactor];
    if (wall[vert] != 0 && wall[hori] == 0)
        f[__iXSpdLeft] += call_corner_slip(f, blocked, false, wall[vert]) * f[__iCornerSlipSpeedFactor];
    if (blocked_x != 0 || blocked_y != 0) {
        wall[hori] = blocked_x;
        wall[vert] = blocked_y;
    }
    call_update_draw_pos(f);
}

// The walk of the full step, in plain doubles, for a card with the default check whose
// remainders, step limit and place are plain numbers while abs, sign, min and max still run the
// engine's own built-ins: every place is asked of the check, with the same numbers as the walk
// written with values (the arithmetic is walk_free's, which works the language's comparisons on
// numbers). Nothing but the check looks at anything between the pixels, and the default check
// reads only the card's own flags and the walls and haze, at the places it is given: the owner's
// place, the remainders, the blocked units and the wall marks are kept here and left where the
// walk with values leaves them, once it ends. The owner is so filed anew in the collision tree
// once a walk rather than at every pixel (a card pushed along a wall walks hundreds of pixels in
// a frame); the tree then holds the same boxes, only filed in another order, so a search that
// meets several cards may meet another of them first.
struct TypedWalk {
    double x_left, y_left, at_x, at_y, limit;
    double blocked_x = 0, blocked_y = 0, wall_hori = 0, wall_vert = 0;
    bool moved_x = false, moved_y = false;
};

bool maths_are_own()
{
    static const BuiltinFn abs_own = builtin::engine_function("abs");
    static const BuiltinFn sign_own = builtin::engine_function("sign");
    static const BuiltinFn min_own = builtin::engine_function("min");
    static const BuiltinFn max_own = builtin::engine_function("max");
    return builtin::is_own(builtin::abs, abs_own) && builtin::is_own(builtin::sign, sign_own) &&
           builtin::is_own(builtin::min, min_own) && builtin::is_own(builtin::max, max_own);
}

// The check's answers at the places a walk asks. Nothing moves while the walk runs (its owner is
// placed once, when it ends) and the default check reads only the walls, the haze and the
// card's own flags, so a place asked again answers as it did the time before: a card held
// against a wall asks the same three places at every pixel of its remainder, pushed hard into a
// wall hundreds of times in one walk, and the last places asked are kept with their answers.
// Places the walk will ask if nothing blocks it (planned by the walk, which alone knows where it
// goes) are asked ahead in one run from the walls and haze kept near; those answered free are
// kept in order, and each is taken when the walk asks it.
class WalkPlaces {
public:
    explicit WalkPlaces(const Check& check) : m_check(check) {}
    // The check at (at_x, at_y), as Check::at_numbers answers it.
    bool at_numbers(double at_x, double at_y)
    {
        // The check takes the place in single precision: places that agree there are one place.
        const uint64_t bits = place_bits(float(at_x), float(at_y));
        if (m_free_next < m_free_count) {
            if (m_free[m_free_next] == bits) {
                ++m_free_next;
                return false;
            }
            m_free_next = m_free_count = 0;
        }
        for (int i = 0; i < m_count; ++i)
            if (m_places[i] == bits) return m_blocked[i];
        const bool blocked = m_check.at_numbers(at_x, at_y);
        m_places[m_next] = bits;
        m_blocked[m_next] = blocked;
        m_next = (m_next + 1) % k_kept;
        m_count = std::min(m_count + 1, k_kept);
        return blocked;
    }
    // Whether every place planned ahead has been taken.
    bool plan_used() const { return m_free_next == m_free_count; }
    // The places (x then y for each) the walk asks next if none blocks it: those answered free
    // ahead are kept. How many that was.
    int plan(const float* places, int count)
    {
        m_free_next = 0;
        m_free_count = m_check.kept_free_run(places, std::min(count, k_ahead));
        for (int i = 0; i < m_free_count; ++i) m_free[i] = place_bits(places[2 * i], places[2 * i + 1]);
        return m_free_count;
    }
    static constexpr int k_ahead = 32;

private:
    static uint64_t place_bits(float at_x, float at_y)
    {
        const float place[2] = {at_x, at_y};
        uint64_t bits = 0;
        std::memcpy(&bits, place, sizeof bits);
        return bits;
    }
    // A unit blocked both ways asks three places, and the two units of a card held in a corner
    // six: all of them are kept.
    static constexpr int k_kept = 8;
    const Check& m_check;
    uint64_t m_places[k_kept] = {};
    bool m_blocked[k_kept] = {};
    int m_count = 0;
    int m_next = 0;
    uint64_t m_free[k_ahead] = {};
    int m_free_count = 0;
    int m_free_next = 0;
};

// The places the walk from w, steps taken, asks next while none blocks it (its main test of
// each unit, which moves the unit when free), up to count of them: the walk's own arithmetic
// without the tests. How many were laid out.
int free_places_ahead(TypedWalk w, double steps, float* places, int count)
{
    int n = 0;
    while (n < count && (at_least_one(w.x_left) || at_least_one(w.y_left))) {
        if (at_least_one(w.x_left)) {
            const double d = sign_of(w.x_left);
            w.x_left = approach_zero(w.x_left);
            places[2 * n] = float(w.at_x + d), places[2 * n + 1] = float(w.at_y);
            ++n;
            w.at_x = double(float(w.at_x + d));
        }
        if (n < count && at_least_one(w.y_left)) {
            const double d = sign_of(w.y_left);
            w.y_left = approach_zero(w.y_left);
            places[2 * n] = float(w.at_x), places[2 * n + 1] = float(w.at_y + d);
            ++n;
            w.at_y = double(float(w.at_y + d));
        }
        steps += 1;
        if (steps - w.limit > MathEpsilon) break;
    }
    return n;
}

void walk_typed(TypedWalk& w, const Check& check, CInstance* self)
{
    WalkPlaces blocked(check);
    double steps = 0;
    // Places are planned ahead only while the walk moves freely, after a pixel in which no unit
    // was blocked: a card held against a wall asks the same places again, which are kept anyway.
    // The first place is asked alone, which finds the walls and haze near for the runs after it.
    // A plan that gave nothing (a wall right ahead, or walls near that could not be kept) waits a
    // few pixels before the next.
    constexpr int k_plan_pause = 8;
    bool moving = false;
    int pause = 0;
    while (at_least_one(w.x_left) || at_least_one(w.y_left)) {
        if (pause > 0) {
            --pause;
        } else if (moving && blocked.plan_used()) {
            float places[2 * WalkPlaces::k_ahead];
            const int n = free_places_ahead(w, steps, places, WalkPlaces::k_ahead);
            if (blocked.plan(places, n) == 0) pause = k_plan_pause;
        }
        moving = false;
        bool stopped = false;
        if (at_least_one(w.x_left)) {
            const double d = sign_of(w.x_left);
            w.x_left = approach_zero(w.x_left);
            if (blocked.at_numbers(w.at_x + d, w.at_y)) {
                w.blocked_x = d;
                if (!blocked.at_numbers(w.at_x + d, w.at_y - 1)) w.y_left -= 1;
                else if (!blocked.at_numbers(w.at_x + d, w.at_y + 1)) w.y_left += 1;
                else w.wall_hori = d;
                stopped = true;
            } else {
                w.at_x = double(float(w.at_x + d));
                w.moved_x = true;
                w.blocked_x = 0;
                moving = true;
            }
        }
        if (at_least_one(w.y_left)) {
            const double d = sign_of(w.y_left);
            w.y_left = approach_zero(w.y_left);
            if (blocked.at_numbers(w.at_x, w.at_y + d)) {
                w.blocked_y = d;
                if (!blocked.at_numbers(w.at_x - 1, w.at_y + d)) w.x_left -= 1;
                else if (!blocked.at_numbers(w.at_x + 1, w.at_y + d)) w.x_left += 1;
                else w.wall_vert = d;
                stopped = true;
            } else {
                w.at_y = double(float(w.at_y + d));
                w.moved_y = true;
                w.blocked_y = 0;
                moving = true;
            }
        }
        if (stopped) moving = false;
        steps += 1;
        if (steps - w.limit > MathEpsilon) {
            w.x_left = 0;
            w.y_left = 0;
            break;
        }
    }
    // The owner is placed once, where the walk ends (x, then y, as the pixels moved it).
    if (w.moved_x) OwnerX(self, x) = Value(w.at_x);
    if (w.moved_y) OwnerY(self, y) = Value(w.at_y);
}

// Before the push-out, the check of a card is told of every place the step may ask: the push-out's
// first place, the walk's (within its step limit, a pixel beyond for its nudges) and a corner
// slip's at the walk's end (within the slip's reach). The remainders and the reach are only
// looked at here; the step reads them itself, in its own order. One probe then finds the walls
// and haze near for all three, where each made its own; a push-out that moves the card leaves
// the walk to ask anew.
void expect_step(const Frame& f, const Check& blocked)
{
    CInstance* self = blocked.default_self();
    if (self == nullptr || !blocked.card()) return;
    const RValue* x_cell = own_cell(f, __iXSpdLeft);
    const RValue* y_cell = own_cell(f, __iYSpdLeft);
    const Value x_speed = f.arg(0), y_speed = f.arg(1);
    if (x_cell == nullptr || y_cell == nullptr || !x_cell->Is(RValueKind::Number) || !y_cell->Is(RValueKind::Number) ||
        !x_speed.is_number() || !y_speed.is_number())
        return;
    const double x_left = x_cell->real + x_speed.real(), y_left = y_cell->real + y_speed.real();
    double reach = std::ceil(std::fabs(x_left) + std::fabs(y_left)) * 10 + 2;
    const RValue* slip_cell = own_cell(f, __iCornerSlip);
    if (slip_cell != nullptr && slip_cell->Is(RValueKind::Number) && slip_cell->real > 0 &&
        slip_cell->real <= k_slip_places)
        reach += slip_cell->real;
    const double at_x = double(self->m_x), at_y = double(self->m_y);
    blocked.expect(at_x - reach, at_y - reach, at_x + reach, at_y + reach);
}

// __iGtfo() of the frame's controller, asked by its movement step: while the member still holds
// the controller's own push-out bound to the controller, and the profiler is not timing calls, it
// runs in a frame of its own as the call would make it, with the step's check.
void call_push_out(Frame& f, const Check& blocked)
{
    QJObjectBase* controller = f.self().object();
    if (ProfilerActive || controller == nullptr || !own_method(controller, __iGtfo, tdmc_gtfo)) {
        f[__iGtfo]();
        return;
    }
    expect_step(f, blocked);
    CInstance* as_self = reinterpret_cast<CInstance*>(controller);
    Value result;
    Frame out("tdmc_gtfo", as_self, as_self, result.raw(), 0, nullptr);
    push_out(out, blocked);
}

// The movement step past its free case: the push-out, then the walk with every check made.
void full_step(Frame& f, const Check& blocked)
{
    call_push_out(f, blocked);
    Value wall = f[againstWall];
    wall[hori] = 0;
    wall[vert] = 0;
    f[__iXSpdLeft] += f.arg(0);
    f[__iYSpdLeft] += f.arg(1);
    Value blocked_x = 0, blocked_y = 0;
    const Value limit = builtin::ceil_of(builtin::abs_of(f[__iXSpdLeft]) + builtin::abs_of(f[__iYSpdLeft])) * 10;
    Value steps = 0;
    Value owner = f[__iOwner];
    const bool collide = !Value(f[__iIgnoreCollision]).truthy();
    // The walk asks within its step limit of where the owner stands, a pixel beyond for its
    // nudges; the owner is the check's own card and only it moves meanwhile, while the step
    // between places is the controller's own.
    CInstance* self = blocked.default_self();
    QJObjectBase* controller = f.self().object();
    if (collide && self != nullptr && controller != nullptr && limit.is_number() &&
        own_method(controller, __iApproach, tdmc_approach) && Value::Object(self)[id] == owner) {
        const Value at_x = owner[x], at_y = owner[y];
        if (at_x.is_number() && at_y.is_number()) {
            const double reach = limit.real() + 2;
            blocked.expect(at_x.real() - reach, at_y.real() - reach, at_x.real() + reach, at_y.real() + reach);
            const Value x_left = f[__iXSpdLeft], y_left = f[__iYSpdLeft];
            if (x_left.is_number() && y_left.is_number() && std::isfinite(x_left.real()) &&
                std::isfinite(y_left.real()) && std::isfinite(limit.real()) && std::isfinite(at_x.real()) &&
                std::isfinite(at_y.real()) && maths_are_own()) {
                TypedWalk w{x_left.real(), y_left.real(), at_x.real(), at_y.real(), limit.real()};
                walk_typed(w, blocked, self);
                f[__iXSpdLeft] = w.x_left;
                f[__iYSpdLeft] = w.y_left;
                if (w.wall_hori != 0) wall[hori] = w.wall_hori;
                if (w.wall_vert != 0) wall[vert] = w.wall_vert;
                blocked_x = w.blocked_x;
                blocked_y = w.blocked_y;
                end_step(f, blocked, wall, blocked_x, blocked_y);
                return;
            }
        }
    }
    while (builtin::abs_of(f[__iXSpdLeft]) >= 1 || builtin::abs_of(f[__iYSpdLeft]) >= 1) {
        if (builtin::abs_of(f[__iXSpdLeft]) >= 1) {
            Value d = builtin::sign_of(f[__iXSpdLeft]);
            f[__iXSpdLeft] = approach_zero(f, f[__iXSpdLeft]);
            if (collide && blocked(owner[x] + d, owner[y])) {
                blocked_x = d;
                if (!blocked(owner[x] + d, owner[y] - 1)) f[__iYSpdLeft] -= 1;
                else if (!blocked(owner[x] + d, owner[y] + 1)) f[__iYSpdLeft] += 1;
                else wall[hori] = d;
            } else {
                owner[x] += d;
                blocked_x = 0;
            }
        }
        if (builtin::abs_of(f[__iYSpdLeft]) >= 1) {
            Value d = builtin::sign_of(f[__iYSpdLeft]);
            f[__iYSpdLeft] = approach_zero(f, f[__iYSpdLeft]);
            if (collide && blocked(owner[x], owner[y] + d)) {
                blocked_y = d;
                if (!blocked(owner[x] - 1, owner[y] + d)) f[__iXSpdLeft] -= 1;
                else if (!blocked(owner[x] + 1, owner[y] + d)) f[__iXSpdLeft] += 1;
                else wall[vert] = d;
            } else {
                owner[y] += d;
                blocked_y = 0;
            }
        }
        steps += 1;
        if (steps > limit) {
            f[__iXSpdLeft] = 0;
            f[__iYSpdLeft] = 0;
            break;
        }
    }
    end_step(f, blocked, wall, blocked_x, blocked_y);
}

KNL_METHOD(tdmc_x_spd_y_spd)
{
    const Check blocked(f);
    {
        const Value owner = f[__iOwner];
        const Value x_left = f[__iXSpdLeft] + f.arg(0), y_left = f[__iYSpdLeft] + f.arg(1);
        Value at[2];
        if (move_is_free(blocked, owner, x_left, y_left, at)) {
            free_move(f, blocked.default_self(), x_left, y_left, blocked.card() ? at : nullptr);
            return f.ret();
        }
    }
    full_step(f, blocked);
    return f.ret();
}

// function(spd, dir) { xSpdYSpd(lengthdir_x(spd, dir), lengthdir_y(spd, dir)); }
// Numbers go straight to the engine's lengthdir, in its single precision.
// xSpdYSpd(x_speed, y_speed) of the frame's controller: while the member still holds the
// controller's own step bound to it, the step is run straight, with the controller as self and
// as other, as a call of the member runs it.
void call_x_spd_y_spd(const Frame& f, const Value& x_speed, const Value& y_speed)
{
    const RValue* cell = own_cell(f, xSpdYSpd);
    if (cell != nullptr && MethodNativeBody(Value::View(*cell)) == tdmc_x_spd_y_spd &&
        MethodBoundObject(Value::View(*cell)) == f.self().object()) {
        RValue* argv[2] = {const_cast<RValue*>(&x_speed.raw()), const_cast<RValue*>(&y_speed.raw())};
        Value result;
        tdmc_x_spd_y_spd(f.self_instance(), f.self_instance(), &result.raw(), 2, argv);
        return;
    }
    f[xSpdYSpd](x_speed, y_speed);
}

KNL_METHOD(tdmc_spd_dir)
{
    const Value speed = f.arg(0), direction = f.arg(1);
    if (speed.is_number() && direction.is_number()) {
        const float s = float(speed.real()), d = float(direction.real());
        call_x_spd_y_spd(f, Value(double(Math_LengthdirX(s, d))), Value(double(Math_LengthdirY(s, d))));
    } else {
        call_x_spd_y_spd(f, lengthdir_x(speed, direction), lengthdir_y(speed, direction));
    }
    return f.ret();
}

// controller.spdDir(speed, direction) with plain numbers, on a controller as use_tdmc made it
// for a card with the default check: every member still holds the controller's own method and
// the remainders are plain numbers. The step's free case (no wall or haze within reach) is
// worked straight on the controller's and the card's cells, with no method calls and nothing
// looked up twice; a step that may meet a wall or haze takes the full walk, inside the frames
// its two calls would have made. False, having changed nothing, when the controller is not
// such a controller, and the calls then go their general way.
bool quick_spd_dir(QJObjectBase* controller, double speed, double direction, SweepProbe* walls)
{
    if (!own_method(controller, xSpdYSpd, tdmc_x_spd_y_spd) ||
        !own_method(controller, __iUpdateDrawPos, tdmc_update_draw_pos))
        return false;
    const CScriptRef* check = method_in(card_step::cell_of(controller, __iPlaceMeeting));
    if (check == nullptr || check->m_native != tdmc_default_check) return false;
    CInstance* const self = bound_instance(check);
    if (self == nullptr || self->m_object_index != knl_asset::object::oCard) return false;
    // The owner is the check's own card (the general step compares the card's id with it).
    const RValue* owner = card_step::cell_of(controller, __iOwner);
    if (owner == nullptr || !owner->Is(RValueKind::Ref) || Ref_Type(owner->v64) != k_RefInstance ||
        Ref_Index(owner->v64) != self->m_id)
        return false;
    const RValue* x_cell = card_step::cell_of(controller, __iXSpdLeft);
    const RValue* y_cell = card_step::cell_of(controller, __iYSpdLeft);
    if (x_cell == nullptr || y_cell == nullptr || !x_cell->Is(RValueKind::Number) || !y_cell->Is(RValueKind::Number))
        return false;
    const float s = float(speed), d = float(direction);
    // The cards of a pile are pushed one after another with one speed and direction: the split
    // into x and y is worked once for them (the same numbers, to the bit).
    static float last_s = 0, last_d = 0;
    static double last_x = double(Math_LengthdirX(0, 0)), last_y = double(Math_LengthdirY(0, 0));
    if (std::bit_cast<uint32_t>(s) != std::bit_cast<uint32_t>(last_s) ||
        std::bit_cast<uint32_t>(d) != std::bit_cast<uint32_t>(last_d)) {
        last_s = s;
        last_d = d;
        last_x = double(Math_LengthdirX(s, d));
        last_y = double(Math_LengthdirY(s, d));
    }
    const double x_speed = last_x, y_speed = last_y;
    const double x_left = x_cell->real + x_speed, y_left = y_cell->real + y_speed;
    const double reach_x = std::ceil(std::fabs(x_left)) + 1, reach_y = std::ceil(std::fabs(y_left)) + 1;
    if (!std::isfinite(reach_x) || !std::isfinite(reach_y)) return false;
    Value at[2] = {Value(double(self->m_x)), Value(double(self->m_y))};
    const double at_x = at[0].raw().real, at_y = at[1].raw().real;
    const float x1 = float(at_x - reach_x), y1 = float(at_y - reach_y);
    const float x2 = float(at_x + reach_x), y2 = float(at_y + reach_y);
    const bool may_meet = walls != nullptr ? walls->MayMeet(self, x1, y1, x2, y2)
                                           : Instance_PlaceSweepMayMeetEither(self, x1, y1, x2, y2, knl_asset::object::oWall,
                                                                              knl_asset::object::oHaze);
    if (may_meet) {
        // The full walk calls the controller's members, which the game may have replaced: the
        // controller is held for as long as it runs, whatever becomes of the card's member.
        const Value held = Value::Object(controller);
        CInstance* as_self = reinterpret_cast<CInstance*>(controller);
        const Frame* caller = Frame::Current();
        Value outer_args[2] = {Value(speed), Value(direction)};
        RValue* outer_argv[2] = {&outer_args[0].raw(), &outer_args[1].raw()};
        Value outer_result;
        Frame outer("tdmc_spd_dir", as_self, caller != nullptr ? caller->self_instance() : nullptr, outer_result.raw(),
                    2, outer_argv);
        Value args[2] = {Value(x_speed), Value(y_speed)};
        RValue* argv[2] = {&args[0].raw(), &args[1].raw()};
        Value result;
        Frame f("tdmc_x_spd_y_spd", as_self, as_self, result.raw(), 2, argv);
        const Check blocked(f);
        full_step(f, blocked);
        return true;
    }
    clear_against_wall(controller);
    FreeWalk w{x_left, y_left, at_x, at_y};
    walk_free(w);
    store_free_walk(controller, self, w, at);
    update_draw_pos_at(controller, at[0], at[1]);
    return true;
}

} // namespace

uint64_t game::push_out_places_tried() { return g_push_out_places; }

void game::controller_spd_dir(const Value& controller, const Value& speed, const Value& direction, SweepProbe* walls)
{
    QJObjectBase* object = controller.object();
    if (object != nullptr && own_method(object, spdDir, tdmc_spd_dir)) {
        if (speed.is_number() && direction.is_number() && quick_spd_dir(object, speed.raw().real, direction.raw().real, walls))
            return;
        // The controller may be a view of a card's cell: it is held while the method runs.
        const Value held = controller;
        RValue* argv[2] = {const_cast<RValue*>(&speed.raw()), const_cast<RValue*>(&direction.raw())};
        Value result;
        const Frame* frame = Frame::Current();
        tdmc_spd_dir(reinterpret_cast<CInstance*>(object), frame != nullptr ? frame->self_instance() : nullptr,
                     &result.raw(), 2, argv);
        return;
    }
    const Value held = controller;
    held[spdDir](speed, direction);
}

// function use_tdmc(check = <the default check>, corner_slip = 16, corner_slip_speed = 0.5, catchup = 0.5) {
//     return { drawX: x, drawY: y, againstWall: { hori: 0, vert: 0 }, __iXSpdLeft: 0, __iYSpdLeft: 0,
//              __iCornerSlip: corner_slip, __iCornerSlipSpeedFactor: corner_slip_speed, __iOwner: id,
//              __iIgnoreCollision: false, __iSpriteCatchupFactor: catchup, __iPlaceMeeting: check,
//              __iCornerSlipVert: function(dir) {...}, __iCornerSlipHori: function(dir) {...},
//              __iApproach: function(value, target, step) {...}, __iUpdateDrawPos: function() {...},
//              __iGtfo: function() {...}, spdDir: function(spd, dir) {...}, xSpdYSpd: function(xspd, yspd) {...} };
// }
KNL_SCRIPT(use_tdmc)
{
    Value check = f.arg(0);
    if (check.is_undefined()) check = Bind(Method(tdmc_default_check), f.self());
    Value corner_slip = f.arg(1);
    if (corner_slip.is_undefined()) corner_slip = 16;
    Value corner_slip_speed = f.arg(2);
    if (corner_slip_speed.is_undefined()) corner_slip_speed = 0.5;
    Value catchup = f.arg(3);
    if (catchup.is_undefined()) catchup = 0.5;
    Value controller = Struct({
        {drawX, f[x]},
        {drawY, f[y]},
        {againstWall, Struct({{hori, 0}, {vert, 0}})},
        {__iXSpdLeft, 0},
        {__iYSpdLeft, 0},
        {__iCornerSlip, corner_slip},
        {__iCornerSlipSpeedFactor, corner_slip_speed},
        {__iOwner, f[id]},
        {__iIgnoreCollision, false},
        {__iSpriteCatchupFactor, catchup},
        {__iPlaceMeeting, Value()},
        {__iCornerSlipVert, Method(tdmc_corner_slip_vert)},
        {__iCornerSlipHori, Method(tdmc_corner_slip_hori)},
        {__iApproach, Method(tdmc_approach)},
        {__iUpdateDrawPos, Method(tdmc_update_draw_pos)},
        {__iGtfo, Method(tdmc_gtfo)},
        {spdDir, Method(tdmc_spd_dir)},
        {xSpdYSpd, Method(tdmc_x_spd_y_spd)},
    });
    // Stored after the literal so that the check keeps its own binding: an unbound check runs
    // with the controller as self, as a method value held in a member does.
    controller[__iPlaceMeeting] = check;
    return f.ret(controller);
}

KNL_GLOBAL_SCRIPT(use_tdmc) { global[v_use_tdmc] = Bind(use_tdmc.method(), f.self()); }
