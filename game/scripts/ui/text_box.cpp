// Script file text_box, the life of a text box: the variables every box starts with, opening a
// message or prompt box, the fading copy a closing box leaves, the tutorial steps, and the file's
// top level, which makes its nine functions global. The drawing lives in text_box_draw.cpp.
#include "engine/script/knl/knl.h"
#include "game/game_verbs.h"
#include "knl_assets.h"

using namespace knl;

namespace {

namespace object = knl_asset::object;

Var devHideTooltips{"devHideTooltips"}, optionsTutorials{"optionsTutorials"}, tutorialTextStep{"tutorialTextStep"};
Var currentWitch{"currentWitch"};
Var x{"x"}, y{"y"}, id{"id"}, object_index{"object_index"};
Var wrap{"wrap"}, bottomY{"bottomY"}, textSpacing{"textSpacing"}, width{"width"}, textName{"textName"};
Var origin{"origin"}, scale{"scale"}, scaleFinal{"scaleFinal"}, scaleRate{"scaleRate"};
Var alpha{"alpha"}, alphaFinal{"alphaFinal"}, alphaRate{"alphaRate"}, box_bottom{"box_bottom"};
Var stackList{"stackList"}, createBlueprintBoxID{"createBlueprintBoxID"}, destroyTimer{"destroyTimer"};
Var flavor_text{"flavor_text"}, craftingTimer{"craftingTimer"}, craftingCard{"craftingCard"};
Var phoenixCard{"phoenixCard"}, credits{"credits"}, leftAligned{"leftAligned"};
Var text{"text"}, prompt{"prompt"}, textInput{"textInput"}, menuOptionSelected{"menuOptionSelected"};
Var purchase{"purchase"}, currency{"currency"}, cost{"cost"}, selectX{"selectX"}, noX{"noX"};
Var videoFile{"videoFile"}, view_width{"view_width"}, view_height{"view_height"};

Fn display_get_gui_width{"display_get_gui_width"};
Fn display_get_gui_height{"display_get_gui_height"};
Fn instance_exists{"instance_exists"};
Fn instance_create_layer{"instance_create_layer"};
Fn instance_destroy{"instance_destroy"};
Fn variable_instance_exists{"variable_instance_exists"};
Fn set_font_string{"set_font_string"};
Fn string_get{"string_get"};
Fn file_exists{"file_exists"};
Fn string{"string"};
Fn input_binding_get{"input_binding_get"};
Fn input_binding_get_name{"input_binding_get_name"};

// The file's functions, in the order its top level makes them global.
struct Binding {
    Var var;
    Fn fn;
    explicit Binding(const char* name) : var(name), fn(name) {}
};
Binding k_bindings[] = {Binding("text_box_explore"), Binding("text_box_recipe"),   Binding("text_box"),
                        Binding("text_box_text"),    Binding("text_box_create"),   Binding("text_box_draw"),
                        Binding("text_box_destroy"), Binding("text_box_tutorial"), Binding("text_box_prompt")};

const Value k_text_box = object::oTextBox;
const Value k_fading_copy = object::oTextBoxDestroy;
const Value k_tutorial_box = object::oTextBoxTutorial;

Value or_default(const Value& v, const Value& fallback) { return v.is_undefined() ? fallback : v; }

// The display label of a verb's binding for the first player, in alternate slot 0 or 1.
Value binding_label(int64_t verb, int alternate = 0)
{
    const Value binding = alternate == 0 ? input_binding_get(verb) : input_binding_get(verb, Value(), 0, alternate);
    return string(input_binding_get_name(binding));
}

// " "<label>"." as the tutorial texts quote a key.
Value quoted(int64_t verb, int alternate = 0) { return Value(" \"") + binding_label(verb, alternate) + "\"."; }

} // namespace

// function text_box_create(): the shared variables of every text box, from its Create event. A
// message box and a tutorial box move to their anchors at the top of the GUI; the fading copy
// stays where it was made and fades out instead of in.
KNL_SCRIPT(text_box_create)
{
    f[wrap] = 360;
    const Value kind = f[object_index];
    if (kind == k_text_box) {
        // One box shows at a time where boxes open: the fading copy a closed box left (its text
        // stays whole while its frame fades) would lie over the new box's text, as the button
        // bar's tooltip over the spell choice's first card, so a new box ends every fading copy.
        if (instance_exists(k_fading_copy).truthy()) With(k_fading_copy, [] { instance_destroy(); });
        f[x] = display_get_gui_width() - 221;
        f[y] = display_get_gui_height() * 0.06;
        if (!Value(f[prompt]).truthy()) f[wrap] = 300;
    } else if (kind == k_tutorial_box) {
        f[x] = display_get_gui_width() * 0.5;
        f[y] = display_get_gui_height() * 0.06;
    }
    f[bottomY] = f[y];
    f[textSpacing] = 50;
    f[width] = f[wrap] * 0.5 + f[textSpacing];
    f[textName] = -1;
    f[origin] = -1;
    f[scale] = 1.25;
    f[scaleFinal] = 1;
    f[scaleRate] = 0.1;
    f[alpha] = 0;
    f[alphaFinal] = 1;
    f[alphaRate] = 0.2;
    f[box_bottom] = 0;
    f[stackList] = false;
    f[createBlueprintBoxID] = -1;
    f[destroyTimer] = 90;
    if (kind == k_fading_copy) {
        f[alpha] = 1;
        f[alphaFinal] = 0;
    }
    f[flavor_text] = "";
    f[craftingTimer] = false;
    f[craftingCard] = -1;
    f[phoenixCard] = -1;
    f[credits] = false;
    f[leftAligned] = false;
    return f.ret();
}

// function text_box_text(text, prompt = -1, flavour = "", x = -1, y = -1, text_input = false,
// left_aligned = false): opens one more message box with the caller as its origin. With tooltips
// hidden for development only prompts open.
KNL_SCRIPT(text_box_text)
{
    const Value body = f.arg(0);
    const Value is_prompt = or_default(f.arg(1), -1);
    const Value flavour = or_default(f.arg(2), "");
    const Value at_x = or_default(f.arg(3), -1);
    const Value at_y = or_default(f.arg(4), -1);
    const Value entry = or_default(f.arg(5), false);
    const Value left = or_default(f.arg(6), false);
    if (Value(global[devHideTooltips]).truthy() && !is_prompt.truthy()) return f.ret();

    const Value box = instance_create_layer(f[x], f[y], "Instances", k_text_box);
    box[text] = body;
    if (flavour != "")
        box[flavor_text] = Value("[") + set_font_string(knl_asset::font::fSmall) +
                           "][fa_center][fa_bottom][slant][scale,0.85][#867395]" + flavour;
    box[origin] = f[id];
    box[prompt] = is_prompt;
    if (at_x != -1) box[x] = at_x;
    if (at_y != -1) {
        box[y] = at_y;
        box[bottomY] = at_y;
    }
    box[textInput] = entry;
    if (entry.truthy()) box[menuOptionSelected] = 0;
    box[leftAligned] = left;
    return f.ret();
}

// function text_box_prompt(text, purchase, currency = -1, no_first = false, text_input = false):
// opens a prompt box for the caller. Nothing in the game calls it; it opens an oTextBox, the
// object every other prompt uses, placed over the camera's view centre before its Create event
// moves it to its anchor.
KNL_SCRIPT(text_box_prompt)
{
    const Value body = f.arg(0);
    const Value is_purchase = f.arg(1);
    const Value amount = or_default(f.arg(2), -1);
    const Value no_first = or_default(f.arg(3), false);
    const Value entry = or_default(f.arg(4), false);

    Value at_x = 0, at_y = 0;
    const Value camera = knl_asset::object::oCamera;
    if (instance_exists(camera).truthy()) {
        at_x = camera[view_width] * 0.5;
        at_y = camera[view_height] * 0.4;
    }
    const Value box = instance_create_layer(at_x, at_y, "Instances", k_text_box);
    box[prompt] = true;
    box[purchase] = is_purchase;
    box[currency] = amount;
    if (variable_instance_exists(f[id], "cost").truthy()) box[cost] = f[cost];
    box[text] = body;
    box[origin] = f[id];
    if (no_first.truthy()) {
        box[menuOptionSelected] = 1;
        box[selectX] = box[noX];
    }
    box[textInput] = entry;
    return f.ret();
}

// function text_box_destroy(): the fading copy a closing box leaves, with its text, flavour line,
// header, scale, wrap and alignment; none while the night runs.
KNL_SCRIPT(text_box_destroy)
{
    if (instance_exists(object::oEndOfDay).truthy()) return f.ret();
    const Value copy = instance_create_layer(f[x], f[y], "Instances", k_fading_copy);
    copy[text] = f[text];
    copy[flavor_text] = f[flavor_text];
    copy[origin] = f[origin];
    copy[scale] = f[scale];
    copy[stackList] = f[stackList];
    copy[wrap] = f[wrap];
    copy[width] = copy[wrap] * 0.5 + copy[textSpacing];
    copy[textName] = f[textName];
    copy[leftAligned] = f[leftAligned];
    return f.ret();
}

// function text_box_tutorial(): the box of the step named in tutorialTextStep, replacing any open
// tutorial box, made at the caller's position; the pending step is cleared. Tutorials switched
// off, tooltips hidden or a game over show nothing and leave the step pending.
KNL_SCRIPT(text_box_tutorial)
{
    if (Value(global[devHideTooltips]).truthy() || instance_exists(object::oGameOver).truthy() ||
        !Value(global[optionsTutorials]).truthy())
        return f.ret();
    if (instance_exists(k_tutorial_box).truthy()) With(k_tutorial_box, [] { instance_destroy(); });

    const Value box = instance_create_layer(f[x], f[y], "Instances", k_tutorial_box);
    const Value step = global[tutorialTextStep];
    const Value witch = global[currentWitch];
    const auto S = [](const char* key) { return string_get(key); };
    Value body = Value("[") + set_font_string(knl_asset::font::fSmall) + "]" + "[fa_center][fa_top]";
    Value video = "";

    // The steps in the order their names are tested; a name matches exactly, blanks included.
    if (step == "explore") {
        body += S("tutorial_explore");
        video = "videos/tutorial_explore.webm";
    } else if (step == "purchase") {
        body += S("tutorial_purchase");
        video = "videos/tutorial_purchase.webm";
    } else if (step == "spells") {
        body += S("tutorial_spells") + quoted(game::verb::SPELLBOOK);
        video = "videos/tutorial_spells.webm";
    } else if (step == "enemies") {
        body += S("tutorial_enemies") + quoted(game::verb::TIMER_TOGGLE);
        video = "videos/tutorial_enemies.webm";
    } else if (step == "spellbook") {
        body += S("tutorial_spellbook") + quoted(game::verb::SELL) + " " + S("tutorial_spellbook_1");
        video = "videos/tutorial_spellbook.webm";
    } else if (step == "spell purchase") {
        body += S("tutorial_spell_purchase");
        video = "videos/tutorial_alchemists.webm";
    } else if (step == "quests") {
        body += S("tutorial_quests");
        video = "videos/tutorial_quests.webm";
    } else if (step == "familiar cap") {
        body += S("tutorial_familiar_cap");
        video = "videos/tutorial_familiar_cap.webm";
    } else if (step == "moondrop") {
        body += S("tutorial_moondrop");
        video = "videos/tutorial_moondrop.webm";
    } else if (step == "first city") {
        body += witch == "phoenix" ? S("tutorial_first_city_phoenix") : S("tutorial_first_city");
        video = "videos/tutorial_city1.webm";
    } else if (step == "second city") {
        if (witch == "chaos") body += S("tutorial_second_city_chaos");
        else if (witch == "phoenix") body += S("tutorial_second_city_phoenix");
        else {
            body += S("tutorial_second_city");
            video = "videos/tutorial_city2.webm";
        }
    } else if (step == "card lock") {
        body += S("tutorial_card_lock") + " \"" + binding_label(game::verb::CARD_LOCK, 1) + "\" " +
                S("tutorial_card lock_1");
    } else if (step == "autobuy") {
        body += S("tutorial_autobuy");
        video = "videos/tutorial_autobuy.webm";
    } else if (step == "witch portrait") {
        body += S("tutorial_witch_portrait");
    } else if (step == "collapse") {
        body += S("tutorial_collapse");
        video = "videos/tutorial_village_collapse.webm";
    } else if (step == "toggle") {
        body += S("tutorial_toggle");
        video = "videos/tutorial_toggle.webm";
    } else if (step == "magnets") {
        body += S("tutorial_magnets");
        video = "videos/tutorial_magnets.webm";
    } else if (step == "chaos familiar") {
        body += S("tutorial_chaos_familiar");
    } else if (step == "new moon") {
        body += S("tutorial_new_moon");
    } else if (step == "enemy cycle") {
        body += S("tutorial_enemy_cycle");
        video = "videos/tutorial_enemy_cycle.webm";
    } else if (step == "waypoint") {
        body += S("tutorial_waypoint");
        video = "videos/tutorial_waypoint.webm";
    } else if (step == "phoenix casting") {
        body += S("tutorial_phoenix_casting");
    } else if (step == "corpse") {
        body += S("tutorial_corpses");
    } else {
        body += "Hello. I am a tutorial box. Click me to destroy me forever! It's what I want!";
    }
    box[text] = body;
    // The board draws the witch card with her own witch's picture, and a clip that shows her has
    // a take for each witch whose card looks unlike the table's witch card: the player finds in
    // the clip the card she drags on the board.
    if (video != "" && witch.is_string() && witch != "") {
        const std::string name = video.text();
        const Value own = name.substr(0, name.size() - 5) + "_" + witch.text() + ".webm";
        if (file_exists(own).truthy()) video = own;
    }
    if (video != "") box[videoFile] = video;
    global[tutorialTextStep] = -4;
    return f.ret();
}

// The file's top level: each of its nine functions as a global method of its own name.
KNL_GLOBAL_SCRIPT(text_box)
{
    for (Binding& b : k_bindings) global[b.var] = Bind(b.fn.method(), f.self());
}
