// oSaveSelect: the save-slot screen over the title. Nine slots, three to a page on three pages;
// each slot of the page shown has three rows: the slot itself (continue its run, or start a new
// one in it through the witch selection), its delete button (after a yes/no prompt the slot's
// file is moved to its deleted name) and the Back button the three share. Pages turn by their
// indicators, the arrows beside the slots and the mouse wheel. Everything happens in the GUI-begin
// draw, once a frame: input, the slot summaries, the actions and the drawing.
#include "engine/script/knl/knl.h"
#include "game/game_verbs.h"
#include "game/scripts/menus/menu_screen.h"
#include "knl_assets.h"

using namespace knl;

namespace {

namespace object = knl_asset::object;
namespace sprite = knl_asset::sprite;
namespace sound = knl_asset::sound;
namespace font = knl_asset::font;

Var windowCenterX{"windowCenterX"}, windowCenterY{"windowCenterY"}, menuOriginX{"menuOriginX"}, menuOriginY{"menuOriginY"};
Var overlayAlpha{"overlayAlpha"}, overlayAlphaTarget{"overlayAlphaTarget"}, overlayColor{"overlayColor"};
Var overlayAlphaFadeSpeed{"overlayAlphaFadeSpeed"}, menuItem{"menuItem"}, menuItemSelected{"menuItemSelected"};
Var menuRow{"menuRow"}, menuRowSelected{"menuRowSelected"}, cursorSoundTrigger{"cursorSoundTrigger"};
Var lastMenuItem{"lastMenuItem"}, waitToInteract{"waitToInteract"}, waitToInteractSet{"waitToInteractSet"};
Var prompting{"prompting"}, promptAnswer{"promptAnswer"}, currentPage{"currentPage"}, pageMin{"pageMin"};
Var pageMax{"pageMax"}, pageWheelTimer{"pageWheelTimer"}, pageWheelTimerSet{"pageWheelTimerSet"};
Var keyLeft{"keyLeft"}, keyRight{"keyRight"}, keyUp{"keyUp"}, keyDown{"keyDown"}, v_roomID{"_roomID"};
Var currentSave{"currentSave"}, peacefulMode{"peacefulMode"}, target{"target"}, loadSave{"loadSave"};
Var used{"used"}, found{"found"}, unreadable{"unreadable"}, currentDay{"currentDay"}, currentWitch{"currentWitch"};
Var noGame{"noGame"}, fromBackup{"fromBackup"}, tooLarge{"tooLarge"};
Var voidKingDefeated{"voidKingDefeated"}, timePlayedString{"timePlayedString"};
Var x{"x"}, y{"y"}, draw{"draw"}, get_width{"get_width"};

Fn display_get_gui_width{"display_get_gui_width"}, display_get_gui_height{"display_get_gui_height"};
Fn merge_color{"merge_color"};
Fn draw_sprite{"draw_sprite"};
Fn draw_sprite_ext{"draw_sprite_ext"}, draw_sprite_stretched{"draw_sprite_stretched"};
Fn sprite_get_width{"sprite_get_width"}, sprite_get_height{"sprite_get_height"};
Fn mouse_wheel_up{"mouse_wheel_up"}, mouse_wheel_down{"mouse_wheel_down"};
Fn input_check_pressed{"input_check_pressed"}, input_player_source_get{"input_player_source_get"};
Fn instance_exists{"instance_exists"}, instance_create_layer{"instance_create_layer"};
Fn instance_destroy{"instance_destroy"}, audio_play_sound{"audio_play_sound"}, sound_limiter{"sound_limiter"};
Fn file_exists{"file_exists"}, string{"string"}, string_get{"string_get"}, set_font_string{"set_font_string"};
Fn folio{"folio"}, menu_draw_header{"menu_draw_header"}, menu_highlight_animate_create{"menu_highlight_animate_create"};
Fn menu_highlight_animate{"menu_highlight_animate"}, menu_save_select_exists{"menu_save_select_exists"};
Fn reset_advanced_settings{"reset_advanced_settings"}, text_box_text{"text_box_text"};
Fn save_slot_file_name{"save_slot_file_name"}, save_slot_read{"save_slot_read"};
Fn save_slot_room_read{"save_slot_room_read"}, save_slot_delete{"save_slot_delete"};

bool pressed(int64_t verb) { return input_check_pressed(verb).truthy(); }
double width(int spr) { return sprite_get_width(spr).real(); }
double height(int spr) { return sprite_get_height(spr).real(); }
int truth(const Value& v) { return v.truthy() ? 1 : 0; }

// The pointer in GUI pixels within half a sprite's size of a centre.
bool pointer_over(int spr, double cx, double cy)
{
    return menus::PointerWithin(cx, cy, width(spr) * 0.5, height(spr) * 0.5);
}

// What one frame keeps between its steps.
struct FrameState {
    bool hovered = false;
    bool any_highlighted = false;
    bool closed = false;  // the Back row closed the screen in this frame
    bool used[9] = {};
};

bool confirmed(const FrameState& s) { return menus::Activated(s.hovered); }

bool waiting(Frame& f) { return f[waitToInteract] != 0; }

double band_height() { return height(sprite::sSaveBand); }
double back_x(Frame& f) { return Value(f[menuOriginX]).real(); }
double back_y(Frame& f) { return (f[menuOriginY] + Value(band_height() * 0.45)).real(); }

// A used slot chosen: its run is continued in the room it was saved in, through a room transition
// that has the game manager load it (from the backup, when that is what the slot offers). A file
// that gives no run to continue (no game-state record, or one that cannot be read) is never
// loaded; a box says why, and such a slot can only be deleted.
void choose_used(Frame& f, const Value& file)
{
    const Value summary = save_slot_read(file);
    if (!Value(summary[found]).truthy() || Value(summary[unreadable]).truthy()) {
        audio_play_sound(sound::sndSelect, 0, false);
        menus::CloseTextBoxes();
        text_box_text(Value("[") + set_font_string(font::fSmall) + "][fa_center][fa_middle]" +
                      string_get(Value(summary[noGame]).truthy()     ? "ui_save_no_game"
                                 : Value(summary[tooLarge]).truthy() ? "ui_save_too_large"
                                                                     : "ui_save_damaged"));
        return;
    }
    audio_play_sound(sound::sndMenuOpen, 0, false);
    global[currentSave] = file;
    f[waitToInteract] = 500;
    if (!file_exists(global[currentSave]).truthy()) return;
    f[v_roomID] = save_slot_room_read(global[currentSave]);
    if (instance_exists(object::oRoomTransition).truthy()) return;
    const Value transition = instance_create_layer(0, 0, "Instances", object::oRoomTransition);
    transition[target] = f[v_roomID];
    transition[loadSave] = true;
}

// An empty slot chosen: the witch selection takes over and starts a new run in this slot.
void choose_empty(Frame& f, const Value& file)
{
    audio_play_sound(sound::sndMenuOpen, 0, false);
    global[currentSave] = file;
    f[waitToInteract] = 500;
    instance_create_layer(f[x], f[y], "Instances", object::oCharacterSelect);
    instance_destroy();
}

void ask_delete(Frame& f, const Value& file, int slot)
{
    audio_play_sound(sound::sndSelect, 0, false);
    global[currentSave] = file;
    const Value text = Value("[") + set_font_string(font::fSmall) + "][fa_center][fa_middle]" +
                       string_get("ui_save_slot_delete") + " " + string(slot) + "?\n" +
                       string_get("ui_save_slot_delete_1");
    text_box_text(text, true);
    f[prompting] = true;
}

// One slot position of the page: its summary, the pointer, the highlight and its actions, and
// its drawing.
void slot_pass(Frame& f, FrameState& s, int i)
{
    const double spacing = width(sprite::sSaveSlotFrame) + 25;
    const double cx = (f[menuOriginX] - Value(spacing)).real() + spacing * i;
    const double cy = Value(f[menuOriginY]).real();
    const double bottom = cy + height(sprite::sSaveSlotFrame) * 0.5;
    const Value file = save_slot_file_name(f[currentPage], i);
    const int slot = Value(f[currentPage] * 3 + Value(i + 1)).to_int();
    const Value font_markup = Value("[") + set_font_string(font::fMedium) + "]";

    // P1, P2: the slot's texts and picture. The number sits in the frame's top-left corner and a
    // used slot's day on the same line; both keep inside the frame whatever its size.
    const double frame_w = width(sprite::sSaveSlotFrame), frame_h = height(sprite::sSaveSlotFrame);
    const double top_line_y = cy - frame_h * 0.5 + 28;
    Value main_text = string_get("ui_new_game");
    double main_y = cy - frame_h * 0.375;
    int witch_picture = -1;
    int delete_frame = 0;
    bool peaceful = false, victory = false, restored = false;
    Value time_played = "";
    const bool slot_used = slot >= 1 && slot <= 9 && s.used[slot - 1];
    if (slot_used) {
        main_y = top_line_y;
        const Value summary = save_slot_read(file);
        if (Value(summary[unreadable]).truthy()) {
            main_text = string_get("ui_save_unreadable");
        } else if (Value(summary[noGame]).truthy()) {
            // Read whole, but with no run in it: not a slot for a new game, whatever it holds.
            main_text = string_get("ui_save_empty");
        } else if (Value(summary[found]).truthy()) {
            main_text = string_get("ui_day") + " " + string(summary[currentDay]);
            const Value witch = summary[currentWitch];
            witch_picture = witch == "chaos"     ? sprite::sWitchChaos
                            : witch == "chef"    ? sprite::sWitchChef
                            : witch == "phoenix" ? sprite::sWitchPhoenix
                                                 : sprite::sWitchCelestial;
            peaceful = Value(summary[peacefulMode]).truthy();
            victory = Value(summary[voidKingDefeated]).truthy();
            time_played = summary[timePlayedString];
            restored = Value(summary[fromBackup]).truthy();
        }
    }

    // P3: the pointer, over the slot, its delete button or the Back button, in that order.
    if (input_player_source_get() != game::input_source::GAMEPAD && !waiting(f)) {
        if (pointer_over(sprite::sSaveSlotFrame, cx, cy)) {
            f[menuItemSelected] = i;
            f[menuRowSelected] = 0;
            s.hovered = true;
        }
        if (pointer_over(sprite::sDeleteButton, cx, bottom) && menu_save_select_exists(i).truthy()) {
            f[menuItemSelected] = i;
            f[menuRowSelected] = 1;
            s.hovered = true;
        }
        if (pointer_over(sprite::sBackButton, back_x(f), back_y(f))) {
            f[menuRowSelected] = 2;
            s.hovered = true;
        }
    }

    // P4: the highlighted slot and its actions.
    bool highlighted = false;
    if (f[menuItemSelected] == i) {
        f[lastMenuItem] = f[menuItemSelected] + f[menuRowSelected];
        s.any_highlighted = true;
        highlighted = true;
        if (!waiting(f) && confirmed(s)) {
            if (f[menuRowSelected] == 0) {
                if (menu_save_select_exists(i).truthy()) choose_used(f, file);
                else choose_empty(f, file);
            } else if (f[menuRowSelected] == 1) {
                ask_delete(f, file, slot);
            }
        }
    }

    // P5: the Back row.
    if (f[menuRowSelected] == 2) {
        f[lastMenuItem] = f[menuItemSelected] + f[menuRowSelected];
        s.any_highlighted = true;
        if (!waiting(f) && confirmed(s) && !s.closed) {
            audio_play_sound(sound::sndBack, 0, false);
            instance_destroy();
            s.closed = true;
        }
    }

    // P6: the highlight once input is accepted.
    if (highlighted && !waiting(f)) {
        if (f[menuRowSelected] == 0) menu_highlight_animate(sprite::sSlotHighlight, cx, cy, 1.025, 1.025);
        else if (f[menuRowSelected] == 1) delete_frame = 1;
    }

    // P7: the slot.
    draw_sprite(sprite::sSaveSlotFrame, i, cx, cy);
    if (victory) draw_sprite(sprite::sVictoryOverlay, i, cx, cy);
    // The witch's picture lies under the slot's texts, which it would otherwise cover.
    if (witch_picture >= 0) draw_sprite(witch_picture, 0, cx, cy);
    folio(font_markup + "[" + set_font_string(font::fSmallMedium) + "][fa_center][fa_middle][c_white]" + string(slot))
        [draw](cx - frame_w * 0.5 + 26, top_line_y);
    {
        // The main text keeps clear of the slot number on its line: a long one ("Unreadable save")
        // is drawn smaller rather than over the number.
        const double room = frame_w - 2 * 44;
        const double wide = Value(folio(font_markup + "[fa_center][fa_middle][c_white]" + string(main_text))[get_width]()).real();
        const double scale = wide > room ? room / wide : 1.0;
        if (scale < 1.0)
            folio(font_markup + "[fa_center][fa_middle][c_white][scale, " + string(scale) + "]" + string(main_text))
                [draw](cx, main_y);
        else
            folio(font_markup + "[fa_center][fa_middle][c_white]" + string(main_text))[draw](cx, main_y);
    }
    if (time_played != "") {
        // At 0.82 of the medium font, or smaller where the text would run past the frame's sides.
        const Value line = string_get("ui_save_time_played") + " " + time_played;
        const double room = frame_w - 24;
        double scale = 0.82;
        const double wide = Value(folio(font_markup + "[fa_center][fa_middle][c_white][scale, 0.82]" + line)[get_width]()).real();
        if (wide > room) scale = 0.82 * room / wide;
        folio(font_markup + "[fa_center][fa_middle][c_white][scale, " + string(scale) + "]" + line)[draw](cx, bottom - 60);
    }
    // Under the day: the run shown is the backup's, the slot file itself being damaged.
    if (restored)
        folio(Value("[") + set_font_string(font::fSmall) + "][fa_center][fa_middle][c_white]" +
              string_get("ui_save_from_backup"))[draw](cx, top_line_y + 34);
    if (peaceful)
        folio(Value("[") + set_font_string(font::fMediumish) + "][fa_center][fa_middle][c_white][scale, 0.7]" +
              string_get("ui_peaceful_mode"))[draw](cx + width(sprite::sSaveSlotFrame) * 0.27, bottom - 32);
    if (menu_save_select_exists(i).truthy()) draw_sprite(sprite::sDeleteButton, delete_frame, cx, bottom);
}

// The wheel, looked at in each indicator's step while its cool-down is out; the cool-down falls
// in each of them.
void wheel_step(Frame& f)
{
    if (f[pageWheelTimer] == 0) {
        if (mouse_wheel_down().truthy() && f[currentPage] < f[pageMax]) {
            f[currentPage] += 1;
            f[pageWheelTimer] = Value(f[pageWheelTimerSet]);
            sound_limiter(sound::sndCursor);
        }
        if (mouse_wheel_up().truthy() && f[currentPage] > f[pageMin]) {
            f[currentPage] -= 1;
            f[pageWheelTimer] = Value(f[pageWheelTimerSet]);
            sound_limiter(sound::sndCursor);
        }
    }
    if (f[pageWheelTimer] > 0) f[pageWheelTimer] -= 1;
}

// Q1 to Q7: the indicator of page p, which turns to its page under the pointer with the verb.
void indicator_step(Frame& f, FrameState& s, int p)
{
    const double spacing = width(sprite::sPageIndicator) * 1.35;
    const double ix = (f[menuOriginX] - Value(spacing * 0.5) * f[pageMax]).real() + spacing * p;
    const double iy = (f[menuOriginY] - Value(band_height() * 0.335)).real();
    bool under = false;
    if (pointer_over(sprite::sPageIndicator, ix, iy) && !waiting(f)) {
        under = true;
        f[lastMenuItem] = p * 999;
        s.any_highlighted = true;
        if (pressed(game::verb::INTERACT)) {
            f[currentPage] = p;
            sound_limiter(sound::sndSelect);
        }
    }
    const bool current = f[currentPage] == p;
    if (under && !current) draw_sprite_ext(sprite::sPageIndicator, 1, ix, iy, 1.2, 1.2, 0, c_white, 1);
    draw_sprite(sprite::sPageIndicator, current ? 1 : 0, ix, iy);
    wheel_step(f);
}

// The arrows beside the slots, each only where there is a page to turn to.
void arrow_steps(Frame& f, FrameState& s)
{
    const double frame_width = width(sprite::sSaveSlotFrame);
    const double ay = Value(f[menuOriginY]).real();
    if (f[currentPage] > f[pageMin]) {
        const double ax = Value(f[menuOriginX]).real() - frame_width * 1.75;
        bool under = false;
        if (pointer_over(sprite::sPageArrow, ax, ay) && !waiting(f)) {
            under = true;
            f[lastMenuItem] = -10;
            s.any_highlighted = true;
            if (pressed(game::verb::INTERACT)) {
                f[currentPage] -= 1;
                sound_limiter(sound::sndSelect);
            }
        }
        draw_sprite_ext(sprite::sPageArrow, under ? 1 : 0, ax, ay, -1, 1, 0, c_white, 1);
    }
    if (f[currentPage] < f[pageMax]) {
        const double ax = Value(f[menuOriginX]).real() + frame_width * 1.74;
        bool under = false;
        if (pointer_over(sprite::sPageArrow, ax, ay) && !waiting(f)) {
            under = true;
            f[lastMenuItem] = -20;
            s.any_highlighted = true;
            if (pressed(game::verb::INTERACT)) {
                f[currentPage] += 1;
                sound_limiter(sound::sndSelect);
            }
        }
        draw_sprite(sprite::sPageArrow, under ? 1 : 0, ax, ay);
    }
}

} // namespace

KNL_EVENT(oSaveSelect, Create, 0)
{
    f[windowCenterX] = display_get_gui_width() * 0.5;
    f[windowCenterY] = display_get_gui_height() * 0.5;
    f[menuOriginX] = Value(f[windowCenterX]);
    f[menuOriginY] = Value(f[windowCenterY]);
    f[overlayAlpha] = 0;
    f[overlayAlphaTarget] = 0.7;
    f[overlayColor] = merge_color(6435918, c_black, 0.5);
    f[overlayAlphaFadeSpeed] = 0.05;
    f[menuItem] = Array({"1", "2", "3"});
    f[menuItemSelected] = 0;
    f[menuRow] = Array({"Saves", "Deletes", "Back"});
    f[menuRowSelected] = 0;
    f[cursorSoundTrigger] = true;
    f[lastMenuItem] = 0;
    f[waitToInteract] = 5;
    f[waitToInteractSet] = Value(f[waitToInteract]);
    f[prompting] = false;
    f[promptAnswer] = false;
    f[currentPage] = 0;
    f[pageMin] = Value(f[currentPage]);
    f[pageMax] = 2;
    f[pageWheelTimer] = 10;
    f[pageWheelTimerSet] = Value(f[pageWheelTimer]);
    // The direction keys of the last frame that took input; none yet.
    f[keyLeft] = false;
    f[keyRight] = false;
    f[keyUp] = false;
    f[keyDown] = false;
    global[peacefulMode] = false;
    reset_advanced_settings();
    menu_highlight_animate_create();
}

KNL_EVENT(oSaveSelect, Draw, 74)
{
    // F1 to F5: the delay, the corners, the overlay, the band and the header.
    if (f[waitToInteract] > 0) f[waitToInteract] -= 1;
    draw_sprite(sprite::sCornerTopLeft, 0, 0, 0);
    draw_sprite(sprite::sCornerBottomRight, 0, display_get_gui_width(), display_get_gui_height());
    menus::DrawOverlay(f);
    const double band = band_height();
    draw_sprite_stretched(sprite::sSaveBand, 0, 0, f[menuOriginY] - Value(band * 0.5), display_get_gui_width(), band);
    menu_draw_header(string_get("ui_save_select"));

    // F6, F7: this frame's values and the direction keys, which move within the page only.
    FrameState s;
    const Value previous_menu_item = f[lastMenuItem];
    if (!waiting(f)) {
        f[keyLeft] = pressed(game::verb::LEFT);
        f[keyRight] = pressed(game::verb::RIGHT);
        f[keyUp] = pressed(game::verb::UP);
        f[keyDown] = pressed(game::verb::DOWN);
        f[menuItemSelected] += Value(truth(f[keyRight]) - truth(f[keyLeft]));
        if (f[menuItemSelected] >= 3) f[menuItemSelected] = 0;
        if (f[menuItemSelected] < 0) f[menuItemSelected] = 2;
        f[menuRowSelected] += Value(truth(f[keyDown]) - truth(f[keyUp]));
        if (f[menuRowSelected] >= 3) f[menuRowSelected] = 0;
        if (f[menuRowSelected] < 0) f[menuRowSelected] = 2;
    }
    // F8: an open prompt holds the delay.
    if (Value(f[prompting]).truthy()) f[waitToInteract] = Value(f[waitToInteractSet]);

    // F9: which of the nine slots have a file.
    for (int slot = 1; slot <= 9; ++slot)
        s.used[slot - 1] = file_exists("savedgame" + std::to_string(slot) + ".save").truthy();

    // F10: an empty slot has no delete button, so the Deletes row passes on to the row beyond in
    // the direction of the step. Where the step was none (Left or Right onto an empty slot, or the
    // slot just deleted) the highlight goes back to the slot itself rather than resting on a
    // button that is not there.
    const auto slot_empty = [&] {
        const int slot = Value(f[currentPage] * 3 + f[menuItemSelected] + Value(1)).to_int();
        return slot < 1 || slot > 9 || !s.used[slot - 1];
    };
    if (f[menuRowSelected] == 1 && slot_empty()) {
        f[menuRowSelected] += Value(truth(f[keyDown]) - truth(f[keyUp]));
        if (f[menuRowSelected] == 1) f[menuRowSelected] = 0;
    }

    // F11: the three slots of the page.
    for (int i = 0; i < 3; ++i) slot_pass(f, s, i);

    // F12: the Back button.
    const bool back_lit = f[menuRowSelected] == 2 && !waiting(f);
    draw_sprite(sprite::sBackButton, back_lit ? 1 : 0, back_x(f), back_y(f));
    folio(Value("[fa_center][fa_middle][") + set_font_string(font::fSmall) + "]" + (back_lit ? "[c_black]" : "[c_white]") +
          string_get("ui_back"))[draw](back_x(f), back_y(f));

    // F13, F14: the page indicators and the arrows.
    for (int p = 0; Value(p) <= f[pageMax]; ++p) indicator_step(f, s, p);
    arrow_steps(f, s);

    // F15: moving on closes the tooltips.
    if (!waiting(f) && (Value(f[keyUp]).truthy() || Value(f[keyDown]).truthy() || Value(f[keyLeft]).truthy() ||
                        Value(f[keyRight]).truthy()))
        menus::CloseTextBoxes();

    // F16: a confirmed deletion.
    if (Value(f[promptAnswer]).truthy()) {
        save_slot_delete(global[currentSave]);
        f[promptAnswer] = false;
    }

    // F17: the back verbs.
    if (!waiting(f) && (pressed(game::verb::BACK) || pressed(game::verb::PAUSE))) {
        audio_play_sound(sound::sndBack, 0, false);
        instance_destroy();
    }

    // F18: the cursor sound, once per move of the highlight.
    if (!waiting(f)) menus::AnnounceHighlight(f, s.any_highlighted, previous_menu_item);
}
