// oButtons, the three buttons of the button bar at the bottom left of the screen (GUI pixels):
// Sell pays stardrops for a stack dropped on it, Explore sells an explore card for stardrops and
// Spells a spell for potions; a payment short of the price becomes credit toward the next one.
// The Begin Step consumes a stack let go over a button before the cards' own step sees the
// release. The buttons are drawn by the bar's background (oButtonBG.cpp), over it.
#include <vector>

#include "engine/script/knl/knl.h"
#include "game/game_verbs.h"
#include "game/markup_text.h"
#include "game/objects/rising_spark.h"
#include "knl_assets.h"

using namespace knl;

namespace {

namespace object = knl_asset::object;
namespace spr = knl_asset::sprite;

Var x{"x"}, y{"y"}, id{"id"}, visible{"visible"}, mask_index{"mask_index"}, text{"text"}, name{"name"}, desc{"desc"}, sprite{"sprite"};
Var highlight{"highlight"}, yDefault{"yDefault"}, textY{"textY"}, xSpacing{"xSpacing"}, xSell{"xSell"};
Var xExplore{"xExplore"}, xBlueprints{"xBlueprints"}, costExplore{"costExplore"}, costBlueprints{"costBlueprints"};
Var costExploreCredit{"costExploreCredit"}, costBlueprintsCredit{"costBlueprintsCredit"}, costScale{"costScale"};
Var costScaleMax{"costScaleMax"}, costScaleRate{"costScaleRate"}, costScaleWait{"costScaleWait"};
Var liftAmount{"liftAmount"}, liftRate{"liftRate"}, liftMax{"liftMax"}, createSpell{"createSpell"};
Var soldPotionX{"soldPotionX"}, soldPotionY{"soldPotionY"}, previousExploreLevel{"previousExploreLevel"};
Var grabbedChecked{"grabbedChecked"}, valueCards{"valueCards"}, stardropCards{"stardropCards"};
Var potionCards{"potionCards"};

Var mouseState{"mouseState"}, grabbedCardID{"grabbedCardID"}, exploreLevel{"exploreLevel"};
Var statsSpellPurchases{"statsSpellPurchases"}, settingsSpellCostRate{"settingsSpellCostRate"};
Var tutorialFirstSpellbook{"tutorialFirstSpellbook"}, tutorialFirstExplore{"tutorialFirstExplore"};
Var tutorialTextStep{"tutorialTextStep"}, devHideHUD{"devHideHUD"}, optionsAutoPause{"optionsAutoPause"};
Var currentWitch{"currentWitch"}, specialChestCards{"specialChestCards"}, uniqueSpellCards{"uniqueSpellCards"};
Var dayTimer{"dayTimer"}, dayTimerMax{"dayTimerMax"}, daySpeed{"daySpeed"}, playerPaused{"playerPaused"};

Var stackGrabbed{"stackGrabbed"}, value{"value"}, type{"type"}, key{"key"}, cardTop{"cardTop"};
Var cardBelow{"cardBelow"}, purchaseMade{"purchaseMade"}, storageChestContains{"storageChestContains"};
Var storageChestContainsCount{"storageChestContainsCount"};
Var storageChestContainsCountMax{"storageChestContainsCountMax"};
Var hoverStackTopID{"hoverStackTopID"}, rememberedDaySpeed{"rememberedDaySpeed"};
Var mouse_vector_x{"mouse_vector_x"}, mouse_vector_y{"mouse_vector_y"}, step{"step"};
Var wonders_base_list{"wonders_base_list"}, wonders_mid_list{"wonders_mid_list"};
Var origin{"origin"}, purchaseCost{"purchaseCost"};

Fn display_get_gui_height{"display_get_gui_height"}, sprite_get_width{"sprite_get_width"};
Fn sprite_get_height{"sprite_get_height"};
Fn position_meeting{"position_meeting"}, device_mouse_x_to_gui{"device_mouse_x_to_gui"};
Fn device_mouse_y_to_gui{"device_mouse_y_to_gui"}, instance_exists{"instance_exists"};
Fn instance_create_layer{"instance_create_layer"}, instance_destroy{"instance_destroy"};
Fn instance_find{"instance_find"}, keyboard_check{"keyboard_check"}, point_distance{"point_distance"};
Fn random_range{"random_range"}, floor{"floor"}, clamp{"clamp"};
Fn array_contains{"array_contains"}, ds_list_find_index{"ds_list_find_index"}, string{"string"};
Fn input_check{"input_check"}, input_check_pressed{"input_check_pressed"};
Fn input_binding_get{"input_binding_get"}, input_binding_get_name{"input_binding_get_name"};
Fn create_card{"create_card"}, auto_purchase{"auto_purchase"}, sparkle_effect{"sparkle_effect"};
Fn approach{"approach"}, sound_limiter{"sound_limiter"}, audio_sound_pitch{"audio_sound_pitch"};
Fn text_box_tutorial{"text_box_tutorial"}, event_inherited{"event_inherited"};

const Value k_card = object::oCard;
const char* const k_layer = "Instances";
constexpr double k_chest_reach = 500;
// A purchase needs more than this many frames left in a running day.
constexpr double k_last_steps = 5;

bool truthy(const Value& v) { return v.truthy(); }

bool mouse_over(Frame& f)
{
    return position_meeting(device_mouse_x_to_gui(0), device_mouse_y_to_gui(0), f[id]).truthy();
}

Value grabbed() { return global[grabbedCardID]; }

// The price still to pay for the next explore card and the next spell.
Value explore_price(Frame& f)
{
    return clamp(global[exploreLevel] * 5, f[costExplore], 999) - f[costExploreCredit];
}

Value spell_price(Frame& f)
{
    const Value rate = global[settingsSpellCostRate];
    const int divisor = rate == 0 ? 8 : rate == 2 ? 2 : 4;
    return f[costBlueprints] + floor(global[statsSpellPurchases] / divisor) - f[costBlueprintsCredit];
}

// A card that may not go to the Sell button.
bool unsellable(const Value& card)
{
    const Value k = card[key], kind = card[type];
    if (card[value] <= 0 && kind != "Blueprint") return true;
    if (kind == "Blueprint" && !truthy(global[tutorialFirstSpellbook])) return true;
    if ((k == "cStorageChest" || k == "cMagnetChest") && card[storageChestContainsCount] > 0) return true;
    if (k == "cNexusChest") return true;
    if (array_contains(global[specialChestCards], k).truthy()) return true;
    const Value game = object::oGame;
    if (ds_list_find_index(game[wonders_base_list], k) != -1 || ds_list_find_index(game[wonders_mid_list], k) != -1)
        return true;
    return array_contains(global[uniqueSpellCards], k).truthy();
}

// Every card of the dragged stack, in instance order, visited with the button still self.
template <class Visit>
void each_grabbed(Visit visit)
{
    std::vector<Value> cards;
    With(k_card, [&] {
        const Value card = Frame::Current()->self();
        if (truthy(card[stackGrabbed])) cards.push_back(card);
    });
    for (const Value& card : cards) visit(card);
}

// 3. What the dragged stack is made of, once when the drag starts.
void scan_drag(Frame& f)
{
    if (global[mouseState] != "grabbing") {
        f[grabbedChecked] = false;
        return;
    }
    if (truthy(f[grabbedChecked])) return;
    f[grabbedChecked] = true;
    f[valueCards] = true;
    f[stardropCards] = 0;
    f[potionCards] = 0;
    each_grabbed([&](const Value& card) {
        if (unsellable(card)) f[valueCards] = false;
        if (card[key] == "cStardrop") f[stardropCards] += 1;
        else f[stardropCards] = -9999;
        if (card[key] == "cPotion") f[potionCards] += 1;
        else f[potionCards] = -9999;
    });
}

// 4. A fall of the explore level while a card is held pays the credit back beside it; a rise
// celebrates around the button; either way the price pulses.
void watch_explore_level(Frame& f)
{
    const Value level = global[exploreLevel];
    if (level == f[previousExploreLevel]) return;
    if (level < f[previousExploreLevel] && instance_exists(grabbed()).truthy()) {
        const int credit = Value(f[costExploreCredit]).to_int();
        for (int i = 0; i < credit; ++i) create_card("cStardrop", grabbed()[x] + 50, grabbed()[y] - 300, false);
        f[costExploreCredit] = 0;
    }
    f[costScale] = f[costScaleMax];
    if (level > f[previousExploreLevel]) {
        const Value wf = sprite_get_width(spr::sButtonSell), hb = sprite_get_height(spr::sHUDPanel);
        for (int i = 0; i < 15; ++i) {
            const Value sx = random_range(f[x] - wf / 2, f[x] + wf / 2);
            const Value sy = random_range(f[y] - hb * 0.8, f[y] + hb * 0.7);
            game::RisingSpark(sx, sy);
        }
    }
    f[previousExploreLevel] = level;
}

// 6. Purchases wait out the last steps of a running day, a pause, the night and a hidden bar.
bool gate_open(Frame& f)
{
    if (!(global[dayTimerMax] - global[dayTimer] > k_last_steps || global[daySpeed] == 0)) return false;
    if (truthy(global[playerPaused])) return false;
    if (instance_exists(object::oEndOfDay).truthy() && instance_find(object::oEndOfDay, 0)[step] != "end") return false;
    return truthy(f[visible]);
}

// 8. Sell: stardrops for the stack's value, first into stardrop chests near the pointer.
void sell(Frame& f)
{
    Value total = 0;
    each_grabbed([&](const Value& card) {
        if (card[value] > 0) total += card[value];
    });
    Value stored = 0;
    const Value camera = object::oCamera;
    const Value px = camera[mouse_vector_x], py = camera[mouse_vector_y];
    With(k_card, [&] {
        Frame& c = *Frame::Current();
        if (!(stored < total)) return;
        if (!(c[key] == "cStorageChest" || c[key] == "cMagnetChest") || c[storageChestContains] != "cStardrop") return;
        if (!(c[storageChestContainsCount] < c[storageChestContainsCountMax])) return;
        if (!(point_distance(c[x], c[y], px, py) < k_chest_reach)) return;
        bool took = false;
        while (stored < total && c[storageChestContainsCount] < c[storageChestContainsCountMax]) {
            c[storageChestContainsCount] += 1;
            stored += 1;
            took = true;
        }
        if (!took) return;
        sparkle_effect(8, 0.8);
        audio_sound_pitch(sound_limiter(knl_asset::sound::sndChest), random_range(0.9, 1.1));
    });
    const int loose = (total - stored).to_int();
    for (int i = 0; i < loose; ++i) create_card("cStardrop", grabbed()[x] + 50, grabbed()[y] - 300, false);
    With(k_card, [&] {
        if (truthy(Frame::Current()->self()[stackGrabbed])) instance_destroy();
    });
    global[grabbedCardID] = -4;
}

// Every card on the board, in instance order (as instances: compare them by their id).
std::vector<Value> all_cards()
{
    std::vector<Value> cards;
    With(k_card, [&] { cards.push_back(Frame::Current()->self()); });
    return cards;
}

// Takes `count` cards off the top of the dragged stack, the rest staying in the player's hand.
// Each pass over the cards takes the current top card; a pass that finds none ends the taking.
void take_from_top(int count)
{
    int taken = 0;
    while (taken < count) {
        bool took = false;
        const std::vector<Value> cards = all_cards();
        for (const Value& card : cards) {
            if (taken >= count) break;
            if (!instance_exists(card).truthy()) continue;
            if (!truthy(card[stackGrabbed]) || card[cardTop] != card[id]) continue;
            const Value me = card[id];
            if (card[cardBelow] == me) {
                global[grabbedCardID] = -4;
            } else {
                const Value below = card[cardBelow];
                for (const Value& other : cards)
                    if (instance_exists(other).truthy() && other[id] != me && other[cardTop] == me) other[cardTop] = below;
            }
            ++taken;
            took = true;
            With(card, [] { instance_destroy(); });
        }
        if (!took) break;
    }
}

// 8. Explore and Spells: buy when the stack pays the price, else keep it as credit.
void buy(Frame& f)
{
    int take = 0;
    if (f[text] == "Spells") {
        const Value price = spell_price(f);
        if (f[potionCards] >= price) {
            const Value choice = instance_create_layer(f[x], f[y], k_layer, object::oSpellChoice);
            choice[origin] = f[id];
            choice[purchaseCost] = price + f[costBlueprintsCredit];
            f[soldPotionX] = grabbed()[x] + 10;
            f[soldPotionY] = grabbed()[y] - 320;
            f[costBlueprintsCredit] = 0;
            take = price.to_int();
        } else {
            take = Value(f[potionCards]).to_int();
            f[costBlueprintsCredit] += f[potionCards];
            f[costScale] = f[costScaleMax];
        }
    } else {
        const Value price = explore_price(f);
        if (f[stardropCards] >= price) {
            const Value level = global[exploreLevel];
            const char* card = level == 1 ? "cExplore1" : level == 2 ? "cExplore2" : level == 3 ? "cExplore3" : "cExplore";
            create_card(card, grabbed()[x] + 10, grabbed()[y] - 320, true);
            f[costExploreCredit] = 0;
            take = price.to_int();
        } else {
            take = Value(f[stardropCards]).to_int();
            f[costExploreCredit] += f[stardropCards];
            f[costScale] = f[costScaleMax];
        }
    }
    take_from_top(take);
    if (instance_exists(grabbed()).truthy()) grabbed()[purchaseMade] = true;
}

// 7 and 8. A button that takes the dragged stack rises toward the pointer and buys or sells on
// release.
void drop_target(Frame& f)
{
    const Value t = f[text];
    bool accepts = false;
    if (global[mouseState] == "grabbing") {
        if (t == "Sell") accepts = truthy(f[valueCards]);
        else if (t == "Explore") accepts = f[stardropCards] > 0;
        else if (t == "Spells") accepts = f[potionCards] > 0;
    }
    if (!accepts) {
        f[y] = approach(f[y], f[yDefault], f[liftRate] * 2);
        f[highlight] = false;
        return;
    }
    f[y] = approach(f[y], f[liftAmount], f[liftRate]);
    f[highlight] = true;
    if (!mouse_over(f)) {
        if (f[y] > f[liftMax]) f[y] = f[liftAmount];
        return;
    }
    f[y] = f[liftMax];
    if (input_check(game::verb::INTERACT).truthy()) return;
    if (t == "Sell") sell(f);
    else buy(f);
    f[y] = f[yDefault];
    With(object::oMouse, [&] {
        Frame& m = *Frame::Current();
        if (truthy(global[optionsAutoPause]) && global[daySpeed] == 0) global[daySpeed] = m[rememberedDaySpeed];
    });
}

// 10. The blueprint card(s) of a chosen spell, placed where the potions were paid.
void deliver_blueprint(Frame& f)
{
    const Value spell = f[createSpell];
    if (spell == -1) return;
    const Value bx = f[soldPotionX], by = f[soldPotionY];
    create_card(spell, bx, by, true);
    if (spell == "cMagnetBlueprint") {
        create_card("cMagnetLandBlueprint", bx, by, true);
        create_card("cMagnetFireballBlueprint", bx, by, true);
        if (global[currentWitch] == "chef") create_card("cMagnetIngredientBlueprint", bx, by, true);
        global[tutorialTextStep] = "magnets";
        text_box_tutorial();
    }
    if (spell == "cTrainingCampPhoenixBlueprint") create_card("cFlameOfWarBlueprint", bx, by, true);
    f[createSpell] = -1;
}

} // namespace

KNL_EVENT(oButtons, PreCreate, 0)
{
    event_inherited();
    f[text] = "Sell";
}

KNL_EVENT(oButtons, Create, 0)
{
    const Value w = sprite_get_width(spr::sButtonSell);
    f[sprite] = spr::sButtonSell;
    f[highlight] = false;
    f[yDefault] = display_get_gui_height() - 40;
    f[y] = f[yDefault];
    f[textY] = 18;
    f[xSpacing] = 6;
    f[xSell] = w * 0.58;
    f[xExplore] = f[xSell] + w + f[xSpacing];
    f[xBlueprints] = f[xExplore] + w + f[xSpacing];
    f[costExplore] = 3;
    f[costBlueprints] = 1;
    f[costExploreCredit] = 0;
    f[costBlueprintsCredit] = 0;
    f[costScale] = 1;
    f[costScaleMax] = 2.5;
    f[costScaleRate] = 0.25;
    f[costScaleWait] = 60;
    f[liftAmount] = f[yDefault];
    f[liftRate] = 2;
    f[liftMax] = f[yDefault] - 30;
    f[createSpell] = -1;
    f[soldPotionX] = -1;
    f[soldPotionY] = -1;
    f[previousExploreLevel] = global[exploreLevel];
    f[grabbedChecked] = false;
    f[valueCards] = true;
    f[stardropCards] = 0;
    f[potionCards] = 0;
}

KNL_EVENT(oButtons, Step, 1)
{
    // 1. A hovered button hands itself to the tooltip while nothing is dragged.
    if (global[mouseState] != "grabbing" && mouse_over(f) && truthy(f[visible]) &&
        !instance_exists(object::oSpellChoice).truthy())
        Value(object::oMouse)[hoverStackTopID] = f[id];

    // 2. Place, name, description and face of the button.
    const Value t = f[text];
    if (t == "Sell") {
        f[x] = f[xSell];
        f[name] = "Sell";
        // The key's name is the player's binding; the tooltip shows it as text, never as markup.
        const Value label = input_binding_get_name(input_binding_get(game::verb::SELL, Value(), Value(), Value()));
        f[desc] = Value("Bring cards here to sell them. Use \"") + game::MarkupLiteral(string(label)) +
                  "\" on cards to auto-sell them.";
    } else if (t == "Explore") {
        f[x] = f[xExplore];
        f[name] = "Explore";
        f[desc] = "Bring Stardrop Coin cards here to purchase an Explore card. Shift+Click to auto-purchase with "
                  "existing Stardrop Coins.";
        f[sprite] = spr::sButtonExplore;
    } else if (t == "Spells") {
        f[x] = f[xBlueprints];
        f[name] = "Spells";
        f[desc] = "Bring Potion cards here to purchase a new spell. Shift+Click to auto-purchase with existing "
                  "Potions.";
        f[sprite] = spr::sButtonSpells;
    }

    scan_drag(f);
    if (t == "Explore") watch_explore_level(f);

    if (gate_open(f)) {
        drop_target(f);
        // 9. Shift+click buys with what lies on the board and in chests.
        if (mouse_over(f) && keyboard_check(vk_shift).truthy() &&
            input_check_pressed(game::verb::INTERACT).truthy() && f[text] != "Sell") {
            if (f[text] == "Explore") auto_purchase("cStardrop", explore_price(f));
            else auto_purchase("cPotion", spell_price(f));
        }
    }
    deliver_blueprint(f);

    // 11. The bar shows once the first explore card is bought, and never over the defeat screen.
    f[visible] = !truthy(global[devHideHUD]) && truthy(global[tutorialFirstExplore]) &&
                 !instance_exists(object::oGameOver).truthy();
    // A hidden button takes no pointer, so the board under a hidden bar stays the player's.
    f[mask_index] = truthy(f[visible]) ? Value(spr::sButtonSell) : Value(-1);
}
