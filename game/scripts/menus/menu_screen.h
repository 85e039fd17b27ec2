// The game's full-screen menu, written once for every menu screen: the menu state a screen's
// Create event sets up (Setup) and the frame its GUI draw event runs (Cycle): an overlay fading
// in, a column of text items centred on the screen, the highlight moved by the direction verbs
// and the pointer, confirm, back, an input delay after opening and while a prompt is open, and a
// cursor sound whenever the highlight moves. A screen gives its items, its set-up values and its
// hooks; the script menu_template runs both halves with the placeholder menu.
#pragma once

#include "engine/script/knl/knl.h"
#include "knl_assets.h"

namespace menus {

// One item as the cycle draws it. The cycle sets colour, font, highlighted and sprite to the
// screen's defaults for every item; the content entry then fills in text and action and may
// change any of the others. What it does not set keeps the value of the item before.
struct Item {
    knl::Value colour;  // colour markup, "[c_white]"
    knl::Value font;    // font markup, "[fMedium]"
    bool highlighted = false;
    knl::Value sprite;  // the highlight sprite
    knl::Value text;
    knl::Value action;  // a method bound to the menu, called with no arguments on confirm
    double x = 0, y = 0;
};

// What a screen gives the shared menu. Every member has the placeholder menu's value; a hook
// left null does what the placeholder menu does at that point (or nothing).
struct Screen {
    // Set-up values.
    double overlay_alpha_target = 0.8;
    double overlay_alpha_fade_speed = 0.05;
    // The overlay colour: this colour mixed with black by overlay_darken.
    int32_t overlay_colour = 6435918;
    double overlay_darken = 0.5;
    double wait_to_interact = 5;

    // Per item: the spacing of item centres, the highlighted item's colour markup, and the
    // font asset of every item's text (given as markup through set_font_string).
    double item_spacing = 60;
    const char* highlight_colour = "[c_white]";
    int32_t item_font = knl_asset::font::fMedium;
    int32_t item_sprite = knl_asset::sprite::sMenuRowFrame;

    // The content entry of item index i: sets the item's text and action (and any other value
    // it changes). Called for every item in every frame, before the item is laid out.
    void (*content)(knl::Frame& f, int index, Item& item) = nullptr;
    // Drawing under the items, after the overlay.
    void (*before_items)(knl::Frame& f) = nullptr;
    // The highlight behind a highlighted item, once input is accepted; null draws the item's
    // sprite with the instance's frame, angle, blend and alpha.
    void (*draw_highlight)(knl::Frame& f, const Item& item) = nullptr;
    // Extra moves of the highlight in a frame that accepts input, after the vertical rule.
    void (*navigate)(knl::Frame& f, int count) = nullptr;
    // The prompt's answer, read after the items (a screen that opens a prompt acts here).
    void (*prompt_answer)(knl::Frame& f) = nullptr;
    // Back (verb 5 or 6) once input is accepted; null plays the back sound and destroys the menu.
    void (*back)(knl::Frame& f) = nullptr;
    // Drawing over everything, at the end of the frame.
    void (*after_items)(knl::Frame& f) = nullptr;
};

// The set-up half, run once by the menu's Create event: the menu state on the calling instance.
// items: the item array (its length is the item count); rows: the second-level labels.
void Setup(knl::Frame& f, const Screen& screen, const knl::Value& items, const knl::Value& rows);

// The cycle half, run once a frame by the menu's GUI draw event on the calling instance.
void Cycle(knl::Frame& f, const Screen& screen);

// Every tooltip box (oTextBox) goes: the player has moved on.
void CloseTextBoxes();

// The burn shader's uniforms and the starting values of a panel that burns in (its alpha rising
// by 0.04 a frame from the middle of its right edge), on the calling instance.
void SetUpPanelBurn(knl::Frame& f);

// A panel docked at a window edge, drawn at (x, y) unrotated with a horizontal scale of 1 or -1
// (mirrored for the right edge): only the columns of its frame that land inside the GUI's width,
// so that a panel laid to run off the window's edge is drawn up to that edge and no further.
void DrawPanelWithinGui(int32_t sprite, const knl::Value& frame, const knl::Value& x, const knl::Value& y, double xscale,
                        const knl::Value& yscale, const knl::Value& blend, const knl::Value& alpha);

// The overlay step every menu screen runs: the overlay's alpha moves towards its target and the
// overlay is drawn over the whole room; the draw colour stays the overlay's.
void DrawOverlay(knl::Frame& f);

// Whether the pointer, in GUI pixels, lies within half_w and half_h of the point (cx, cy).
bool PointerWithin(double cx, double cy, double half_w, double half_h);

// The cursor sound once per move of the highlight, in a frame that takes input: played (and the
// tooltips closed) when something is highlighted and either the last highlight was not announced
// or the highlight is another than at the frame's start; with nothing highlighted the next
// highlight is to be announced. Whether it played. The sound is the menus' cursor sound unless
// a screen names its own.
bool AnnounceHighlight(knl::Frame& f, bool any_highlighted, const knl::Value& previous_menu_item,
                       int32_t sound = knl_asset::sound::sndCursor);

// The direction verbs of this frame into keyLeft, keyRight, keyUp and keyDown, and the
// highlight moved by up and down with wrap-around over count items (up and down together
// cancel out).
void ReadDirections(knl::Frame& f, int count);

// Whether the pointer selects the item drawn with the sprite centred at (x, y): never with the
// gamepad as the player's source, only once input is accepted (waitToInteract 0), and only
// inside the sprite's width and height around the centre. A row that draws a control beyond the
// sprite's right end (a slider and its plus icon) gives that control's right edge as right_edge,
// and the row reaches that far.
bool PointerSelects(knl::Frame& f, const knl::Value& sprite, const knl::Value& x, const knl::Value& y,
                    double right_edge = -1e300);

// Whether the selected item is activated in this frame: the interact verb without a click in
// the same frame (the key, a gamepad), or a click with the pointer on the item.
bool Activated(bool pointer_on_item);

// The cursor sound and the highlight's pop once per change of the selection (cursorSoundTrigger,
// lastMenuItem, highlightScale): a frame with an item selected that differs from `previous`, or
// the first after a frame without one, plays the sound, closes the text boxes and pops the
// highlight to a random scale between pop_low and pop_high; a frame without one re-arms it.
void SelectionFeedback(knl::Frame& f, bool any_selected, const knl::Value& previous, int32_t sound, double pop_low,
                       double pop_high);

// The size a panel laid from the GUI's top-left corner is drawn at (the pause menu's and the
// compendium's): never taller than the GUI, and as wide as the GUI when the GUI is wider than the
// panel, so it covers the window at every size. The screens' layout keeps the panel's own size.
void PanelSize(const knl::Value& sprite, knl::Value* width, knl::Value* height);

// The placeholder menu of the template: its screen, items and rows.
const Screen& TemplateScreen();
knl::Value TemplateItems();
knl::Value TemplateRows();

} // namespace menus
