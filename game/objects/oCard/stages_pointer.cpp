// oCard, Step: the card under the pointer. Whether the pointer rests on the card (nothing of the
// interface in between), which stack the pointer names to oMouse, the eased lift of a hovered
// card or of the whole stack whose nameplate is pointed at, and the pointer's actions on a
// hovered card: the lock toggle, the pick-up (or, with Shift, the name entry of a village or a
// familiar), the refusal of an enemy or a permanently locked card, a village's double click, and
// the lock and pick-up of a card inside a stack.
#include <vector>

#include "engine/core/conversion.h"
#include "engine/core/instance.h"
#include "engine/core/reference.h"
#include "engine/object/collision_queries.h"
#include "engine/script/knl/knl.h"
#include "engine/script/variable_access.h"
#include "game/objects/oCard/card_cells.h"
#include "game/game_verbs.h"
#include "game/objects/oCard/card_step.h"
#include "knl_assets.h"

using namespace knl;

namespace {

// x and y through the slots that know their names at compile time: a read on the card is the
// field itself.
XVar x;
YVar y;
Var id{"id"}, z{"z"};
Var object_index{"object_index"};
Var key{"key"}, type{"type"}, state{"state"}, collapsed{"collapsed"}, locked{"locked"}, permaLocked{"permaLocked"};
Var cardTop{"cardTop"}, cardBelow{"cardBelow"}, cardsInStack{"cardsInStack"}, buildingSlotID{"buildingSlotID"};
Var previousX{"previousX"}, previousY{"previousY"}, card_scale{"card_scale"};
Var liftAmount{"liftAmount"}, liftTimer{"liftTimer"}, liftLength{"liftLength"};
Var cardNameplateHeight{"cardNameplateHeight"}, cardStackY{"cardStackY"};
Var doubleclickTimer{"doubleclickTimer"}, doubleclickTimerSet{"doubleclickTimerSet"};
Var villageCollapsed{"villageCollapsed"}, renamingCard{"renamingCard"}, wiggleAmount{"wiggleAmount"};
Var storageChestContains{"storageChestContains"}, storageChestContainsCount{"storageChestContainsCount"};
Var previousCardBottom{"previousCardBottom"}, timer{"timer"}, timerPaused{"timerPaused"};
// Of other objects.
Var mouse_vector_x{"mouse_vector_x"}, mouse_vector_y{"mouse_vector_y"}, hoverStackTopID{"hoverStackTopID"};
Var scrollbar_dragging{"scrollbar_dragging"}, menuOption{"menuOption"}, origin{"origin"};
// Globals.
Var mouseState{"mouseState"}, playerPaused{"playerPaused"}, witchCard{"witchCard"};
Var attackSpellsList{"attackSpellsList"}, chestCards{"chestCards"}, specialChestCards{"specialChestCards"};
Var sunAltars{"sunAltars"}, moonAltars{"moonAltars"};

Fn instance_destroy{"instance_destroy"};
Fn collision_point{"collision_point"};
Fn point_in_rectangle{"point_in_rectangle"};
Fn device_mouse_x_to_gui{"device_mouse_x_to_gui"};
Fn device_mouse_y_to_gui{"device_mouse_y_to_gui"};
Fn keyboard_check{"keyboard_check"};
Fn sound_limiter{"sound_limiter"};
Fn twerp{"twerp"};
Fn input_check{"input_check"};
Fn input_check_pressed{"input_check_pressed"};
Fn mouse_gui_col{"mouse_gui_col"};
Fn mouse_col_familiar_tracker{"mouse_col_familiar_tracker"};
Fn mouse_col_hud{"mouse_col_hud"};
Fn set_font_string{"set_font_string"};
Fn text_box_text{"text_box_text"};

namespace object = knl_asset::object;
const Value k_camera = object::oCamera;
const Value k_mouse = object::oMouse;
const Value k_spellbook = object::oSpellbook;
const Value k_buttons = object::oButtons;
const Value k_button_bg = object::oButtonBG;
const Value k_familiar_tracker = object::oFamiliarTracker;
const Value k_text_box = object::oTextBox;

const Value k_interact = int64_t(game::verb::INTERACT);
const Value k_card_lock = int64_t(game::verb::CARD_LOCK);

namespace sound = knl_asset::sound;

// The back-out easing of the lift.
constexpr int k_lift_easing = 3;
// The familiar tracker's menu entries above this one cover the board.
constexpr double k_tracker_board_menus = 13;
// The lock toggle answers only in the top part of a covered card's nameplate.
constexpr double k_lock_strip_trim = 7;

using card_step::exists;
using card_step::truthy;
using card_step::in_keys;
using card_step::play_pitched;

using card_step::length;

bool slot_key(const Value& k)
{
    return k == "cTradeHubSlot" || k == "cIngredientStoreSlot" || k == "cChaosGatewaySlot" || k == "cTraderSlot";
}

bool exempt_village(const Value& k)
{
    return k == "cFortuneTeller" || k == "cTempleOfRites" || k == "cPhoenixTamer" || k == "cPhoenixTamerWonder";
}

// A witch card that is neither the player's own witch nor an attack spell.
bool familiar(Frame& f)
{
    return card_step::text_is(f, type, "Witch") && f[id] != global[witchCard] &&
           !card_step::key_in(f, attackSpellsList);
}

// The pointer's board point within the card's top strip of the given height (unscaled).
bool pointer_in_strip(Frame& f, const Value& height)
{
    const Value half_w = card_step::sprite_size(f, false) * 0.5 * f[card_scale];
    const Value top = f[y] - card_step::sprite_size(f, true) * 0.5 * f[card_scale];
    return point_in_rectangle(k_camera[mouse_vector_x], k_camera[mouse_vector_y], f[x] - half_w, top, f[x] + half_w,
                              top + height)
        .truthy();
}

bool top_of_stack(Frame& f) { return f[cardTop] == f[id]; }


// The card's lift height now, then one more step of its timer.
void lift(Frame& f)
{
    f[z] = twerp(k_lift_easing, 0, f[liftAmount], f[liftTimer] / f[liftLength], Value());
    f[liftTimer] += 1;
}

void pick_up_sound(Frame& f)
{
    play_pitched(familiar(f) && card_step::text_is(f, state, "grabbed") ? sound::sndFamiliarPickUp
                                                                        : sound::sndCardPickUp);
}

void destroy_text_boxes()
{
    With(k_text_box, [] { instance_destroy(); });
}

// The four actions on a hovered placed card, after its lift.
void placed_actions(Frame& f)
{
    if (input_check_pressed(k_card_lock, Value(), Value()).truthy() && !card_step::text_is(f, type, "Pack") &&
        !truthy(f[permaLocked]) &&
        (top_of_stack(f) || pointer_in_strip(f, f[cardNameplateHeight] - k_lock_strip_trim))) {
        f[locked] = !truthy(f[locked]);
        sound_limiter(sound::sndCardClick);
        // An empty storage chest forgets what it takes once it is unlocked.
        if (!truthy(f[locked]) && card_step::key_in(f, chestCards) && !card_step::key_in(f, specialChestCards) &&
            f[storageChestContainsCount] == 0)
            f[storageChestContains] = "";
    }

    if (input_check(k_interact, Value(), Value()).truthy()) {
        if (!card_step::text_is(f, type, "Enemy") && !truthy(f[permaLocked])) {
            const bool shift = keyboard_check(vk_shift).truthy();
            if (shift && (card_step::text_is(f, type, "Village") || (familiar(f) && top_of_stack(f))) &&
                !exempt_village(f[key])) {
                f[renamingCard] = true;
                destroy_text_boxes();
                const Value kind = card_step::text_is(f, type, "Witch") ? Value("Familiar") : f[type].get();
                const Value prompt = Value("[") + set_font_string(knl_asset::font::fSmall) + "]" +
                                     "[fa_center][fa_top]" + "Enter " + kind + " Name" + "\n\n";
                text_box_text(prompt, true, "", -1, -1, true, Value());
            } else if (top_of_stack(f) || pointer_in_strip(f, f[cardNameplateHeight])) {
                f[state] = "grabbed";
                if (f[buildingSlotID] != -1) {
                    if (card_step::text_is(f, key, "cSunAltar")) global[sunAltars] -= 1;
                    if (card_step::text_is(f, key, "cMoonAltar")) global[moonAltars] -= 1;
                }
            }
            pick_up_sound(f);
        } else {
            f[wiggleAmount] = 1;
            sound_limiter(sound::sndBack);
        }
    }

    if (card_step::text_is(f, type, "Village") && !exempt_village(f[key]) &&
        input_check_pressed(k_interact, Value(), Value()).truthy()) {
        if (f[doubleclickTimer] == 0) {
            f[doubleclickTimer] = f[doubleclickTimerSet];
        } else {
            f[villageCollapsed] = !truthy(f[villageCollapsed]);
            f[doubleclickTimer] = 0;
        }
    }
}

// The lock and the pick-up of a hovered card inside a stack.
void stacked_actions(Frame& f)
{
    const Value stack = f[cardsInStack];
    const bool has_first = length(stack) > 0 && exists(stack.at(0));
    const Value first = has_first ? stack.at(0) : Value(-1);

    if (input_check_pressed(k_card_lock, Value(), Value()).truthy() &&
        (top_of_stack(f) || pointer_in_strip(f, f[cardNameplateHeight] - k_lock_strip_trim)) && has_first) {
        first[locked] = !first[locked].get().truthy();
        sound_limiter(sound::sndCardClick);
    }

    if (!input_check(k_interact, Value(), Value()).truthy()) return;
    // A crafting stack pauses while a card is taken off it; the drop lets it run again.
    if (first != -1 && first[timer] != -1) {
        f[previousCardBottom] = first;
        first[timerPaused] = true;
    }
    const Value me = f[id];
    if (top_of_stack(f)) {
        f[state] = "grabbed";
        const Value below = f[cardBelow];
        const int n = length(stack);
        for (int i = 0; i < n; ++i) {
            const Value card = stack.at(i);
            if (card == me || !exists(card)) continue;
            if (card[cardTop] == me) card[cardTop] = below;
        }
    } else if (pointer_in_strip(f, f[cardStackY])) {
        f[state] = "grabbed";
        const Value below = f[cardBelow];
        if (exists(below)) below[cardTop] = below;
    }
    k_mouse[hoverStackTopID] = -1;
    destroy_text_boxes();
    pick_up_sound(f);
}

} // namespace

namespace {

// collision_point(at_x, at_y, card, true, false) as the built-in answers it for the current self:
// at a place given as two numbers, over a card named by its reference, the query the built-in
// makes is asked directly; anything else goes through the built-in.
// camera.var, read where the camera holds it when that is a plain number: a read through the
// object reads it from the same instance. Anything else is read the general way.
Value camera_read(const Var& var)
{
    if (CInstance* camera = Variable_ObjectInstance(object::oCamera)) {
        const RValue* cell = card_step::cell_of(camera, var);
        if (cell != nullptr && cell->Is(RValueKind::Number)) return Value(Value::View(*cell));
    }
    return k_camera[var].get();
}

// The pointer's place on the board, (camera.mouse_vector_x, camera.mouse_vector_y), read in that
// order. When the camera holds the first as a plain number its read runs nothing, so the second
// is read from the same camera without finding it again; otherwise each is read as camera_read
// reads it.
void camera_pointer(Value& at_x, Value& at_y)
{
    if (CInstance* camera = Variable_ObjectInstance(object::oCamera)) {
        const RValue* cell_x = card_step::cell_of(camera, mouse_vector_x);
        if (cell_x != nullptr && cell_x->Is(RValueKind::Number)) {
            at_x = Value(Value::View(*cell_x));
            const RValue* cell_y = card_step::cell_of(camera, mouse_vector_y);
            at_y = cell_y != nullptr && cell_y->Is(RValueKind::Number) ? Value(Value::View(*cell_y))
                                                                      : k_camera[mouse_vector_y].get();
            return;
        }
    }
    at_x = camera_read(mouse_vector_x);
    at_y = camera_read(mouse_vector_y);
}

bool pointer_on(const Value& at_x, const Value& at_y, const Value& card)
{
    const RValue& v = card.raw();
    if (!at_x.is_number() || !at_y.is_number() || !v.Is(RValueKind::Ref) ||
        (Ref_Type(v.v64) != k_RefInstance && Ref_Type(v.v64) != k_RefObject))
        return collision_point(at_x, at_y, card, true, false).truthy();
    const Frame* frame = Frame::Current();
    CInstance* self = frame != nullptr ? Instance_OrNull(frame->self_instance()) : nullptr;
    const CInstance* hit =
        Command_CollisionPoint(self, float(at_x.real()), float(at_y.real()), Ref_Index(v.v64), true, false, nullptr);
    if (hit == nullptr) return false;
    RValue found;
    value_from_ref(&found, k_RefInstance, hit->m_id);
    return RValue_ToBool(&found);
}

// Whether another card is drawn over this one where the pointer is: a card whose mask holds the
// point and whose depth is at least 1 lower (the draw manager draws it later; cards less than 1
// apart in depth come in no fixed order, and are left to the order of the steps) and that lies on
// the board, placed or stacked. The pointer
// rests on what the player sees there: a pile lying over a building in a village slot answers the
// press on its cards, not the building under it, whichever of the two steps first.
bool drawn_over_at(Frame& f, const Value& at_x, const Value& at_y)
{
    CInstance* me = Instance_OrNull(f.self_instance());
    if (me == nullptr || !at_x.is_number() || !at_y.is_number()) return false;
    std::vector<CInstance*> under_pointer;
    Command_InstancePosition(float(at_x.real()), float(at_y.real()), object::oCard, &under_pointer);
    for (CInstance* other : under_pointer) {
        if (other == me || !(other->m_depth <= me->m_depth - 1.0f)) continue;
        // A card in flight (or carried) answers no press, and passes it on to what lies under it.
        const Value st = card_step::read_of(other, Value::Ref(k_RefInstance, other->m_id), state);
        if (st == "placed" || st == "stacked") return true;
    }
    return false;
}

} // namespace

namespace card_step {

// The hover test, its parts in order, stopping at the first that fails; before them all, the
// pointer must rest on this card where no other card is drawn over it. Without a familiar
// tracker on the board, nobody drags its scrollbar and the pointer is not on it.
bool hovered(Frame& f, Run&)
{
    Value at_x, at_y;
    camera_pointer(at_x, at_y);
    // The card asks about itself, by its id (a reference to it on an instance): a pointer off its
    // box, which is up to date, is off the card as the query would answer it, and the query
    // changes nothing then; it is not made. Every card asks, and most lie nowhere near the pointer.
    const CInstance* self = f.self_instance();
    if (self != nullptr && self->Kind() == ObjectKind::Instance && at_x.is_number() && at_y.is_number() &&
        Collision_PointSurelyOff(self, float(at_x.real()), float(at_y.real())))
        return false;
    if (!pointer_on(at_x, at_y, f[id])) return false;
    if (global[mouseState] != "neutral") return false;
    if (drawn_over_at(f, at_x, at_y)) return false;
    if (Value(global[playerPaused]).truthy()) return false;
    if (mouse_gui_col(k_spellbook).truthy()) return false;
    if (exists(k_spellbook) && k_spellbook[scrollbar_dragging].get().truthy()) return false;
    if (mouse_gui_col(k_buttons).truthy()) return false;
    if (mouse_gui_col(k_button_bg).truthy()) return false;
    if (truthy(f[collapsed])) return false;
    const bool tracker = exists(k_familiar_tracker);
    if (tracker && k_familiar_tracker[scrollbar_dragging].get().truthy()) return false;
    if (mouse_col_familiar_tracker().truthy() && tracker && k_familiar_tracker[menuOption] > k_tracker_board_menus)
        return false;
    if (exists(k_text_box)) {
        const Value opener = k_text_box[origin];
        if (opener == -1 || !exists(opener) || opener[object_index] == k_familiar_tracker) return false;
    }
    return !mouse_col_hud().truthy();
}

void hover_input(Frame& f, Run&)
{
    if (!card_step::text_is(f, state, "jump") &&
        !collision_point(device_mouse_x_to_gui(0), device_mouse_y_to_gui(0), k_buttons, true, false).truthy() &&
        !card_step::text_is(f, key, "cVoidWarningRed"))
        k_mouse[hoverStackTopID] = f[cardTop];

    if (card_step::text_is(f, state, "placed") && !slot_key(f[key])) {
        f[previousX] = f[x];
        f[previousY] = f[y];
        if (!card_step::text_is(f, type, "Enemy")) {
            if (top_of_stack(f)) {
                lift(f);
            } else if (pointer_in_strip(f, f[cardNameplateHeight])) {
                const Value stack = f[cardsInStack];
                const int n = length(stack);
                for (int i = 0; i < n; ++i) {
                    const Value card = stack.at(i);
                    if (exists(card)) With(card, [&] { lift(f); });
                }
            }
        }
        placed_actions(f);
    } else if (card_step::text_is(f, state, "stacked")) {
        stacked_actions(f);
    }
    sale_and_banishment(f);
}

// Not hovered: a placed card drops back to the board at once.
void lift_reset(Frame& f, Run&)
{
    if (!card_step::text_is(f, state, "placed")) return;
    f[z] = 0;
    f[liftTimer] = 0;
}

} // namespace card_step
