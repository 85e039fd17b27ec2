// oCard, Step: the tutorial triggers. The first card of a kind on the board, or the first card
// step on a given day, names a tutorial step and opens its box at the card; each tutorial shows
// once per save, guarded by its own flag. The first village also hands out the alchemist's
// blueprint, once, even in a save whose tutorial flag was set without it.
#include <cstddef>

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

// The names the rows look for. The key rows' names are all different, and so are the type rows',
// so a card's key equals at most one key name and its type at most one type name: the card is
// told which once (see CardWords), and each row then asks only whether that one is its own.
constexpr const char* k_moondrop = "cMoondrop";
constexpr const char* k_first_city = "cFaerieCity0";
constexpr const char* k_second_city = "cFaerieCity1";
constexpr const char* k_waypoint = "cFirstWaypoint";
constexpr const char* k_corpse = "cCorpse";
constexpr const char* const k_row_keys[] = {k_moondrop, k_first_city, k_second_city, k_waypoint, k_corpse};
constexpr const char* k_village = "Village";
constexpr const char* k_enemy = "Enemy";
constexpr const char* k_blueprint = "Blueprint";
constexpr const char* k_quest = "Quest";
constexpr const char* const k_row_types[] = {k_village, k_enemy, k_blueprint, k_quest};

// A tutorial by the card's key or type (key and type are names from the lists above).
struct CardRow {
    const Var* shown;
    const char* key;   // or null
    const char* type;  // or null
    const char* step;
};
const CardRow k_enemy_row = {&tutorialFirstEnemy, nullptr, k_enemy, "enemies"};
const CardRow k_card_rows[] = {
    {&tutorialFirstQuest, nullptr, k_quest, "quests"},
    {&tutorialFirstMoondrop, k_moondrop, nullptr, "moondrop"},
    {&tutorialFirstCity, k_first_city, nullptr, "first city"},
    {&tutorialSecondCity, k_second_city, nullptr, "second city"},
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
    {&tutorialFirstWaypoint, k_waypoint, nullptr, "waypoint"},
    {&tutorialFirstCorpse, k_corpse, nullptr, "corpse"},
};

// strcmp(a, b) == 0, walked here: the names are short and most part at their first or second
// letter.
[[gnu::always_inline]] inline bool same_text(const char* a, const char* b)
{
    while (*a != 0 && *a == *b) ++a, ++b;
    return *a == *b;
}

// The one name of the list the text equals, or null. Every name has two letters or more; a name
// is walked only when its first two letters are the text's (the keys all begin alike).
template <std::size_t N>
[[gnu::always_inline]] inline const char* name_of(const char* text, const char* const (&names)[N])
{
    const char first = text[0];
    const char second = first != 0 ? text[1] : 0;
    for (const char* name : names)
        if (name[0] == first && name[1] == second && same_text(text, name)) return name;
    return nullptr;
}

// The card's key and type as the rows compare them. Between two rows nothing runs but the code
// of a box opened, a card made or the spell book's button: the two cells are found, and the one
// key name and one type name (if any) the card's texts equal are told, once, and again only
// after such code ran (it may have changed the card's key or type, or what its cells hold); a
// row's test is then whether its name is the one told, which is what a comparison of the text
// with the row's name answers, the names of each list being all different. A key or type that is
// no plain text is read and compared the general way at each row, as before.
class CardWords {
public:
    explicit CardWords(Frame& f) : m_f(f) { find(); }
    // After code that may have changed the card's variables.
    void find()
    {
        m_key = text_cell(key);
        m_type = text_cell(type);
        m_key_name = m_key != nullptr ? name_of(text_of(m_key), k_row_keys) : nullptr;
        m_type_name = m_type != nullptr ? name_of(text_of(m_type), k_row_types) : nullptr;
    }
    // name: one of k_row_keys.
    bool key_is(const char* name) const
    {
        return m_key != nullptr ? m_key_name == name : card_step::text_is(m_f, key, name);
    }
    // name: one of k_row_types.
    bool type_is(const char* name) const
    {
        return m_type != nullptr ? m_type_name == name : card_step::text_is(m_f, type, name);
    }

private:
    const RValue* text_cell(const Var& var) const
    {
        const RValue* cell = card_step::own_cell(m_f, var);
        return cell != nullptr && cell->Is(RValueKind::String) ? cell : nullptr;
    }
    static const char* text_of(const RValue* cell)
    {
        return cell->str != nullptr && cell->str->m_text != nullptr ? cell->str->m_text : "";
    }

    Frame& m_f;
    const RValue* m_key = nullptr;
    const RValue* m_type = nullptr;
    const char* m_key_name = nullptr;
    const char* m_type_name = nullptr;
};

// The card is compared before the row's flag is read: the flags are globals declared with the
// game's data, and most cards match no row.
[[gnu::always_inline]] inline void card_row(CardWords& words, const CardRow& row)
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
    if (words.type_is(k_village) && (!flag(tutorialFirstVillage) || !flag(alchemistSpellGiven))) {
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
    if (!flag(tutorialFirstSpell) && words.type_is(k_blueprint)) {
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
