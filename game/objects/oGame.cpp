// oGame: the game manager. Its create event prepares everything the rest of the game takes for
// granted (the random generator, the pointer, the music's audio group, the player's options, the
// game-wide globals, the text and card tables, the card lists, the run state, the global
// progress, the compendium and the recipe lists) and sends the start-up room on to the title.
// The event runs again whenever a screen or the loader makes a new manager, so its clean-up
// event frees the data structures the manager owns and the create event frees the old
// known-card lists before it makes new ones.
#include <cmath>
#include <iterator>

#include "engine/script/knl/knl.h"
#include "game/scripts/data/recipe_lists.h"
#include "knl_assets.h"

using namespace knl;

namespace {

// The manager's own variables.
Var resumeSound{"resumeSound"}, musicSet{"musicSet"}, chaosReset{"chaosReset"};
Var game_strings{"game_strings"}, card_stats{"card_stats"};
Var id{"id"}, room{"room"};

// The player's options.
Var optionsLanguage{"optionsLanguage"}, optionsFullscreen{"optionsFullscreen"}, optionsRatio{"optionsRatio"};
Var optionsMusic{"optionsMusic"}, optionsSound{"optionsSound"}, optionsScreenshake{"optionsScreenshake"};
Var optionsMuteMinimized{"optionsMuteMinimized"}, optionsPauseMinimized{"optionsPauseMinimized"};
Var optionsAutoPause{"optionsAutoPause"}, optionsDayTimerSeconds{"optionsDayTimerSeconds"};
Var optionsTutorials{"optionsTutorials"}, optionsFastEnd{"optionsFastEnd"};
Var optionsInteractPan{"optionsInteractPan"}, optionsMusicMaxAdjust{"optionsMusicMaxAdjust"};
Var currentLanguage{"currentLanguage"};

// Developer switches, version and saving.
Var devBuild{"devBuild"}, devHideHUD{"devHideHUD"}, devHideTooltips{"devHideTooltips"};
Var devPauseDayTimer{"devPauseDayTimer"}, devAddAllSpellbook{"devAddAllSpellbook"};
Var versionNumber{"versionNumber"}, autosaveCooldownReset{"autosaveCooldownReset"};
Var autosaveCooldown{"autosaveCooldown"}, currentSave{"currentSave"}, tutorialPauseTimer{"tutorialPauseTimer"};

// Witch and mode.
Var currentWitch{"currentWitch"}, peacefulMode{"peacefulMode"}, newSaveOpening{"newSaveOpening"};

// The advanced run settings and their Default twins.
Var settingsDayLength{"settingsDayLength"}, settingsMoondropRate{"settingsMoondropRate"};
Var settingsSpellCostRate{"settingsSpellCostRate"}, settingsEnemyFrequency{"settingsEnemyFrequency"};
Var settingsFaerieCityFrequency{"settingsFaerieCityFrequency"}, settingsStartingSize{"settingsStartingSize"};
Var settingsDayLengthDefault{"settingsDayLengthDefault"}, settingsMoondropRateDefault{"settingsMoondropRateDefault"};
Var settingsSpellCostRateDefault{"settingsSpellCostRateDefault"};
Var settingsEnemyFrequencyDefault{"settingsEnemyFrequencyDefault"};
Var settingsFaerieCityFrequencyDefault{"settingsFaerieCityFrequencyDefault"};
Var settingsStartingSizeDefault{"settingsStartingSizeDefault"};

// The tutorial flags, one per tutorial box.
Var tutorialFirstBooster{"tutorialFirstBooster"}, tutorialFirstExplore{"tutorialFirstExplore"};
Var tutorialFirstVillage{"tutorialFirstVillage"}, tutorialFirstEnemy{"tutorialFirstEnemy"};
Var tutorialFirstSpell{"tutorialFirstSpell"}, tutorialFirstSpellbook{"tutorialFirstSpellbook"};
Var tutorialFirstSpellPurchase{"tutorialFirstSpellPurchase"}, tutorialFirstQuest{"tutorialFirstQuest"};
Var tutorialFirstFamiliarCap{"tutorialFirstFamiliarCap"}, tutorialFirstMoondrop{"tutorialFirstMoondrop"};
Var tutorialFirstCity{"tutorialFirstCity"}, tutorialSecondCity{"tutorialSecondCity"};
Var tutorialCardLock{"tutorialCardLock"}, tutorialAutobuy{"tutorialAutobuy"};
Var tutorialWitchPortrait{"tutorialWitchPortrait"}, tutorialVillageCollapse{"tutorialVillageCollapse"};
Var tutorialToggle{"tutorialToggle"}, tutorialChaosFamiliar{"tutorialChaosFamiliar"};
Var tutorialNewMoon{"tutorialNewMoon"}, tutorialEnemyHUDCycle{"tutorialEnemyHUDCycle"};
Var tutorialFirstWaypoint{"tutorialFirstWaypoint"}, tutorialFirstCorpse{"tutorialFirstCorpse"};
Var tutorialPhoenixCast{"tutorialPhoenixCast"};

// The achievement flags.
Var achHeal{"achHeal"}, achFireball{"achFireball"}, achFreeze{"achFreeze"}, achQuest{"achQuest"};
Var achSilverQuest{"achSilverQuest"}, achGoldenQuest{"achGoldenQuest"}, achWonder{"achWonder"};
Var achWaypoint1{"achWaypoint1"}, achWaypoint2{"achWaypoint2"}, achWaypoint3{"achWaypoint3"};
Var achWaypointAncient{"achWaypointAncient"}, achHerald{"achHerald"}, achKing{"achKing"};
Var achDestroyFaerie{"achDestroyFaerie"}, achBefriendFaerie{"achBefriendFaerie"}, achShield{"achShield"};
Var achSword{"achSword"}, achRevive{"achRevive"}, achNexus{"achNexus"}, achRite{"achRite"}, achMeal{"achMeal"};
Var achGateway{"achGateway"}, achLetterSell{"achLetterSell"}, achAdvancedSettings{"achAdvancedSettings"};
Var achPhoenix{"achPhoenix"}, achAlchemists{"achAlchemists"};

// The data tables.
Var strings{"strings"}, cardStats{"cardStats"}, known_cards{"known_cards"}, known_cards_seen{"known_cards_seen"};

Fn randomize{"randomize"};
Fn window_set_cursor{"window_set_cursor"};
Fn audio_group_is_loaded{"audio_group_is_loaded"};
Fn audio_group_load{"audio_group_load"};
Fn audio_group_set_gain{"audio_group_set_gain"};
Fn room_goto{"room_goto"};
Fn os_get_language{"os_get_language"};
Fn string_lower{"string_lower"};
Fn ini_open{"ini_open"};
Fn ini_read_real{"ini_read_real"};
Fn ini_close{"ini_close"};
Fn load_csv{"load_csv"};
Fn ds_grid_height{"ds_grid_height"};
Fn ds_grid_get{"ds_grid_get"};
Fn ds_grid_destroy{"ds_grid_destroy"};
Fn ds_list_create{"ds_list_create"};
Fn ds_list_destroy{"ds_list_destroy"};
Fn ds_exists{"ds_exists"};
Fn asset_get_index{"asset_get_index"};
Fn hex_to_color{"hex_to_color"};
Fn real{"real"};
Fn array_push{"array_push"};
Fn array_length{"array_length"};
Fn is_handle{"is_handle"};
Fn variable_global_exists{"variable_global_exists"};
Fn variable_instance_get_names{"variable_instance_get_names"};
Fn variable_instance_get{"variable_instance_get"};
Fn show_debug_message{"show_debug_message"};
Fn string_record{"string_record"};
Fn card_record{"card_record"};
Fn card_lists{"card_lists"};
Fn game_init{"game_init"};
Fn load_global{"load_global"};
Fn compendium_lists{"compendium_lists"};

// The pointer code that shows no pointer over the game window (cr_none).
constexpr int k_cursor_none = -1;
// Audio group 0 holds the sound effects, audio group 1 the music.
constexpr int k_effects_group = 0;
constexpr int k_music_group = 1;

// ---- the options file ----

// The 13 keys of the "options" section, in the order they are read, with their globals and
// defaults; the language's default is the operating system's and is given when read.
struct OptionKey {
    const char* key;
    const Var* global;
    double fallback;
};
const OptionKey k_option_keys[] = {
    {"language", &optionsLanguage, 0},
    {"fullscreen", &optionsFullscreen, 1},
    {"ratio", &optionsRatio, 0},
    {"music", &optionsMusic, 9},
    {"sound", &optionsSound, 9},
    {"screenshake", &optionsScreenshake, 1},
    {"mute", &optionsMuteMinimized, 1},
    {"pause minimized", &optionsPauseMinimized, 1},
    {"autopause", &optionsAutoPause, 0},
    {"day timer", &optionsDayTimerSeconds, 0},
    {"tutorials", &optionsTutorials, 1},
    {"fast end", &optionsFastEnd, 0},
    {"interact pan", &optionsInteractPan, 1},
};

// The text languages by their option number.
const char* const k_language_names[] = {"english", "german", "french", "polish"};

// The options: the language the operating system suggests, the 13 keys of "options.ini" (each
// missing one taking its default), the sound effects' gain and the music's volume ceiling.
// Nothing is written, so closing leaves the file as it was and creates none.
void read_options()
{
    Value language = 0;
    const Value system = string_lower(os_get_language());
    if (system == "de") language = 1;
    if (system == "fr") language = 2;
    if (system == "pl") language = 3;

    ini_open("options.ini");
    for (const OptionKey& o : k_option_keys)
        global[*o.global] = ini_read_real("options", o.key, o.global == &optionsLanguage ? language : Value(o.fallback));
    ini_close();

    // A stored language that is none of the four would leave the game without a text language,
    // and every text look-up would fail: it reads as English instead, the file left as it is.
    bool known = false;
    for (int n = 0; n < int(std::size(k_language_names)); ++n) known = known || global[optionsLanguage] == n;
    if (!known) global[optionsLanguage] = 0;

    // Likewise a stored screen ratio other than the four the options offer would fit the view to a
    // square: it reads as the nearest of them, the file left as it is.
    const Value ratio = global[optionsRatio];
    if (!(ratio == 0 || ratio == 1 || ratio == 2 || ratio == 3))
        global[optionsRatio] = ratio < 0 ? Value(0) : ratio > 3 ? Value(3) : Value(std::round(ratio.real()));

    audio_group_set_gain(k_effects_group, global[optionsSound] / Value(10), 0);
    global[optionsMusicMaxAdjust] = 0.9;
}

// The name of the text language the option number stands for.
void set_language_name()
{
    for (int n = 0; n < int(std::size(k_language_names)); ++n)
        if (global[optionsLanguage] == n) global[currentLanguage] = k_language_names[n];
}

// ---- the globals the manager owns ----

void set_false(std::initializer_list<const Var*> flags)
{
    for (const Var* flag : flags) global[*flag] = false;
}

// The start values, group by group in their fixed order.
void set_start_values()
{
    // Developer switches.
    global[devBuild] = false;
    global[devHideHUD] = false;
    global[devHideTooltips] = false;
    global[devPauseDayTimer] = false;
    global[devAddAllSpellbook] = true;

    // Version and saving. The run set-up gives the tutorial pause its value; a developer build
    // starts without it.
    global[versionNumber] = "1.1.02";
    global[autosaveCooldownReset] = 1800;
    global[autosaveCooldown] = global[autosaveCooldownReset];
    global[currentSave] = "savedgame1.save";
    if (global[devBuild] == true) global[tutorialPauseTimer] = false;

    // Witch and mode.
    global[currentWitch] = "celestial";
    global[peacefulMode] = false;
    global[newSaveOpening] = false;

    // The advanced settings at their plain choices, then their Default twins.
    global[settingsDayLength] = 1;
    global[settingsMoondropRate] = 0;
    global[settingsSpellCostRate] = 1;
    global[settingsEnemyFrequency] = 1;
    global[settingsFaerieCityFrequency] = 2;
    global[settingsStartingSize] = 1;
    global[settingsDayLengthDefault] = global[settingsDayLength];
    global[settingsMoondropRateDefault] = global[settingsMoondropRate];
    global[settingsSpellCostRateDefault] = global[settingsSpellCostRate];
    global[settingsEnemyFrequencyDefault] = global[settingsEnemyFrequency];
    global[settingsFaerieCityFrequencyDefault] = global[settingsFaerieCityFrequency];
    global[settingsStartingSizeDefault] = global[settingsStartingSize];

    // Tutorial flags: no box has been shown.
    set_false({&tutorialFirstBooster, &tutorialFirstExplore, &tutorialFirstVillage, &tutorialFirstEnemy,
               &tutorialFirstSpell, &tutorialFirstSpellbook, &tutorialFirstSpellPurchase, &tutorialFirstQuest,
               &tutorialFirstFamiliarCap, &tutorialFirstMoondrop, &tutorialFirstCity, &tutorialSecondCity,
               &tutorialCardLock, &tutorialAutobuy, &tutorialWitchPortrait, &tutorialVillageCollapse,
               &tutorialToggle, &tutorialChaosFamiliar, &tutorialNewMoon, &tutorialEnemyHUDCycle,
               &tutorialFirstWaypoint, &tutorialFirstCorpse, &tutorialPhoenixCast});

    // Achievement flags: none earned.
    set_false({&achHeal,        &achFireball,     &achFreeze,       &achQuest,         &achSilverQuest,
               &achGoldenQuest, &achWonder,       &achWaypoint1,    &achWaypoint2,     &achWaypoint3,
               &achWaypointAncient, &achHerald,   &achKing,         &achDestroyFaerie, &achBefriendFaerie,
               &achShield,      &achSword,        &achRevive,       &achNexus,         &achRite,
               &achMeal,        &achGateway,      &achLetterSell,   &achAdvancedSettings, &achPhoenix,
               &achAlchemists});
}

// ---- the text and card tables ----

// The grid of a table file, kept in the manager's variable. A missing or empty file gives no
// grid; reading its height then stops the start-up with the engine's error, and the line before
// it says which file it was.
Value load_table(Frame& f, const Var& grid_var, const char* file)
{
    f[grid_var] = load_csv(file);
    if (f[grid_var] == -1) show_debug_message(std::string(file) + ": the table is missing or empty");
    return f[grid_var];
}

// A number cell of the card table read with `real`. A cell that does not start with a number
// stops the start-up with the engine's conversion error; a line naming the file, the row and the
// column goes first, so the bad cell can be found.
Value number_cell(const Value& grid, int column, int row)
{
    const Value cell = ds_grid_get(grid, column, row);
    try {
        return real(cell);
    } catch (const Thrown&) {
        show_debug_message(std::string("card_stats.csv: row ") + std::to_string(row) + ", column " +
                           std::to_string(column) + ": \"" + cell.text() + "\" is not a number");
        throw;
    }
}

// `strings`: one string_record per line of the text table after its header, in file order.
void load_text_table(Frame& f)
{
    global[strings] = Array({});
    const Value grid = load_table(f, game_strings, "game_strings.csv");
    const int rows = ds_grid_height(grid).to_int();
    for (int r = 1; r < rows; ++r) {
        auto cell = [&](int column) { return ds_grid_get(grid, column, r); };
        const Value fields[] = {cell(0), cell(1), cell(3), cell(4), cell(5)};
        array_push(global[strings], NewWith(Value(string_record.id()), fields, int(std::size(fields))));
    }
}

// `cardStats`: one card_record per line of the card table after its header, in file order, each
// column converted as the record wants it.
void load_card_table(Frame& f)
{
    global[cardStats] = Array({});
    const Value grid = load_table(f, card_stats, "card_stats.csv");
    const int rows = ds_grid_height(grid).to_int();
    for (int r = 1; r < rows; ++r) {
        auto cell = [&](int column) { return ds_grid_get(grid, column, r); };
        auto number = [&](int column) { return number_cell(grid, column, r); };
        // A braced list is evaluated in order, so the first bad cell is the one reported.
        const Value fields[] = {cell(0),   cell(1),   cell(2),   cell(3),   asset_get_index(cell(4)),
                                hex_to_color(cell(5)), number(6), number(7), number(8), cell(9),
                                number(10), cell(11), cell(14),  cell(15),  cell(16),  cell(17),
                                cell(18),  cell(19),  cell(20),  cell(21),  cell(22)};
        array_push(global[cardStats], NewWith(Value(card_record.id()), fields, int(std::size(fields))));
    }
}

// ---- the known-card lists ----

// A global list made afresh: the list an earlier manager made is destroyed first.
void renew_global_list(const Var& list)
{
    if (variable_global_exists(list.name()).truthy() && is_handle(global[list]).truthy() &&
        ds_exists(global[list], ds_type_list).truthy())
        ds_list_destroy(global[list]);
    global[list] = ds_list_create();
}

} // namespace

KNL_EVENT(oGame, Create, 0)
{
    // 1. Every run of the program plays differently.
    randomize();
    // 2. The game draws its own pointer.
    window_set_cursor(k_cursor_none);
    // 3. The music loads in the background; the manager's load event sets its volume.
    if (!audio_group_is_loaded(k_music_group)) audio_group_load(k_music_group);
    // 4. The player's options.
    read_options();
    // 5.
    f[resumeSound] = false;
    f[musicSet] = false;
    // 6. From the start-up room on to the title, after this frame; elsewhere nothing changes.
    if (f[room] == knl_asset::room::Init) room_goto(knl_asset::room::Title);
    // 7. The globals the manager owns.
    set_start_values();
    // 8. Adapting the prerequisites to the chaos or phoenix witch is still to do.
    f[chaosReset] = true;
    // 9.
    set_language_name();
    // 10. The text table, then the card table.
    load_text_table(f);
    load_card_table(f);
    // 11. The card key lists read the card table.
    card_lists();
    // 12. The run state.
    game_init();
    // 13. The known-card lists, empty until the global progress fills them.
    renew_global_list(known_cards);
    renew_global_list(known_cards_seen);
    // 14.
    load_global();
    // 15. Sorted by the names of the language just set.
    compendium_lists();
    // 16. The recipe list, then the prerequisites.
    game_data::build_recipe_lists();
}

// The manager's data structures go with it: the two table grids, the card lists and the run's
// lists, every list or grid a variable of the manager holds. A new manager makes its own, so
// without this each one made after the first would leave the last one's behind.
KNL_EVENT(oGame, CleanUp, 0)
{
    const Value names = variable_instance_get_names(f[id]);
    const int n = array_length(names).to_int();
    for (int i = 0; i < n; ++i) {
        const Value held = variable_instance_get(f[id], names.at(i));
        if (!is_handle(held).truthy()) continue;
        if (ds_exists(held, ds_type_list).truthy()) ds_list_destroy(held);
        else if (ds_exists(held, ds_type_grid).truthy()) ds_grid_destroy(held);
    }
}
