// oMouse: the pointer. It pauses the day when a card is taken up (if the player asks for it),
// ends every drag, pan and highlight once the interact verb is let go, notices when the held
// card is put down, opens and closes the tooltip of the stack under the pointer, and picks and
// draws the cursor.
#include "engine/script/knl/knl.h"
#include "game/game_verbs.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var hoverStackTopID{"hoverStackTopID"}, hoverStackTopIDPrevious{"hoverStackTopIDPrevious"};
Var hoverStackTopIDStatePrevious{"hoverStackTopIDStatePrevious"};
Var grabbedCardIDPrevious{"grabbedCardIDPrevious"}, grabbedCardIDStatePrevious{"grabbedCardIDStatePrevious"};
Var rememberedDaySpeed{"rememberedDaySpeed"}, customCursorSprite{"customCursorSprite"};

Var mouseState{"mouseState"}, grabbedCardID{"grabbedCardID"}, daySpeed{"daySpeed"};
Var optionsAutoPause{"optionsAutoPause"}, tutorialPauseTimer{"tutorialPauseTimer"}, playerPaused{"playerPaused"};

Var state{"state"}, stackGrabbed{"stackGrabbed"}, highlight{"highlight"};
Var cardStackYTarget{"cardStackYTarget"}, cardStackYStart{"cardStackYStart"};
Var paused{"paused"}, mouse_vector_x{"mouse_vector_x"}, mouse_vector_y{"mouse_vector_y"};
Var leading{"leading"}, IN{"IN"}, room{"room"};
Var prompt{"prompt"}, origin{"origin"}, object_index{"object_index"};

Fn instance_exists{"instance_exists"};
Fn instance_destroy{"instance_destroy"};
Fn collision_point{"collision_point"};
Fn variable_instance_exists{"variable_instance_exists"};
Fn device_mouse_x_to_gui{"device_mouse_x_to_gui"};
Fn device_mouse_y_to_gui{"device_mouse_y_to_gui"};
Fn mouse_check_button{"mouse_check_button"};
Fn draw_sprite{"draw_sprite"};
Fn input_check{"input_check"};
Fn input_check_pressed{"input_check_pressed"};
Fn input_check_released{"input_check_released"};
Fn mouse_gui_col{"mouse_gui_col"};
Fn mouse_col_hud{"mouse_col_hud"};
Fn mouse_col_familiar_tracker{"mouse_col_familiar_tracker"};
Fn text_box{"text_box"};

namespace object = knl_asset::object;
const Value k_card = object::oCard;
const Value k_village_slot = object::oVillageSlot;
const Value k_pause = object::oPause;
const Value k_camera = object::oCamera;
const Value k_spellbook = object::oSpellbook;
const Value k_buttons = object::oButtons;
const Value k_text_box = object::oTextBox;
const Value k_room_transition = object::oRoomTransition;

const Value k_interact = int64_t(game::verb::INTERACT);

// The cursor images by role.
const Value k_cursor_normal = knl_asset::sprite::sCursor;
const Value k_cursor_grabbing = knl_asset::sprite::sCursorGrab;
const Value k_cursor_hover = knl_asset::sprite::sCursorHover;

Value gui_x() { return device_mouse_x_to_gui(0); }
Value gui_y() { return device_mouse_y_to_gui(0); }

// Whether a card lies on the board under the pointer (the point of the last draw).
bool over_card()
{
    return collision_point(k_camera[mouse_vector_x], k_camera[mouse_vector_y], k_card, true, false).truthy();
}

// Whether the instance is live and has a variable "state": cards have one, buttons have not,
// and a card destroyed since it was noted has none to read.
bool has_state(const Value& instance)
{
    return instance_exists(instance).truthy() && variable_instance_exists(instance, "state").truthy();
}

// The four reasons to close the tooltip, tested in order.
bool tooltip_closes(Frame& f)
{
    const Value hovered = f[hoverStackTopID];
    if (!over_card() && !collision_point(gui_x(), gui_y(), k_buttons, true, false).truthy() &&
        instance_exists(k_text_box).truthy() && global[mouseState] == "neutral")
        return true;
    if (has_state(hovered) && hovered[state] == "stacked" && f[hoverStackTopIDStatePrevious] != "stacked" &&
        input_check_released(k_interact).truthy())
        return true;
    const Value held = f[grabbedCardIDPrevious];
    if (has_state(held) && f[grabbedCardIDStatePrevious] != held[state] && input_check_released(k_interact).truthy())
        return true;
    return hovered != f[hoverStackTopIDPrevious];
}

// Closes the tooltips the pointer opened for board cards (boxes whose opener is a card and that
// ask nothing), and forgets the hovered stack so that it opens afresh when the pointer comes back.
void close_card_tooltips(Frame& f)
{
    bool closed = false;
    With(k_text_box, [&] {
        Frame& box = *Frame::Current();
        if (Value(box[prompt]).truthy()) return;
        const Value opener = box[origin];
        if (!instance_exists(opener).truthy() || opener[object_index] != k_card) return;
        instance_destroy();
        closed = true;
    });
    if (closed) f[hoverStackTopID] = -1;
}

} // namespace

KNL_EVENT(oMouse, Create, 0)
{
    f[hoverStackTopID] = -1;
    f[hoverStackTopIDPrevious] = -1;
    f[hoverStackTopIDStatePrevious] = -1;
    f[grabbedCardIDPrevious] = -1;
    f[grabbedCardIDStatePrevious] = -1;
    f[rememberedDaySpeed] = 1;
    f[customCursorSprite] = -1;
}

KNL_EVENT(oMouse, Step, 0)
{
    // 1. Auto-pause: taking up a card stops the day clock and keeps its speed for the drop.
    if (Value(global[optionsAutoPause]).truthy() && instance_exists(global[grabbedCardID]).truthy() &&
        input_check_pressed(k_interact).truthy() && !Value(global[tutorialPauseTimer]).truthy() &&
        !Value(global[playerPaused]).truthy()) {
        f[rememberedDaySpeed] = global[daySpeed];
        global[daySpeed] = 0;
    }

    // 2. Drag reset: a drag lasts while the interact verb is held, play runs and the pause
    // menu is closed (the menu is asked last, only when the rest hold).
    const bool dragging = input_check(k_interact).truthy() && !Value(global[playerPaused]).truthy() &&
                          !Value(k_pause[paused]).truthy();
    if (!dragging) {
        global[mouseState] = "neutral";
        global[grabbedCardID] = noone.number;
        With(k_card, [&] {
            f[stackGrabbed] = false;
            f[highlight] = false;
            f[cardStackYTarget] = f[cardStackYStart];
        });
        With(k_village_slot, [&] { f[highlight] = false; });
    }

    // 3. The held card and its state, so that its drop can be noticed.
    const Value held = global[grabbedCardID];
    if (instance_exists(held).truthy()) {
        f[grabbedCardIDPrevious] = held;
        f[grabbedCardIDStatePrevious] = held[state];
    }

    // 4. Tooltips, none opened over the panels, while panning or paused. A board card's tooltip
    // closes once the pointer has gone onto a panel: the pointer has left the card, and the
    // tooltip would otherwise stay for as long as the pointer rests there. The panels' own
    // tooltips (the familiar tracker's, the spellbook's) are theirs to close.
    if (Value(global[playerPaused]).truthy()) return;
    if (mouse_gui_col(k_spellbook).truthy() || mouse_col_familiar_tracker().truthy() || mouse_col_hud().truthy()) {
        close_card_tooltips(f);
        return;
    }
    if (global[mouseState] == "panning") return;
    const Value hovered = f[hoverStackTopID];
    if (hovered != -1 && !instance_exists(k_text_box).truthy()) {
        f[hoverStackTopIDPrevious] = hovered;
        if (has_state(hovered)) f[hoverStackTopIDStatePrevious] = hovered[state];
        text_box(hovered, hovered);
    }
    if (tooltip_closes(f)) {
        With(k_text_box, [&] { instance_destroy(); });
        f[hoverStackTopID] = -1;
    }
}

// End Step: the cursor for what the pointer does.
KNL_EVENT(oMouse, Step, 2)
{
    if (Value(global[playerPaused]).truthy())
        f[customCursorSprite] = k_cursor_normal;
    else if (input_check(k_interact).truthy() || mouse_check_button(mb_middle).truthy())
        f[customCursorSprite] = k_cursor_grabbing;
    else if (over_card() && !mouse_gui_col(k_spellbook).truthy() && !mouse_col_hud().truthy() &&
             !mouse_col_familiar_tracker().truthy())
        f[customCursorSprite] = k_cursor_hover;
    else
        f[customCursorSprite] = k_cursor_normal;
}

// Draw GUI End: the cursor on top of everything, hidden during a room transition except while
// the board fades in.
KNL_EVENT(oMouse, Draw, 75)
{
    if (instance_exists(k_room_transition).truthy() &&
        !(f[room] == knl_asset::room::Main && k_room_transition[leading] == k_room_transition[IN]))
        return;
    draw_sprite(f[customCursorSprite], -1, gui_x(), gui_y());
}
