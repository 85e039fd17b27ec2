// oCard, Step: the tutorial triggers. The first card of a kind on the board, or the first card
// step on a given day, names a tutorial step and opens its box at the card; each tutorial shows
// once per save, guarded by its own flag. The first village also hands out the alchemist's
// blueprint, once, even in a save whose tutorial flag was set without it.
#include <cstring>

#include "engine/script/knl/knl.h"
#include "game/objects/oCard/card_cells.h"
#include "game/objects/oCard/card_step.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var x{"x"}, y{"y"}, key{"key"}, type{"type"};
Var onScreen{"onScreen"}, enemiesCount{"enemiesCount"};
// Globals.
Var tutorialTextStep{"tutorialTextStep"}, alchemistSpellGiven{"alchemistSpellGiven"};
Var currentDay{"currentDay"}, devBuild{"devBuild"};
Var tutorialFirstVillage{"tutorialFirstVillage"}, tutorialFirstEnemy{"tutorialFirstEnemy"};
Var tutorialFirstSpell{"tutorialFirstSpell"}, tutorialFirstQuest{"tutorialFirstQuest"};
Var tutorialFirstMoondrop{"tutorialFirstMoondrop"}, tutorialFirstCity{"tutorialFirstCity"};
Var tutorialSecondCity{"tutorialSecondCity"}, tutorialCardLock{"tutorialCardLock"};
Var tutorialAutobuy{"tutorialAutobuy"}, tutorialWitchPortrait{"tutorialWitchPortrait"};
Var tutorialVillageCollapse{"tutorialVillageCollapse"}, tutorialToggle{"tutorialToggle"};
Var tutorialNewMoon{"tutorialNewMoon"}, tutorialEnemyHUDCycle{"tutorialEnemyHUDCycle"};
Var tutorialFirstWaypoint{"tutorialFirstWaypoint"}, tutorialFirstCorpse{"tutorialFirstCorpse"};

Fn text_box_tutorial{"text_box_tutorial"};
Fn create_card{"create_card"};

namespace object = knl_asset::object;

// The heads-up display counts this many enemies before the enemy-cycle tutorial is worth it,
// from the day after this one.
constexpr int k_enemy_cycle_count = 2;
constexpr int k_enemy_cycle_day = 19;

[[gnu::always_inline]] inline bool flag(const Var& v) { return card_step::global_flag(v); }

// Names the step, opens its box at the card, and marks the tutorial shown.
void open(const char* step, const Var& shown)
{
    global[tutorialTextStep] = step;
    text_box_tutorial();
    global[shown] = true;
}

// A tutorial by the card's key or type.
struct CardRow {
    const Var* shown;
    const char* key;   // or null
    const char* type;  // or null
    const char* step;
};
const CardRow k_enemy_row = {&tutorialFirstEnemy, nullptr, "Enemy", "enemies"};
const CardRow k_card_rows[] = {
    {&tutorialFirstQuest, nullptr, "Quest", "quests"},
    {&tutorialFirstMoondrop, "cMoondrop", nullptr, "moondrop"},
    {&tutorialFirstCity, "cFaerieCity0", nullptr, "first city"},
    {&tutorialSecondCity, "cFaerieCity1", nullptr, "second city"},
};
// The day tutorials, waiting while the end of day runs.
struct DayRow {
    const Var* shown;
    int day;
    const char* step;
};
const DayRow k_day_rows[] = {
    {&tutorialCardLock, 9, "card lock"},       {&tutorialAutobuy, 10, "autobuy"},
    {&tutorialWitchPortrait, 11, "witch portrait"}, {&tutorialVillageCollapse, 18, "collapse"},
    {&tutorialToggle, 8, "toggle"},            {&tutorialNewMoon, 12, "new moon"},
};
const CardRow k_late_rows[] = {
    {&tutorialFirstWaypoint, "cFirstWaypoint", nullptr, "waypoint"},
    {&tutorialFirstCorpse, "cCorpse", nullptr, "corpse"},
};

// The card's key and type as the rows compare them. Between two rows nothing runs but the code
// of a box opened, a card made or the spell book's button: the two cells are found once and
// found again only after such code ran, and each row compares the text where it lies. A key or
// type that is no plain text is read and compared the general way at each row, as before.
class CardWords {
public:
    explicit CardWords(Frame& f) : m_f(f) { find(); }
    // After code that may have changed the card's variables.
    void find()
    {
        m_key = text_cell(key);
        m_type = text_cell(type);
    }
    bool key_is(const char* text) const { return is(m_key, key, text); }
    bool type_is(const char* text) const { return is(m_type, type, text); }

private:
    const RValue* text_cell(const Var& var) const
    {
        const RValue* cell = card_step::own_cell(m_f, var);
        return cell != nullptr && cell->Is(RValueKind::String) ? cell : nullptr;
    }
    bool is(const RValue* cell, const Var& var, const char* text) const
    {
        if (cell == nullptr) return card_step::text_is(m_f, var, text);
        return std::strcmp(cell->str != nullptr ? cell->str->m_text : "", text) == 0;
    }

    Frame& m_f;
    const RValue* m_key = nullptr;
    const RValue* m_type = nullptr;
};

// The card is compared before the row's flag is read: the flags are globals declared with the
// game's data, and most cards match no row.
void card_row(CardWords& words, const CardRow& row)
{
    const bool card = row.key != nullptr ? words.key_is(row.key) : words.type_is(row.type);
    if (card && !flag(*row.shown)) {
        open(row.step, *row.shown);
        words.find();
    }
}

// The enemies the heads-up display counts (none without a display).
Value hud_enemies()
{
    if (!card_step::object_exists(object::oHUD)) return 0;
    return Value(object::oHUD)[enemiesCount];
}

} // namespace

namespace card_step {

// Stage 44 (its guard: no room transition runs).
void tutorial_triggers(Frame& f, Run&)
{
    CardWords words(f);
    if (words.type_is("Village") && (!flag(tutorialFirstVillage) || !flag(alchemistSpellGiven))) {
        if (!flag(tutorialFirstVillage)) {
            global[tutorialTextStep] = "spells";
            text_box_tutorial();
        }
        global[tutorialFirstVillage] = true;
        // The blueprint is given once: a save that already gave it but lost its tutorial flag
        // shows the tutorial without a second blueprint.
        if (!flag(alchemistSpellGiven)) {
            create_card("cAlchemistBlueprint", f[x], f[y], true, Value(), Value(), Value(), Value());
            global[alchemistSpellGiven] = true;
        }
        words.find();
    }
    card_row(words, k_enemy_row);
    if (!flag(tutorialFirstSpell) && words.type_is("Blueprint")) {
        global[tutorialFirstSpell] = true;
        With(Value(object::oSpellbookButton), [&] { f[onScreen] = true; });
        words.find();
    }
    if (flag(devBuild)) global[tutorialFirstSpell] = true;
    for (const CardRow& row : k_card_rows) card_row(words, row);

    const bool night = card_step::object_exists(object::oEndOfDay);
    if (!night) {
        // The day is read when a row first asks for it, and again after a box was opened (which
        // runs the text box's code); between rows nothing else runs.
        Value day;
        bool day_known = false;
        const auto today = [&]() -> const Value& {
            if (!day_known) day = card_step::global_value(currentDay), day_known = true;
            return day;
        };
        for (const DayRow& row : k_day_rows)
            if (!flag(*row.shown) && today() == row.day) {
                open(row.step, *row.shown);
                day_known = false;
                words.find();
            }
        if (!flag(tutorialEnemyHUDCycle) && today() > k_enemy_cycle_day && hud_enemies() > k_enemy_cycle_count) {
            open("enemy cycle", tutorialEnemyHUDCycle);
            words.find();
        }
    }
    for (const CardRow& row : k_late_rows) card_row(words, row);
}

} // namespace card_step
