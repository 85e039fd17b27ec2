// oCard, Step: the card on the board among the others: overlapping cards and village outlines
// drift apart, a placed card keeps its stack's member list, its top link and its slot link, a
// stack that reaches a wall or forbidden haze is pushed back from it, a loose card outside the
// playable space is put back onto it, and a card whose top changes learns its stack anew.
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/gc.h"
#include "engine/core/instance.h"
#include "engine/core/ref_array.h"
#include "engine/core/reference.h"
#include "engine/object/collision_queries.h"
#include "engine/object/collision_tree.h"
#include "engine/object/instance_commands.h"
#include "engine/object/instance_state.h"
#include "engine/object/object_world.h"
#include "engine/runner/frame.h"
#include "engine/script/builtin_vars_box.h"
#include "engine/script/asset_registry.h"
#include "engine/script/instance_world.h"
#include "engine/script/maths.h"
#include "engine/script/variable_access.h"
#include "engine/script/with_iterator.h"
#include "engine/script/knl/knl.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_install.h"
#include "engine/sprite/sprite_table.h"
#include "game/objects/oCard/card_cells.h"
#include "game/objects/oCard/card_step.h"
#include "game/scripts/cards/card_placement.h"
#include "game/scripts/utilities/use_tdmc.h"
#include "knl_assets.h"

using namespace knl;

namespace {

// The card's place is read through the slots that know at compile time they name x and y: on an
// instance a read is the field itself (every card reads its place several times a step).
XVar x;
YVar y;
Var id{"id"}, depth{"depth"}, sprite_height{"sprite_height"};
Var bbox_top{"bbox_top"}, bbox_bottom{"bbox_bottom"}, bbox_left{"bbox_left"}, bbox_right{"bbox_right"};
Var sprite_width{"sprite_width"}, card_scale_base{"card_scale_base"};
Var room_width{"room_width"}, room_height{"room_height"}, sprite_index{"sprite_index"};
Var key{"key"}, type{"type"}, state{"state"}, sprite{"sprite"}, move{"move"};
Var locked{"locked"}, collidingWithWall{"collidingWithWall"}, collapsed{"collapsed"}, stackGrabbed{"stackGrabbed"};
Var buildingSlotID{"buildingSlotID"}, cardTop{"cardTop"}, cardBelow{"cardBelow"}, cardsInStack{"cardsInStack"};
Var cardsInStackChecked{"cardsInStackChecked"}, cardTopPreviousUpdate{"cardTopPreviousUpdate"};
Var allWitchesInStack{"allWitchesInStack"}, manualRecipeCheck{"manualRecipeCheck"};
Var cardStackY{"cardStackY"}, cardStackYCollapsed{"cardStackYCollapsed"};
// Of village slots and outlines.
Var origin{"origin"}, originVillage{"originVillage"}, slottedBuildingID{"slottedBuildingID"};
// Globals.
Var voidKingCards{"voidKingCards"}, hazeWhitelist{"hazeWhitelist"};

Fn instance_exists{"instance_exists"};
Fn instance_place{"instance_place"};
Fn place_meeting{"place_meeting"};
Fn collision_rectangle{"collision_rectangle"};
Fn distance_to_object{"distance_to_object"};
Fn variable_instance_get{"variable_instance_get"};
Fn point_direction{"point_direction"};
Fn point_distance{"point_distance"};
Fn lengthdir_x{"lengthdir_x"};
Fn lengthdir_y{"lengthdir_y"};
Fn sprite_get_width{"sprite_get_width"};
Fn array_length{"array_length"};
Fn array_contains{"array_contains"};
Fn array_push{"array_push"};
Fn random_range{"random_range"};
Fn audio_sound_pitch{"audio_sound_pitch"};
Fn sound_limiter{"sound_limiter"};

namespace builtin {
Fn floor{"floor"};
}

namespace object = knl_asset::object;
const Value k_card = object::oCard;
const Value k_outline = object::oVillageOutline;
const Value k_wall = object::oWall;
const Value k_haze = object::oHaze;
const Value k_blocker = object::oBlocker;
const Value k_playable_space = object::oPlayableSpace;

// A lone card in the upper half of the room is tested right at its foot; any other stack this
// much short of its last card.
constexpr double k_bottom_margin = 50;
// Cards in the upper 35% of the room are pushed down off a wall, the others up.
constexpr double k_push_down_line = 0.35;

using card_step::exists;
using card_step::live_card;

using card_step::length;

// The instance the built-ins run as: the current frame's self (a with block's instance inside
// one), when it is an instance.
CInstance* query_self()
{
    const Frame* frame = Frame::Current();
    CInstance* self = frame != nullptr ? frame->self_instance() : nullptr;
    return Instance_IsInstance(self) ? self : nullptr;
}

// place_meeting(at_x, at_y, object) for one of the board's objects: at a place given as two
// numbers, the query the built-in makes is asked directly (the same query, without its argument
// handling); anything else goes through the built-in, with its conversions and errors.
bool meets(const Value& at_x, const Value& at_y, const Value& object)
{
    CInstance* self = query_self();
    if (self != nullptr && at_x.is_number() && at_y.is_number() && object.is_number() && object.real() >= 0)
        return Instance_PlaceMeeting(self, int32_t(object.real()), float(at_x.real()), float(at_y.real()));
    return place_meeting(at_x, at_y, object).truthy();
}

// instance_place(at_x, at_y, object) in the same way: the instance met first, or noone.
Value met(const Value& at_x, const Value& at_y, const Value& object)
{
    CInstance* self = query_self();
    if (self == nullptr || !at_x.is_number() || !at_y.is_number() || !object.is_number() || object.real() < 0)
        return instance_place(at_x, at_y, object);
    const CInstance* hit =
        Instance_InstancePlace(self, float(at_x.real()), float(at_y.real()), int32_t(object.real()), nullptr);
    RValue out;
    if (hit == nullptr) value_from_real(&out, noone.number);
    else value_from_ref(&out, k_RefInstance, hit->m_id);
    return Value::Adopt(out);
}

// What stage 9's guard met where the card stands, kept for the stage itself, which asks the
// same: the card met first there (instance_place), for this card at this place, while the
// collision tree stays as the guard's search left it. The stage asks only about village
// outlines in between, which leave the tree as it is unless they are filed for the first time.
struct CardMet {
    const CInstance* self = nullptr;
    float x = 0, y = 0;
    uint64_t tree = 0;
    int32_t hit = -1;  // the id of the card met, -1 for none
    bool kept = false;
};
CardMet g_card_met;

// Whether the card meets an instance of `object` where it stands (place_meeting), asked as
// instance_place asks, which answers the same, with what it met kept in `keep` for stage 9.
bool meets_kept(CardMet& keep, int32_t object, const Value& source, const Value& at_x, const Value& at_y)
{
    keep.kept = false;
    CInstance* self = query_self();
    if (self == nullptr || !at_x.is_number() || !at_y.is_number()) return meets(at_x, at_y, source);
    const float fx = float(at_x.real()), fy = float(at_y.real());
    const CInstance* hit = Instance_InstancePlace(self, fx, fy, object, nullptr);
    keep = CardMet{self, fx, fy, CollisionTree_Version(), hit != nullptr ? hit->m_id : -1, true};
    return hit != nullptr;
}

// instance_place(at_x, at_y, object) for stage 9: what the guard kept in `keep` when it still
// stands, else asked afresh. The query's own first steps (the target prepared, the moved
// instances refiled) are taken here, so that the tree is compared as the search would find it.
Value met_kept(CardMet& keep, int32_t object, const Value& source, const Value& at_x, const Value& at_y)
{
    const CardMet kept = keep;
    keep.kept = false;
    CInstance* self = query_self();
    if (kept.kept && self != nullptr && self == kept.self && at_x.is_number() && at_y.is_number() &&
        float(at_x.real()) == kept.x && float(at_y.real()) == kept.y && Room_Current() != nullptr) {
        if (Collision_PrepareTree(object) == QuerySource::Tree) CollisionTree_FlushMoved();
        if (CollisionTree_Version() == kept.tree) {
            RValue out;
            if (kept.hit < 0) value_from_real(&out, noone.number);
            else value_from_ref(&out, k_RefInstance, kept.hit);
            return Value::Adopt(out);
        }
    }
    return met(at_x, at_y, source);
}

// What stage 9's guard met of the village outlines where the card stands, when it asked (it asks
// only when the card lies on no card), kept for the stage itself in the same way: the outline met
// first there (instance_place, which meets one exactly when place_meeting answers yes), for this
// card at this place, while the collision tree stays as the guard's search left it. The stage asks
// nothing in between.
CardMet g_outline_met;

bool meets_card_kept(const Value& at_x, const Value& at_y) { return meets_kept(g_card_met, object::oCard, k_card, at_x, at_y); }
Value met_card_kept(const Value& at_x, const Value& at_y) { return met_kept(g_card_met, object::oCard, k_card, at_x, at_y); }
bool meets_outline_kept(const Value& at_x, const Value& at_y)
{
    return meets_kept(g_outline_met, object::oVillageOutline, k_outline, at_x, at_y);
}
Value met_outline_kept(const Value& at_x, const Value& at_y)
{
    return met_kept(g_outline_met, object::oVillageOutline, k_outline, at_x, at_y);
}

// variable_instance_get(card, name) for the card's variable var (named name): a plain value a
// live card holds is what the built-in reads, and is taken where it lies; anything else is read
// through the built-in.
Value instance_get(const Value& card, const Var& var, const char* name)
{
    if (CInstance* inst = card_step::live_card(card); inst != nullptr && var.id() >= Member::k_FirstVariableId) {
        const RValue* cell = card_step::cell_of(inst, var);
        if (cell != nullptr && card_step::plain_cell(cell) && !cell->Is(RValueKind::Unset)) return Value(*cell);
    }
    return variable_instance_get(card, name);
}

// An edge of the card's box as f[bbox_left] and the like read it: on an instance the built-in's
// own read, straight (a stale box is worked out first, as every read of the built-in works it);
// anything else the general way. Every placed card reads three edges a frame.
enum BoxEdge : int32_t { k_box_left = 0, k_box_top = 1, k_box_right = 2, k_box_bottom = 3 };
Value box_edge(const Frame& f, const Var& var, BoxEdge edge)
{
    CInstance* const self = f.self_instance();
    if (self != nullptr && self->Kind() == ObjectKind::Instance) return double(BuiltinVar_BoxEdge(self, edge));
    return f[var].get();
}

// The card's id as f[id] reads it: on an instance the built-in's answer, a reference to the
// instance, made straight; anything else the general way.
Value own_id(const Frame& f)
{
    const CInstance* self = f.self_instance();
    if (self != nullptr && self->Kind() == ObjectKind::Instance) return Value::Ref(k_RefInstance, self->m_id);
    return f[id].get();
}

// A stack's first (bottom) card, or noone for an empty stack.
Value first_entry(const Value& stack)
{
    if (length(stack) == 0) return Value(noone.number);
    return card_step::entry(stack, 0);
}


// Whether a card's cell holds a value a read gives as it lies, whose truth is its own: a number,
// a bool or the like (no text, struct, accessor or array, and a variable that is set).
bool plain_flag(const RValue* cell)
{
    return cell != nullptr && (cell->Is(RValueKind::Number) || cell->Is(RValueKind::Bool) ||
                               cell->Is(RValueKind::Int32) || cell->Is(RValueKind::Int64));
}

// The push of one card of a stack through its movement controller; a locked card and one held
// against a wall stay where they are. inst is the card's instance as live_card finds it.
void push(const Value& card, CInstance* inst, const Value& speed, const Value& direction, SweepProbe& walls)
{
    // The card is found once and its members read where they lie, as reads through its id do.
    if (inst != nullptr) {
        // Plain flags and a struct that is no accessor are what a read gives, taken from their
        // cells; anything else is read the general way.
        const RValue* locked_cell = card_step::cell_of(inst, locked);
        const RValue* wall_cell = card_step::cell_of(inst, collidingWithWall);
        const RValue* move_cell = card_step::cell_of(inst, move);
        if (plain_flag(locked_cell) && plain_flag(wall_cell) && move_cell != nullptr &&
            move_cell->Is(RValueKind::Object) && Value_AccessorObject(move_cell) == nullptr) {
            if (Value::View(*locked_cell).truthy() || Value::View(*wall_cell).truthy()) return;
            game::controller_spd_dir(Value::View(*move_cell), speed, direction, &walls);
            return;
        }
        if (Member(inst, locked.id()).get().truthy() || Member(inst, collidingWithWall.id()).get().truthy()) return;
        game::controller_spd_dir(Member(inst, move.id()).get(), speed, direction, &walls);
        return;
    }
    if (card[locked].get().truthy() || card[collidingWithWall].get().truthy()) return;
    game::controller_spd_dir(card[move], speed, direction, &walls);
}

// Every card of a stack, in order, up to the first that is gone.
void push_stack(const Value& stack, const Value& speed, const Value& direction, SweepProbe& walls)
{
    const int n = length(stack);
    const RValue& held = stack.raw();
    for (int i = 0; i < n; ++i) {
        // A card's id or reference the array holds is copied where it lies (a read of stack[i]
        // copies it so); anything else is read as stack[i] reads it.
        const RefArray* items = held.Is(RValueKind::Array) ? held.arr : nullptr;
        const RValue* item = items != nullptr && i < items->m_length ? &items->m_items[i] : nullptr;
        const Value card =
            item != nullptr && (item->Is(RValueKind::Ref) || item->Is(RValueKind::Number)) ? Value(*item) : stack.at(i);
        CInstance* inst = nullptr;
        if (!card_step::exists_live(card, &inst)) break;
        push(card, inst, speed, direction, walls);
    }
}

} // namespace

namespace card_step {

CInstance* live_card(const Value& card)
{
    const RValue& v = card.raw();
    int32_t number = -1;
    if (v.Is(RValueKind::Ref)) {
        if (Ref_Type(v.v64) != k_RefInstance) return nullptr;
        number = Ref_Index(v.v64);
    } else if (v.Is(RValueKind::Number) && v.real >= k_InstanceIdBase && v.real < 2147483648.0) {
        number = int32_t(v.real);
    }
    if (number < k_InstanceIdBase) return nullptr;
    CInstance* inst = FindInstanceById(number);
    return inst != nullptr && Instance_IsAlive(inst) ? inst : nullptr;
}

bool exists_live(const Value& card, CInstance** live)
{
    // A card named by its reference (as stacks name their cards) is looked up once for both
    // questions: exists() asks for the instance of the id and whether it is neither deleted,
    // deactivated nor on its way out, and live_card for the same instance (the instance world
    // finds it in the same table) and whether it is alive.
    const RValue& v = card.raw();
    if (v.Is(RValueKind::Ref) && Ref_Type(v.v64) == k_RefInstance && Ref_Index(v.v64) >= k_InstanceIdBase &&
        Variable_InstanceWorld() != nullptr) {
        CInstance* const inst = FindInstanceByIdObject(Ref_Index(v.v64));
        if (inst == nullptr || inst->m_kind != int32_t(ObjectKind::Instance) || (inst->m_inst_flags & k_IfSkipMask) != 0)
            return false;
        *live = Instance_IsAlive(inst) ? inst : nullptr;
        return true;
    }
    if (!exists(card)) return false;
    *live = live_card(card);
    return true;
}

Value read_of(CInstance* instance, const Value& card, const Var& var)
{
    if (instance == nullptr) return card[var].get();
    // A plain value the card holds is taken from its cell, as the read below would take it.
    if (var.id() >= Member::k_FirstVariableId) {
        const RValue* cell = cell_of(instance, var);
        if (cell != nullptr && plain_cell(cell)) return cell->Is(RValueKind::Unset) ? Value() : Value(*cell);
    }
    return Member(instance, var.id(), var.hint()).get();
}

bool exists(const Value& instance)
{
    if (instance.is_number() && instance.real() < 0) return false;
    // A card named by its reference (how the rules keep card ids) is looked up as instance_exists
    // looks it up: the instance of that id, counted while it is neither deleted, deactivated nor
    // on its way out.
    const RValue& v = instance.raw();
    if (v.Is(RValueKind::Ref) && Ref_Type(v.v64) == k_RefInstance && Ref_Index(v.v64) >= k_InstanceIdBase) {
        const CInstance* inst = FindInstanceByIdObject(Ref_Index(v.v64));
        return inst != nullptr && inst->m_kind == int32_t(ObjectKind::Instance) &&
               (inst->m_inst_flags & k_IfSkipMask) == 0;
    }
    // A whole number (an id or an object index) is the target the built-in would walk.
    if (v.Is(RValueKind::Number) && v.real < 2147483648.0 && v.real == double(int32_t(v.real))) {
        const Frame* frame = Frame::Current();
        return Instance_AnyExists(frame != nullptr ? Instance_OrNull(frame->self_instance()) : nullptr,
                                  frame != nullptr ? Instance_OrNull(frame->other_instance()) : nullptr,
                                  int32_t(v.real));
    }
    return instance_exists(instance).truthy();
}

namespace {
bool all_numbers(const Value& a, const Value& b, const Value& c, const Value& d)
{
    return a.is_number() && b.is_number() && c.is_number() && d.is_number();
}
} // namespace

Value direction_between(const Value& x1, const Value& y1, const Value& x2, const Value& y2)
{
    if (!all_numbers(x1, y1, x2, y2)) return point_direction(x1, y1, x2, y2);
    return double(Math_PointDirection(float(x1.real()), float(y1.real()), float(x2.real()), float(y2.real())));
}

Value distance_between(const Value& x1, const Value& y1, const Value& x2, const Value& y2)
{
    if (!all_numbers(x1, y1, x2, y2)) return point_distance(x1, y1, x2, y2);
    return double(Math_PointDistance(float(x1.real()), float(y1.real()), float(x2.real()), float(y2.real())));
}

bool object_exists(int32_t object) { return Instance_AnyExists(nullptr, nullptr, object); }

Value width_of_sprite(const Value& spr)
{
    static const BuiltinFn own = Sprite_BuiltinFunction("sprite_get_width");
    const RValue& v = spr.raw();
    bool plain = false;
    int32_t index = -1;
    if (v.Is(RValueKind::Number)) {
        plain = v.real >= 0 && v.real < 2147483648.0 && v.real == std::floor(v.real);
        index = plain ? int32_t(v.real) : -1;
    } else if (v.Is(RValueKind::Int32) || v.Is(RValueKind::Int64) ||
               (v.Is(RValueKind::Ref) && Ref_Type(v.v64) == int32_t(k_RefAssetBase) + int32_t(k_AssetSprite))) {
        plain = true;
        index = v.v32;
    }
    if (plain && game::runs_own_builtin(sprite_get_width, own)) {
        const CSprite* s = Sprite_AtIndex(index);
        return s != nullptr ? double(s->width) : -1.0;
    }
    return sprite_get_width(spr);
}

// The card object draws its art itself and carries no sprite, so its sprite_width and
// sprite_height read 0: the nameplate strips would shrink to nothing and the push-backs by a
// part of the height would move nothing (a stack on a wall would stay stuck there, marked). The
// rules then measure the card by its collision mask, taken back to the card's resting drawing
// scale, so that the strips, scaled by card_scale, cover the card's mask at rest.
Value sprite_size(Frame& f, bool height)
{
    const Value own = height ? f[sprite_height].get() : f[sprite_width].get();
    if (own > 0) return own;
    const Value mask = height ? f[bbox_bottom] - f[bbox_top] : f[bbox_right] - f[bbox_left];
    const Value scale = f[card_scale_base];
    return scale > 0 ? mask / scale : mask;
}

bool truthy(const Member& m) { return m.get().truthy(); }

namespace {
// strcmp(a, b) == 0, walked here: keys, types and states are short names, cheaper to walk than a
// call.
bool same_text(const char* a, const char* b)
{
    while (*a != 0 && *a == *b) ++a, ++b;
    return *a == *b;
}

// The cell of a plain text variable the card (the frame's self) holds itself; null otherwise.
const RValue* own_text_cell(const Frame& f, const Var& var)
{
    const RValue* cell = own_cell(f, var);
    return cell != nullptr && cell->Is(RValueKind::String) ? cell : nullptr;
}
} // namespace

bool text_is_general(const Frame& f, const Var& var, const char* text) { return EqualsText(f[var], text); }

namespace {
// Whether the array holds the key, a text, compared as array_contains compares (a text element
// byte for byte, any other by the general comparison). Keys mostly share their first letter and
// part at the second: a text element is passed over at the first of the two that differs
// before it is walked.
[[gnu::always_inline]] inline bool holds_key(const RefArray* array, const RValue& k)
{
    const char* text = k.str != nullptr && k.str->m_text != nullptr ? k.str->m_text : "";
    const char first = text[0];
    const char second = first != 0 ? text[1] : 0;
    const RValue* const items = array->m_items;
    const int32_t n = array->m_length;
    for (int32_t i = 0; i < n; ++i) {
        const RValue& item = items[i];
        if (item.Is(RValueKind::String)) {
            if (item.str == k.str) return true;
            const char* t = item.str != nullptr && item.str->m_text != nullptr ? item.str->m_text : "";
            if (t[0] != first) continue;
            if (first == 0) return true;
            if (t[1] == second && same_text(t + 1, text + 1)) return true;
        } else if (RValue_Compare(&item, &k, MathEpsilon, 0) == 0) {
            return true;
        }
    }
    return false;
}

// The answers holds_key gave for one global list of keys, kept while the list holds what it held:
// the rules ask the same few lists about every card each frame, and most cards share a handful of
// keys. The list is taken to be unchanged when its elements are, bit for bit, the texts kept
// here; the kept values are counted, so no text they name is freed (and none made again at its
// place) while they are kept, and a text held by more than one value is never changed where it
// lies (an append to it makes a new one). Its answer for a key is then a matter of the texts
// alone, as holds_key compares them, and a key is known again by its record or by its text.
// Only lists of texts are kept (any other element is compared by the general comparison), and
// only lists long enough for the check to cost less than the walk.
class KeyListAnswers {
public:
    static constexpr int32_t k_shortest = 4;

    bool holds(int32_t var_id, const RefArray* array, const RValue& k)
    {
        const int32_t n = array->m_length;
        if (n < k_shortest) return holds_key(array, k);
        List* list = find(var_id);
        if (!list->same_as(array) && !list->keep(array)) return holds_key(array, k);
        const char* text = k.str != nullptr && k.str->m_text != nullptr ? k.str->m_text : "";
        for (int i = 0; i < list->used; ++i) {
            const RValue& known = list->keys[i].raw();
            if (known.str == k.str) return list->answers[i];
        }
        for (int i = 0; i < list->used; ++i) {
            const RValue& known = list->keys[i].raw();
            const char* t = known.str != nullptr && known.str->m_text != nullptr ? known.str->m_text : "";
            if (same_text(t, text)) return list->answers[i];
        }
        const bool in = holds_key(array, k);
        const int at = list->used < k_keys ? list->used++ : (list->next++ % k_keys);
        list->keys[at] = Value(k);
        list->answers[at] = in;
        return in;
    }

private:
    static constexpr int k_keys = 8;
    static constexpr int k_lists = 16;
    struct List {
        int32_t var_id = -1;
        std::vector<RValue> bits;  // the elements as they lay when kept
        std::vector<Value> texts;  // the same, counted
        Value keys[k_keys];
        bool answers[k_keys] = {};
        int used = 0, next = 0;

        bool same_as(const RefArray* array) const
        {
            const size_t n = size_t(array->m_length);
            return var_id >= 0 && bits.size() == n && std::memcmp(bits.data(), array->m_items, n * sizeof(RValue)) == 0;
        }
        bool keep(const RefArray* array)
        {
            const int32_t n = array->m_length;
            used = next = 0;
            bits.clear();
            texts.clear();
            for (int32_t i = 0; i < n; ++i)
                if (!array->m_items[i].Is(RValueKind::String)) return false;
            bits.assign(array->m_items, array->m_items + n);
            for (int32_t i = 0; i < n; ++i) texts.emplace_back(array->m_items[i]);
            return true;
        }
    };
    // The list kept for the variable, else a place for it (the oldest taken over once all are used).
    List* find(int32_t var_id)
    {
        for (int i = 0; i < m_count; ++i)
            if (m_lists[i].var_id == var_id) return &m_lists[i];
        List* list = &m_lists[m_count < k_lists ? m_count++ : (m_evict++ % k_lists)];
        list->var_id = var_id;
        list->bits.clear();
        list->texts.clear();
        list->used = list->next = 0;
        return list;
    }
    List m_lists[k_lists];
    int m_count = 0, m_evict = 0;
};

// Made once and never freed: the values it keeps are let go of by no destructor at exit, when
// the memory they lie in may be gone.
KeyListAnswers& key_list_answers()
{
    static KeyListAnswers* const answers = new KeyListAnswers();
    return *answers;
}

// The array a global holds, found where it lies, after the copy-on-write stamp a read of it by
// name gives it; null for anything else (read by name then).
[[gnu::always_inline]] inline const RValue* global_keys_cell(const Var& global_keys)
{
    const RValue* cell = global_keys.id() >= Member::k_FirstVariableId ? global_cell(global_keys) : nullptr;
    if (cell == nullptr || !cell->Is(RValueKind::Array) || cell->arr == nullptr) return nullptr;
    if (cell->arr->m_owner == 0 && g_ArrayCopyOnWrite) cell->arr->m_owner = g_ArrayCurrentOwner;
    return cell;
}
} // namespace

bool key_in(const Frame& f, const Var& global_keys)
{
    // The card's key, a plain text, and a global array are both taken where they lie.
    if (const RValue* cell = own_text_cell(f, key)) {
        if (const RValue* keys = global_keys_cell(global_keys))
            return key_list_answers().holds(global_keys.id(), keys->arr, *cell);
        return contains_key(global[global_keys], Value::View(*cell));
    }
    return in_keys(global_keys, f[key]);
}

bool contains_key(const Value& array, const Value& card_key)
{
    const RValue& a = array.raw();
    if (!card_key.is_string() || !a.Is(RValueKind::Array) || a.arr == nullptr)
        return array_contains(array, card_key).truthy();
    return holds_key(a.arr, card_key.raw());
}

bool in_keys(const Var& global_keys, const Value& card_key)
{
    // An array the global object holds is searched where it lies; anything else is read by name.
    if (const RValue* keys = global_keys_cell(global_keys)) {
        if (card_key.is_string()) return key_list_answers().holds(global_keys.id(), keys->arr, card_key.raw());
        return contains_key(Value::View(*keys), card_key);
    }
    return contains_key(global[global_keys], card_key);
}

// array_length answers the record's length for an array (0 without a record), counted here.
int length(const Value& array)
{
    if (!array.is_array()) return 0;
    const RValue& v = array.raw();
    return v.arr != nullptr ? v.arr->m_length : 0;
}

Value entry(const Value& array, int index)
{
    const RValue& held = array.raw();
    if (held.Is(RValueKind::Array) && held.arr != nullptr && index >= 0 && index < held.arr->m_length) {
        const RValue& item = held.arr->m_items[index];
        if (item.Is(RValueKind::Ref) || item.Is(RValueKind::Number)) return Value(item);
    }
    return array.at(index);
}

void play_pitched(const Value& sound) { audio_sound_pitch(sound_limiter(sound), random_range(0.9, 1.1)); }

bool slot_free(const Value& slot)
{
    if (slot == -1) return true;
    if (!exists(slot)) return false;
    const Value village = slot[originVillage];
    return exists(village) && !village[stackGrabbed].get().truthy();
}

// How many cards may push apart in one frame. A pile that cannot come apart (a save of a
// thousand cards laid on one spot: the board cannot hold them side by side) would otherwise push
// every card every frame for ever, each push walking its stacks through their movement
// controllers, and the frame would run past its budget. The crowd of the card-board benchmark
// (400 cards, 40 of them in overlapping pairs and every stack touching its neighbours) pushes
// at most some 270 cards a frame; the boards the player bot builds over its days push at most
// 18, and the saved late-game boards a player loads at most 39. The bound lies above all of
// them, so every board short of such a pile pushes exactly as the rules say.
namespace {
constexpr int k_pushes_per_frame = 320;
constexpr double k_pile_push = 64;
// How many cards of a pile take their turn at the board in one frame.
constexpr int k_pile_turns = 128;

// Past the bound the board is a pile, and its cards take turns at the board: in each frame a
// window of k_pile_turns of the cards that could push (placed or stacked; counted in the order
// their steps reach the push's guard) asks whether it lies on another card and pushes, has its
// stack measured against the walls and, when loose, is put back onto the board; the window moves
// on by its own length each frame, so every card of the pile has its turn within a few frames and
// the pile still spreads, only more slowly. A card off its turn does none of these. Even a card
// that pushes nothing costs its queries: some 7,000 instructions a card a frame for the guard's
// search among the pile's cards, the wall, haze and blocker tests of its stack and the
// off-board tests, which a pile of 2,000 would otherwise ask of every card every frame.
//
// A card dragged, leaping or in any other state is no part of the turns: it does all of these
// every frame, as on any board.
//
// The pile lasts until a whole round of turns (every card of the pile having had one) has pushed
// no more than the bound; the next frame is then an ordinary one, which tells afresh whether the
// board is a pile.
//
// A card whose stack is not listed yet (the list is made in the card's first frame, after the
// push) counts against the bound as a card that pushes: it would have pushed, but for the list.
// A pile laid in one frame is so a pile from its second frame on, the first in which its cards
// can push; counted only once they push, its second frame was an ordinary one, in which 320
// cards pushed at the rules' full strength and every card searched the pile, and it cost twice
// a pile frame (99 M instructions for 2,000 cards, against 46 M).
//
// The frame in which a board first goes past the bound is the pile's from the card that goes
// past it on: the cards after it in that frame are off their turn. They could not push in that
// frame anyway, but each would still search the pile for the card it lies on and have its
// stack measured against the walls.
// No board short of the bound ever reaches that card.
//
// A push walks its cards pixel by pixel, and its length grows without end as two cards come
// together (twice the width over the distance): in a pile laid on one spot the first frames'
// pushes ask for hundreds of pixels each. In a pile each card of a push moves at most
// k_pile_push pixels a frame; the pile opens as before, only more slowly still at first. Short
// of the bound nothing is held back: the card-board benchmark's crowd asks for about 6,600
// pixels a frame in all, its longest push 29.
class PushBudget {
public:
    // Whether the frame is a pile's: its cards take turns.
    bool pile() const { return m_pile; }

    // Whether the card (self), placed or stacked and at the push's guard, has its turn at the
    // board in this frame: always, short of a pile and of the bound.
    bool turn(const CInstance* self)
    {
        begin_frame();
        const int n = m_seen++;
        bool given = !m_past;
        if (m_pile) {
            given = m_turns < k_pile_turns && (m_seen_last == 0 || (n + m_seen_last - m_start) % m_seen_last < k_pile_turns);
            if (given) ++m_turns;
        }
        m_turn_card = self;
        m_turn_given = given;
        return given;
    }

    // Whether the card (self) may take part in the board's rules that come after the push's
    // guard in its step (its stack against the walls, its place on the board): false only for a
    // card of a pile off its turn.
    bool on_turn(const CInstance* self) const
    {
        if ((!m_pile && !m_past) || self != m_turn_card || Frame_Timing().frame_counter != m_frame) return true;
        return m_turn_given;
    }

    // Whether the card whose step has reached the push may push in this frame.
    bool take()
    {
        begin_frame();
        count();
        if (m_pile) return true;
        if (m_taken >= k_pushes_per_frame) return false;
        ++m_taken;
        return true;
    }

    // The card whose step has reached the push would push but for its stack, not listed yet.
    void would_push()
    {
        begin_frame();
        count();
    }

private:
    // One more card of the frame that pushes or would push; past the bound the rest of the frame
    // is the pile's (the cards after this one are off their turn), and so is the next frame.
    void count()
    {
        if (++m_count > k_pushes_per_frame && !m_pile) m_past = true;
    }

    // The first call of a frame: the frame before it tells whether this is a pile.
    void begin_frame()
    {
        const uint64_t frame = Frame_Timing().frame_counter;
        if (frame == m_frame) return;
        const bool next = m_frame + 1 == frame;
        if (!next) {
            m_pile = false;
            m_start = 0;
        } else if (!m_pile) {
            m_start = 0;
            if (m_count > k_pushes_per_frame) {
                // Turns begin where the cards of the frame before began.
                m_pile = true;
                m_round_turns = m_round_pushes = 0;
            }
        } else {
            // One more frame of the round; a round ends once as many turns were given as the
            // pile has cards that could push.
            m_round_turns += m_turns;
            m_round_pushes += m_count;
            if (m_seen > 0) m_start = (m_start + k_pile_turns) % m_seen;
            if (m_round_turns >= m_seen) {
                if (m_round_pushes <= k_pushes_per_frame) {
                    m_pile = false;
                    m_start = 0;
                }
                m_round_turns = m_round_pushes = 0;
            }
        }
        m_seen_last = m_seen;
        m_frame = frame;
        m_count = 0;
        m_taken = 0;
        m_seen = 0;
        m_turns = 0;
        m_past = false;
        m_turn_card = nullptr;
    }

    uint64_t m_frame = ~uint64_t(0);
    bool m_pile = false;  // whether this frame's cards take turns
    bool m_past = false;  // whether this frame, short of a pile's, went past the bound
    int m_count = 0;      // the cards whose steps reached the push this frame, pushing or not
    int m_taken = 0;      // how many of them pushed, short of a pile
    int m_start = 0;      // where the window of a pile's turns begins
    int m_seen = 0;       // the cards that reached the push's guard this frame, placed or stacked
    int m_seen_last = 0;  // m_seen of the frame before
    int m_turns = 0;      // the turns given this frame
    int m_round_turns = 0, m_round_pushes = 0;  // the turns and pushes of the round so far
    const CInstance* m_turn_card = nullptr;     // the card last asked about its turn, and its answer
    bool m_turn_given = true;
};
PushBudget g_push_budget;
} // namespace

// Stage 9's guard: the card lies on another card or a village outline and may move.
bool push_apart_guard(Frame& f, Run&)
{
    // An outline kept is for this card's stage alone.
    g_outline_met.kept = false;
    if (!text_is(f, state, "placed") && !text_is(f, state, "stacked")) return false;
    if (!g_push_budget.turn(f.self_instance())) return false;
    const Value at_x = f[x], at_y = f[y];
    if (!meets_card_kept(at_x, at_y) && !meets_outline_kept(at_x, at_y)) return false;
    if (own_flag(f, locked) || own_flag(f, collidingWithWall) || own_flag(f, collapsed)) return false;
    return slot_free(own(f, buildingSlotID));
}

// Stage 9: pushes this card's stack away from the one card or open outline it lies on, and the
// other card's stack the opposite way. The push grows as the two come closer (twice the sprite
// width over the distance); two cards at one point, where that would divide by zero, part at
// speed 1 along the x axis, the card with the greater id towards 0 degrees, so no position
// becomes infinite or undefined and no random draw is spent.
void push_apart(Frame& f, Run&)
{
    // Nothing below moves the card before its stack is pushed, so its place is read once; the
    // other card is found once and its variables read where they lie.
    const Value my_x = f[x], my_y = f[y];
    // The outline met first there is met when place_meeting answers yes, and asked again it is met
    // again: nothing in between changes the tree.
    Value source = k_card;
    const Value outline = met_outline_kept(my_x, my_y);
    if (exists(outline) && !outline[collapsed].get().truthy()) source = k_outline;
    const Value other = source == k_card ? met_card_kept(my_x, my_y) : outline;
    if (!exists(other)) return;
    CInstance* const other_inst = live_card(other);
    const auto of_other = [&](const Var& v) {
        return card_step::read_of(other_inst, other, v);
    };
    // Whether the other card's variable equals the text as EqualsText compares it: a plain text
    // the card holds is compared where it lies, anything else is read and compared the general way.
    const auto other_is = [&](const Var& v, const char* text) {
        if (other_inst != nullptr && v.id() >= Member::k_FirstVariableId) {
            const RValue* cell = card_step::cell_of(other_inst, v);
            if (cell != nullptr && cell->Is(RValueKind::String))
                return same_text(RValue_GetTextOrEmpty(cell), text);
        }
        return EqualsText(of_other(v), text);
    };
    // The truth of the other card's flag: a number or a bool it holds is taken where it lies.
    const auto other_flag = [&](const Var& v) {
        if (other_inst != nullptr && v.id() >= Member::k_FirstVariableId) {
            const RValue* cell = card_step::cell_of(other_inst, v);
            if (cell != nullptr && (cell->Is(RValueKind::Number) || cell->Is(RValueKind::Bool)))
                return Value::View(*cell).truthy();
        }
        return of_other(v).truthy();
    };
    // Whether the two cards name one top, as of_other(cardTop) == own(f, cardTop) compares them:
    // two references are equal exactly when their bits are, so two the cards hold are compared
    // where they lie; anything else is read and compared the general way.
    const auto same_top = [&] {
        const RValue* mine = card_step::own_cell(f, cardTop);
        const RValue* theirs =
            other_inst != nullptr && cardTop.id() >= Member::k_FirstVariableId ? card_step::cell_of(other_inst, cardTop)
                                                                             : nullptr;
        if (mine != nullptr && theirs != nullptr && mine->Is(RValueKind::Ref) && theirs->Is(RValueKind::Ref))
            return mine->v64 == theirs->v64;
        return of_other(cardTop) == own(f, cardTop);
    };
    const bool against_card = source == k_card;
    const Value me = own_id(f);
    if (against_card) {
        if (other_is(state, "grabbed") || other_is(state, "jump")) return;
        if (same_top() || other_flag(stackGrabbed) || other_flag(collapsed)) return;
        if (own_flag(f, stackGrabbed) || !slot_free(of_other(buildingSlotID))) return;
    } else {
        const Value village = of_other(origin);
        if (village == me) return;
        // A village laid on a card makes that card's stack its own: its outline hangs below the
        // village and so under the cards it lies on. Pushed away from it, the stack would carry
        // the village and its outline along and be pushed again every frame, sliding across the
        // board until a wall held it, and driving every card in its way into the wall with it.
        if (exists(village) && instance_get(village, cardTop, "cardTop") == own(f, cardTop)) return;
        if (exists(village) && instance_get(village, state, "state") == "grabbed") return;
        const Value slot = f[buildingSlotID];
        if (card_step::text_is(f, type, "Building") && slot != -1) return;
        if (slot != -1 && (!exists(slot) || slot[origin] == other)) return;
        if (other_flag(collapsed) || card_step::own_flag(f, stackGrabbed)) return;
    }

    const Value mine = f[cardsInStack];
    if (!exists(first_entry(mine))) {
        g_push_budget.would_push();
        return;
    }
    // Past the frame's bound the card pushes nothing; the measures of the push, which read and
    // change nothing, are worked out only for a card that pushes.
    if (!g_push_budget.take()) return;
    const Value other_x = of_other(x), other_y = of_other(y);
    const Value distance = distance_between(other_x, other_y, my_x, my_y);
    Value away = direction_between(other_x, other_y, my_x, my_y);
    Value back = direction_between(my_x, my_y, other_x, other_y);
    const bool together = distance.real() == 0;
    if (together) {
        away = me.real() > other.real() ? 0 : 180;
        back = me.real() > other.real() ? 180 : 0;
    }
    const Value reference = against_card ? f[sprite].get() : other[sprite_index].get();
    const bool pile = g_push_budget.pile();
    const auto held = [pile](const Value& wanted) {
        return pile && wanted.is_number() && wanted.real() > k_pile_push ? Value(k_pile_push) : wanted;
    };
    Value speed = together ? Value(1) : held(card_step::width_of_sprite(reference) * 2 / distance);
    // The pushes move cards alone: the walls and haze within reach of each are found from one
    // look at them.
    SweepProbe walls(object::oWall, object::oHaze);
    push_stack(mine, speed, away, walls);
    if (!against_card) return;
    const Value theirs = of_other(cardsInStack);
    if (!exists(first_entry(theirs))) return;
    speed = together ? Value(1) : held(card_step::width_of_sprite(f[sprite].get()) * 2 / distance);
    push_stack(theirs, speed, back, walls);
}

// Stage 10's guard: placed, and not in the slot of a village being dragged.
bool placed_upkeep_guard(Frame& f, Run&) { return text_is(f, state, "placed") && slot_free(own(f, buildingSlotID)); }

// Whether a wall crosses the column a stack covers below the card, down to its stack height. A
// stack taller than the board below it reaches past the board's bottom wall, and the card put at
// its test point lies beyond that wall and touches nothing: the stack's cards would follow one
// another into the wall and be held on its edge, on top of one another, each frame. (The card's
// own place is the loose-card push-back's to judge, not this.)
//
// Every placed card asks this every frame; with the column given as four numbers, the query the
// built-in makes is asked directly (the same query, without its argument handling).
bool column_meets_wall(Frame& f, const Value& height)
{
    if (!(height > 0)) return false;
    const Value left = box_edge(f, bbox_left, k_box_left), top = box_edge(f, bbox_bottom, k_box_bottom),
                right = box_edge(f, bbox_right, k_box_right);
    const Value bottom = top + height;
    CInstance* self = query_self();
    if (self != nullptr && left.is_number() && top.is_number() && right.is_number() && bottom.is_number())
        return Command_CollisionRectangle(self, float(left.real()), float(top.real()), float(right.real()),
                                          float(bottom.real()), object::oWall, true, true, nullptr) != nullptr;
    return collision_rectangle(left, top, right, bottom, k_wall, true, true) != noone.number;
}

// Whether the village can be raised by `by` without coming onto a wall it lies clear of now or
// off the playable space it lies on now: raised so, its own push-back would throw it back toward
// the board's middle. (A village already on a wall, say beyond the top one as a save may catch
// it, or against a side wall, is raised as before.)
bool village_can_rise(Frame& f, const Value& village, const Value& by)
{
    bool can = true;
    With(village, [&] {
        const Value at_x = f[x], at_y = f[y], to_y = f[y] - by;
        const bool onto_wall = !meets(at_x, at_y, k_wall) && meets(at_x, to_y, k_wall);
        const bool off_space = meets(at_x, at_y, k_playable_space) && !meets(at_x, to_y, k_playable_space);
        can = !onto_wall && !off_space;
    });
    return can;
}

// The top card of a slotted stack that cannot stand in its slot leaps off onto the board, where it
// comes down alone; the card under it is the stack's top from now on. A stack of thirty in a
// village's slot reaches past the bottom wall from the highest place the village can have: pushed
// back from the wall every frame and pulled back by its slot, its cards never came to rest, and no
// press could take them (every card had moved by the time its own step asked about the pointer).
void shed_top(Frame& f, const Value& stack, const Value& top)
{
    if (!exists(top) || top == own_id(f)) return;
    const Value below = top[cardBelow];
    if (!exists(below)) return;
    const int n = length(stack);
    for (int i = 0; i < n; ++i) {
        const Value card = stack.at(i);
        if (exists(card) && card != top && card[cardTop] == top) card[cardTop] = below;
    }
    top[state] = "jump";
    top[cardBelow] = noone.number;
    top[buildingSlotID] = -1;
    top[cardTop] = top;
}

// The stack wall check: the stack measured down from the card must not reach a wall, nor haze
// unless it may stand there; a stack that does is pushed back by the top card's distance to the
// playable space and a quarter of its height, each card by its own place in the room.
void stack_wall_check(Frame& f)
{
    const Value stack = f[cardsInStack];
    const int n = length(stack);
    Value margin = k_bottom_margin;
    if (n == 1 && f[y] < f[room_height] * 0.5) margin = 0;
    Value height = card_step::own_flag(f, collapsed) ? Value(n) * (f[cardStackY] - f[cardStackYCollapsed]) - margin
                                               : Value(n) * f[cardStackY] - margin;
    if (card_step::key_in(f, voidKingCards)) height = 0;
    const Value tx = f[x], ty = f[y] + height;
    const bool hits = meets(tx, ty, k_wall) || column_meets_wall(f, height) ||
                      (!card_step::own_flag(f, allWitchesInStack) && !card_step::key_in(f, hazeWhitelist) &&
                       meets(tx, ty, k_haze));
    if (hits) {
        const Value top = f[cardTop];
        Value distance = 0;
        if (exists(top)) {
            With(top, [&] { distance = distance_to_object(k_playable_space) + card_step::sprite_size(f, true) / 4; });
        }
        const Value slot = f[buildingSlotID];
        const bool slotted = slot != -1 && exists(slot) && exists(slot[originVillage]);
        // A stack in a slot makes room by raising its village; once the village stands against
        // the board's top it can rise no further, and the stack sheds its top card instead.
        const bool sheds = slotted && n > 1 && !village_can_rise(f, slot[originVillage], distance * 0.5);
        for (int i = 0; i < n; ++i) {
            const Value card = stack.at(i);
            if (!exists(card)) continue;
            if (!sheds) {
                if (card[y] < f[room_height] * k_push_down_line) card[y] = card[y] + distance;
                else card[y] = card[y] - distance;
            }
            card[collidingWithWall] = true;
        }
        if (sheds) {
            shed_top(f, stack, top);
        } else if (slotted) {
            const Value village = slot[originVillage];
            village[y] = village[y] - distance * 0.5;
        }
        return;
    }
    const Value first = first_entry(stack);
    if (exists(first)) {
        // The stack's first card asks where it stands, as self: a live card named by its reference
        // (which a with block over it would run once, as itself) asks directly.
        bool blocked = false;
        CInstance* const first_inst = first.raw().Is(RValueKind::Ref) ? live_card(first) : nullptr;
        if (first_inst != nullptr)
            blocked = Instance_PlaceMeeting(first_inst, object::oBlocker, first_inst->m_x, first_inst->m_y);
        else
            With(first, [&] { blocked = meets(f[x], f[y], k_blocker); });
        if (blocked) return;
    }
    for (int i = 0; i < n; ++i) {
        const Value card = card_step::entry(stack, i);
        CInstance* inst = nullptr;
        if (!exists_live(card, &inst)) continue;
        // The card found once is written as a write through its id writes it.
        if (inst != nullptr) Member(inst, collidingWithWall.id(), collidingWithWall.hint()) = false;
        else card[collidingWithWall] = false;
    }
}

// Stage 10: the placed card's member list on request (a stack with two other placed members is
// broken and comes apart), a new top when the old one is gone, the wall check and the slot link.
void placed_upkeep(Frame& f, Run&)
{
    const Value me = own_id(f);
    if (!card_step::own_flag(f, cardsInStackChecked)) {
        f[cardsInStackChecked] = true;
        Value list = Array({me});
        int placed = 0;
        const Value top = f[cardTop];
        // Every card is asked whether it names the same top; a reference the card holds is
        // compared with a reference top by its bits (two references are equal exactly when their
        // bits are), anything else read and compared the general way. A card whose list is made
        // walks every card of the board, so a board whose cards all make theirs in one frame (a
        // loaded board, a pile laid at once) asks this of every pair of cards: some 290 M
        // instructions for 1,000 cards in that frame, most of them the general read and compare.
        const RValue& top_held = top.raw();
        const bool top_ref = top_held.Is(RValueKind::Ref);
        With(k_card, [&] {
            const RValue* theirs = top_ref ? card_step::own_cell(f, cardTop) : nullptr;
            if (theirs != nullptr && theirs->Is(RValueKind::Ref)) {
                if (theirs->v64 != top_held.v64) return;
            } else if (f[cardTop] != top) {
                return;
            }
            if (array_contains(list, f[id]).truthy()) return;
            array_push(list, f[id]);
            if (card_step::text_is(f, state, "placed")) ++placed;
        });
        f[cardsInStack] = list;
        if (length(list) == 1) f[cardTop] = me;
        if (placed > 1) {
            for (int i = 0; i < length(list); ++i) {
                const Value card = list.at(i);
                if (!exists(card)) continue;
                card[depth] = 0;
                card[cardBelow] = noone.number;
                card[cardTop] = card;
                card[state] = "placed";
                const Value slot = card[buildingSlotID];
                if (slot != -1 && exists(slot)) {
                    if (cards::slot_could_hold(card, slot)) slot[slottedBuildingID] = card;
                    else card[buildingSlotID] = -1;
                }
                card[manualRecipeCheck] = true;
                card[cardsInStackChecked] = false;
            }
        }
    }

    if (!exists(own(f, cardTop))) {
        const Value stack = f[cardsInStack];
        Value best = me;
        Value best_depth = f[depth];
        for (int i = 0; i < length(stack); ++i) {
            const Value card = stack.at(i);
            if (!exists(card) || card == me) continue;
            if (card[depth] < best_depth) {
                best = card;
                best_depth = card[depth];
            }
        }
        for (int i = 0; i < length(stack); ++i) {
            const Value card = stack.at(i);
            if (exists(card)) card[cardTop] = best;
        }
    }

    if (g_push_budget.on_turn(f.self_instance())) stack_wall_check(f);

    const Value slot = own(f, buildingSlotID);
    if (slot != -1 && exists(slot) && exists(slot[originVillage])) {
        if (cards::slot_could_hold(me, slot)) {
            slot[slottedBuildingID] = me;
            return;
        }
        // A card its slot could not hold came to lie in it unput (see cards::slot_could_hold): it
        // and the cards on it let the slot go, as the load would leave them.
        const Value top = f[cardTop];
        With(k_card, [&] {
            if (f[cardTop] == top && f[buildingSlotID] == slot) f[buildingSlotID] = -1;
        });
        f[buildingSlotID] = -1;
        if (slot[slottedBuildingID] == me) slot[slottedBuildingID] = -1;
    }
}

// Stage 11's guard: a card that is not stacked and lies off the playable space, on a wall, or in
// haze it may not enter.
bool loose_bounds_guard(Frame& f, Run&)
{
    if (text_is(f, state, "stacked")) return false;
    if (!g_push_budget.on_turn(f.self_instance())) return false;
    return off_board(f, text_is(f, state, "jump"));
}

bool off_board(Frame& f, bool haze_allowed)
{
    const Value at_x = f[x], at_y = f[y];
    if (!meets(at_x, at_y, k_playable_space)) return true;
    if (meets(at_x, at_y, k_wall)) return true;
    return !haze_allowed && meets(at_x, at_y, k_haze) && !text_is(f, type, "Witch") &&
           !text_is(f, type, "Enemy") && !key_in(f, hazeWhitelist);
}

BoardEdges board_edges(Frame& f)
{
    BoardEdges edges;
    const auto gather = [&f](const Value& object, std::vector<double>& ids) {
        With(object, [&] { ids.push_back(f[id].get().real()); });
    };
    gather(k_playable_space, edges.playable);
    gather(k_wall, edges.walls);
    gather(k_haze, edges.haze);
    return edges;
}

namespace {
bool meets_one_of(const Value& at_x, const Value& at_y, const std::vector<double>& ids)
{
    for (const double one : ids)
        if (meets(at_x, at_y, Value(one))) return true;
    return false;
}
} // namespace

bool off_board(Frame& f, bool haze_allowed, const BoardEdges& edges)
{
    const Value at_x = f[x], at_y = f[y];
    if (!meets_one_of(at_x, at_y, edges.playable)) return true;
    if (meets_one_of(at_x, at_y, edges.walls)) return true;
    return !haze_allowed && meets_one_of(at_x, at_y, edges.haze) && !text_is(f, type, "Witch") &&
           !text_is(f, type, "Enemy") && !key_in(f, hazeWhitelist);
}

namespace {
// The push-back itself, by the card's distance to the playable space.
void push_back_by(Frame& f, const Value& to_playable)
{
    const Value direction = point_direction(f[x], f[y], f[room_width] * 0.5, f[room_height] * 0.5);
    const Value distance = to_playable + card_step::sprite_size(f, true) * 0.5;
    f[x] = builtin::floor(f[x] + lengthdir_x(distance, direction));
    f[y] = builtin::floor(f[y] + lengthdir_y(distance, direction));
}
} // namespace

// Stage 11: the card jumps towards the room's centre by its distance to the playable space and
// half its height, in one frame.
void loose_bounds(Frame& f, Run&) { push_back_by(f, distance_to_object(k_playable_space)); }

// The same jump, the card's distance to the playable space taken as its distance to the nearest
// instance of it, which is what the question by object measures.
void loose_bounds(Frame& f, const BoardEdges& edges)
{
    if (edges.playable.empty()) {
        push_back_by(f, distance_to_object(k_playable_space));
        return;
    }
    Value nearest = distance_to_object(Value(edges.playable[0]));
    for (size_t i = 1; i < edges.playable.size(); ++i) {
        const Value d = distance_to_object(Value(edges.playable[i]));
        if (d < nearest) nearest = d;
    }
    push_back_by(f, nearest);
}

// Stage 12: the member list and the all-witches mark rebuilt for a new top, whatever the state.
void top_change(Frame& f, Run&)
{
    const Value me = f[id];
    f[cardTopPreviousUpdate] = f[cardTop];
    f[allWitchesInStack] = true;
    Value list = Array({});
    if (card_step::text_is(f, state, "placed")) array_push(list, me);
    const Value top = f[cardTop];
    bool all_witches = true;
    With(k_card, [&] {
        if (f[cardTop] != top) return;
        if (!card_step::text_is(f, type, "Witch") && !card_step::text_is(f, type, "Enemy")) {
            f[allWitchesInStack] = false;
            all_witches = false;
        }
        if (!array_contains(list, f[id]).truthy()) array_push(list, f[id]);
    });
    if (!all_witches) f[allWitchesInStack] = false;
    f[cardsInStack] = list;
    const Value mark = f[allWitchesInStack];
    for (int i = 0; i < length(list); ++i) {
        const Value card = list.at(i);
        if (exists(card)) card[allWitchesInStack] = mark;
    }
}

} // namespace card_step
