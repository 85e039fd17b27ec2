// What a player reads on the board's screens and cards, in the game as it ships: kilnary's own data
// file started through the real start-up, played with the pointer and keys from the title or from a
// save area an earlier stretch of the run to victory left. The compendium's texts against its
// panel and the hovered card's pane whole on screen; the herald's night text against its backdrop;
// the witch card's badges under their numbers in the fight; one number in a card's corner; a card
// drawn as large as the box a click takes it by; the tooltips' texts.
//
// Set KILNARY_SHOTS to a folder to have the frames these tests read written there as PNG files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "knl_assets.h"
#include "tests/game/cards_fixture.h"
#include "tests/game/scenario_player.h"
#include "tests/game/screen_walk.h"
#include "tools/datapack/lib/image_encode.h"

namespace {

using knl::Value;
using scenario::Image;
using scenario::Rgba;
using namespace scenario_player;
namespace object = knl_asset::object;
namespace sprite = knl_asset::sprite;
namespace room = knl_asset::room;

// kilnary's game on a display of the given size, with the save area given.
std::unique_ptr<scenario::Scenario> BootAt(int width, int height, const std::map<std::string, std::string>& files)
{
    return screen_walk::Start(width, height, files, 105);
}

void Keep(const Image& frame, const std::string& name)
{
    const char* dir = std::getenv("KILNARY_SHOTS");
    if (!dir || frame.empty()) return;
    std::vector<uint8_t> png;
    if (!datapack::encode_png(frame.rgba.data(), frame.width, frame.height, &png)) return;
    std::filesystem::create_directories(dir);
    std::ofstream out(std::string(dir) + "/" + name + ".png", std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}

// The relative luminance of a colour and the contrast of two, as the web's accessibility rules
// measure them.
double Luminance(const Rgba& c)
{
    const auto lin = [](uint8_t v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

double ContrastWithWhite(const Rgba& c) { return 1.05 / (Luminance(c) + 0.05); }

std::string Describe(const Rgba& c) { return c.text(); }

// The frame's pixel under a GUI point: the GUI layer is stretched over the window the frame shows.
Rgba AtGui(Player& p, const Image& frame, double x, double y)
{
    const double gw = p.call("display_get_gui_width").real(), gh = p.call("display_get_gui_height").real();
    return frame.at(int(x * frame.width / gw), int(y * frame.height / gh));
}

// The title waited out (its opening sequence over) and its entry at index i clicked.
void ClickTitleEntry(Player& p, int i)
{
    ASSERT_TRUE(p.until([&] {
        const scenario::Answer black = p.s().var("oTitleScreen", "splashBlack");
        return black.ok && !black.value.truthy();
    }, 700)) << p.log_text();
    p.s().step(3);
    const double logo_h = p.sprite_h(sprite::sLogo);
    p.gui_click(p.num("oTitleScreen", "menuOriginX"), p.num("oTitleScreen", "menuOriginY") + 60 * i + logo_h * 0.5);
}

// The compendium opened from the title's menu (its second entry, with a progress file) and
// waited out until its rows answer the pointer.
double OpenTheCompendium(Player& p)
{
    ClickTitleEntry(p, 1);
    if (::testing::Test::HasFatalFailure()) return -1;
    EXPECT_EQ(p.count(object::oCompendium), 1) << "the title's Compendium did not open it";
    const double id = p.call("instance_find", {Value(object::oCompendium), Value(0)}).real();
    EXPECT_TRUE(p.until([&] { return p.var(id, "waitToInteract").real() == 0 && p.var(id, "burnAlpha").real() >= 1; },
                        120));
    p.s().step(40);  // the list eased to its first place
    return id;
}

// The list scrolled with the wheel until the row stands in the middle part of the list; the
// row's centre in GUI pixels.
double ShowRow(Player& p, double c, int row)
{
    const double sy = p.var(c, "scroller_y").real(), spacing = p.var(c, "rowSpacing").real();
    const double height = p.var(c, "scroller_height").real();
    p.gui_point(p.var(c, "scroller_x").real() + 5, sy + height * 0.5);
    for (int guard = 0; guard < 300; ++guard) {
        const double at = p.var(c, "row1Y").real() + spacing * row;
        if (at > height * 0.3 && at < height * 0.7) break;
        p.s().wheel(at > height * 0.5 ? -1 : 1);
        p.s().step(8);
    }
    p.s().step(30);
    return sy + p.var(c, "row1Y").real() + spacing * row;
}

// The first row of the list that shows a found card of the kind asked for (-1 when none).
int FoundRow(Player& p, const std::function<bool(const Value& key)>& wanted)
{
    const Value master = p.global("compendium_master");
    const Value headers = p.global("compendium_headers");
    for (int i = 0; i < 600; ++i) {
        const Value key = p.call("ds_grid_get", {master, Value(0), Value(i)});
        if (key == Value(-1)) break;
        if (p.call("array_contains", {headers, key}).truthy() || !p.call("card_known_check", {key}).truthy()) continue;
        if (wanted(key)) return i;
    }
    return -1;
}

struct Size {
    int w, h;
};
const Size k_sizes[] = {{1280, 720}, {1920, 1080}};

// The compendium's title, found count, rows and close prompt are white: the panel behind them
// reads dark enough for them at either window size.
TEST(BoardFaces, CompendiumTextsReadAgainstItsPanel)
{
    for (const Size size : k_sizes) {
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
        auto game = BootAt(size.w, size.h, CommittedFiles("victory_run/chapter59"));
        ASSERT_TRUE(game->started()) << game->error();
        Player p(*game);
        const double c = OpenTheCompendium(p);
        if (HasFatalFailure()) return;
        p.gui_point(5, 5);
        p.s().step(2);
        const Image frame = p.s().frame_screenshot();
        Keep(frame, "compendium_" + std::to_string(size.w));
        // Points of the panel beside each line of white text (left of the centred header lines, left
        // of the right-aligned rows).
        const double x = p.var(c, "x").real();
        const double sy = p.var(c, "scroller_y").real(), row1 = p.var(c, "row1Y").real();
        const double spacing = p.var(c, "rowSpacing").real();
        struct Probe {
            const char* what;
            double px, py;
        };
        const Probe probes[] = {
            {"title", x + 40, p.var(c, "headerY").real()},
            {"found count", x + 40, p.var(c, "foundCountY").real()},
            {"close prompt", x + 40, p.var(c, "buttonPromptY").real()},
            {"first row", x + 40, sy + row1},
            {"third row", x + 40, sy + row1 + 2 * spacing},
        };
        for (const Probe& probe : probes) {
            const Rgba behind = AtGui(p, frame, probe.px, probe.py);
            EXPECT_GE(ContrastWithWhite(behind), 4.5) << probe.what << ": white text on " << Describe(behind);
        }
    }
}

// Hovering a found card shows the card large beside the list, whole: its frame from the name band
// at the top to the badges at the bottom, where the list's own surface would have cut it off.
TEST(BoardFaces, CompendiumShowsTheHoveredCardWhole)
{
    for (const Size size : k_sizes) {
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
        auto game = BootAt(size.w, size.h, CommittedFiles("victory_run/chapter59"));
        ASSERT_TRUE(game->started()) << game->error();
        Player p(*game);
        const double c = OpenTheCompendium(p);
        if (HasFatalFailure()) return;
        // A found card with its frame and numbers in the pane (not the witch, not a pack).
        const int row = FoundRow(p, [&](const Value& key) {
            const std::string type = p.call("card_type_get", {key}).text();
            return key.text() != "cWitch" && type != "Pack" && type != "Enemy";
        });
        ASSERT_GE(row, 0) << "no found card in the list";
        const double row_y = ShowRow(p, c, row);
        p.gui_point(5, 5);
        p.s().step(3);
        const Image before = p.s().frame_screenshot();
        p.gui_point(p.var(c, "scroller_x").real() + p.var(c, "selectX").real(), row_y);
        p.s().step(3);
        ASSERT_EQ(p.var(c, "lastMenuItem").real(), row) << "the row is not hovered";
        // Its tooltip once, with no fading copy of it beside.
        EXPECT_GE(p.count(object::oTextBox), 1);
        EXPECT_EQ(p.count(object::oTextBoxDestroy), 0) << "a fading copy of the tooltip lies under it";
        const Image after = p.s().frame_screenshot();
        Keep(after, "compendium_hover_" + std::to_string(size.w));
        const double dx = p.var(c, "windowCenterX").real() + 100;
        const double half_h = p.sprite_h(sprite::sCardFrame) * 0.5;
        const double dy = p.var(c, "windowCenterY").real() - p.sprite_h(sprite::sCardFrame) * 0.4;
        // The frame's top band, its bottom edge and its left edge all show the card.
        struct Probe {
            const char* what;
            double px, py;
        };
        const Probe probes[] = {{"name band", dx - 60, dy - half_h + 14},
                                {"bottom edge", dx, dy + half_h - 8},
                                {"right edge", dx + p.sprite_w(sprite::sCardFrame) * 0.5 - 6, dy}};
        for (const Probe& probe : probes) {
            const Rgba was = AtGui(p, before, probe.px, probe.py), now = AtGui(p, after, probe.px, probe.py);
            const int change = std::abs(was.r - now.r) + std::abs(was.g - now.g) + std::abs(was.b - now.b);
            EXPECT_GT(change, 60) << probe.what << " at " << probe.px << "," << probe.py << ": " << Describe(was)
                                  << " before the hover, " << Describe(now) << " with it";
        }
    }
}

// A spell's recipe in its tooltip ends with the witch as one of its ingredients, by her name.
TEST(BoardFaces, ASpellsRecipeNamesTheWitchAmongItsIngredients)
{
    auto game = BootAt(1920, 1080, CommittedFiles("victory_run/chapter59"));
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    const double c = OpenTheCompendium(p);
    if (HasFatalFailure()) return;
    // Down the list to the first found spell (not a rite).
    const int row = FoundRow(p, [&](const Value& key) {
        return p.call("card_type_get", {key}).text() == "Blueprint" &&
               !p.call("array_contains", {p.global("riteCards"), key}).truthy();
    });
    ASSERT_GE(row, 0) << "no found spell";
    const double row_y = ShowRow(p, c, row);
    p.gui_point(p.var(c, "scroller_x").real() + p.var(c, "selectX").real(), row_y);
    ASSERT_TRUE(p.until([&] { return p.count(object::oTextBox) > 0 && p.var(c, "lastMenuItem").real() == row; }, 30))
        << "row " << row << " at " << row_y;
    const std::string text = p.var("oTextBox", "text").text();
    const std::string witch = p.call("card_name_get", {Value("cWitch")}).text();
    EXPECT_NE(text.find("\n" + witch + " x 1"), std::string::npos) << text;
}

// ---- the board, loaded from the save area the fifty-ninth chapter of the run to victory left ----

// The run of the fifty-ninth chapter's save area loaded from the title (Play, the used slot), the
// clock sped up, the camera drawn back, the careful player's grip.
void LoadTheRun(Player& p)
{
    p.s().set_drawing(false);
    LoadTheFirstSlot(p);
    if (::testing::Test::HasFatalFailure()) return;
    SpeedUpTheClock(p);
    p.zoom_out();
    p.careful_grip();
    p.lift_slotted_buildings();
    p.measure_each_card();
    p.uncover_buried_cards();
}

// Steps (drawing off) until the condition holds, then a few frames with drawing on, so that the
// frame read next shows the screen as it is.
bool ShowWhen(Player& p, const std::function<bool()>& condition, int limit)
{
    p.s().set_drawing(false);
    if (!p.until(condition, limit)) return false;
    p.s().set_drawing(true);
    p.s().step(3);
    return condition();
}

std::string Step(Player& p)
{
    const scenario::Answer a = p.s().var("oEndOfDay", "step");
    return a.ok ? a.value.text() : "";
}

// The night's fight: the witch card, landed upright in the middle of the screen, shows her hit
// points on the heart badge at the card's lower right corner, the badge under the number.
TEST(BoardFaces, TheWitchCardsBadgesSitUnderTheirNumbersInTheFight)
{
    auto game = BootAt(1920, 1080, CommittedFiles("victory_run/chapter59"));
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    LoadTheRun(p);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(p.until([&] { return p.count(object::oEndOfDay) > 0; }, 12000)) << "the day never ended";
    ASSERT_TRUE(ShowWhen(p, [&] {
        return Step(p) == "enemies" && p.var("oEndOfDay", "drawCard").truthy() &&
               !p.var("oEndOfDay", "falling").truthy() && p.num("oEndOfDay", "cardAngle") == 0 &&
               std::abs(p.num("oEndOfDay", "cardScale") - 1) < 0.01;
    }, 3000)) << "the witch card never stood in the middle of the screen";
    const Image frame = p.s().frame_screenshot();
    Keep(frame, "night_fight");
    const double cx = p.num("oEndOfDay", "windowCenterX"), cy = p.num("oEndOfDay", "windowCenterY");
    // The number stands at (cx + 100, cy + 149); its badge's disc reaches 26 px below it, clear of
    // the digits and the heart: the disc's deep red there, no night sky.
    const Rgba disc = frame.at(int(cx + 100), int(cy + 149 + 26));
    EXPECT_TRUE(disc.r > disc.b + 20 && disc.r > disc.g + 20) << "below the hit points: " << Describe(disc);
    // And the card reaches the number: its edge lies right of it.
    const Rgba edge = frame.at(int(cx + 140), int(cy));
    const Rgba sky = frame.at(int(cx + 400), int(cy));
    const int change = std::abs(edge.r - sky.r) + std::abs(edge.g - sky.g) + std::abs(edge.b - sky.b);
    EXPECT_GT(change, 60) << "the card's right part " << Describe(edge) << " against the sky " << Describe(sky);
}

// The night the Ancient Waypoint stands in a village slot calls the herald: its words stand on the
// herald's backdrop, which reads dark enough for white text.
TEST(BoardFaces, TheHeraldsWordsReadAgainstItsBackdrop)
{
    auto game = BootAt(1920, 1080, CommittedFiles("victory_run/chapter59"));
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    LoadTheRun(p);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(p.until([&] { return p.count(object::oEndOfDay) == 0 && !p.global("playerPaused").truthy(); }, 9000));
    const double waypoint = p.cards_of("cAncientWaypoint").at(0).id;
    const double village = p.cards_of("cBottleVillage").at(0).id;
    double slot = -1;
    for (int i = 0; i < p.count(object::oVillageSlot) && slot < 0; ++i) {
        const double s = p.call("instance_find", {Value(object::oVillageSlot), Value(i)}).real();
        if (p.var(s, "originVillage").real() == village && p.var(s, "slottedBuildingID").real() == -1) slot = s;
    }
    ASSERT_GE(slot, 0) << "no free slot in the bottle village";
    p.carry_to(waypoint, p.var(slot, "x").real(), p.var(slot, "y").real());
    p.s().step(30);
    ASSERT_EQ(p.var(waypoint, "buildingSlotID").real(), slot) << Describe(p.cards());
    ASSERT_TRUE(p.until([&] { return p.count(object::oEndOfDay) > 0; }, 12000)) << "the day never ended";
    ASSERT_TRUE(ShowWhen(p, [&] {
        return Step(p) == "herald1" && p.num("oEndOfDay", "heraldBGAlpha") >= 1 && p.num("oEndOfDay", "textAlpha") >= 1;
    }, 4000)) << "the herald's night never showed its words; step " << Step(p);
    const Image frame = p.s().frame_screenshot();
    Keep(frame, "herald_night");
    const double cx = p.num("oEndOfDay", "windowCenterX"), ty = p.num("oEndOfDay", "textY");
    const double w = p.num("oEndOfDay", "windowCenterX") * 2;
    // Beside the centred line and above and below it, where the backdrop shows round the words.
    for (const double px : {w * 0.06, w * 0.94, cx})
        for (const double dy : {-70.0, 0.0, 70.0}) {
            if (px == cx && dy == 0) continue;
            const Rgba behind = frame.at(int(px), int(ty + dy));
            EXPECT_GE(ContrastWithWhite(behind), 4.5) << "at " << px << "," << ty + dy << ": " << Describe(behind);
        }
}

// A card shows its value or its attack in its lower left corner, the two never one over the
// other; a city shows neither (its trade icons stand there).
TEST(BoardFaces, ACardShowsItsValueOrItsAttackNeverBoth)
{
    auto game = BootAt(1920, 1080, CommittedFiles("victory_run/chapter59"));
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    LoadTheRun(p);
    if (HasFatalFailure()) return;
    int fighters = 0;
    for (const Card& c : p.cards()) {
        const double value = p.var(c.id, "value").real(), attack = p.var(c.id, "attack").real();
        const bool shows_value = value != -1 && value != 0, shows_attack = attack > 0;
        fighters += shows_attack;
        EXPECT_FALSE(shows_value && shows_attack) << c.key << ": value " << value << " and attack " << attack;
        if (c.type == "City") { EXPECT_FALSE(shows_value || shows_attack) << c.key; }
    }
    EXPECT_GT(fighters, 0) << "no card with an attack on the board:\n" << Describe(p.cards());
    // Every kind of the card table as the game read it.
    const Value table = p.global("cardStats");
    const int kinds = p.call("array_length", {table}).to_int();
    ASSERT_GT(kinds, 100);
    for (int i = 0; i < kinds; ++i) {
        const auto field = [&](const char* name) { return p.call("variable_struct_get", {table.at(i), Value(name)}); };
        const double value = field("value").real(), attack = field("attack").real();
        EXPECT_FALSE(value != -1 && value != 0 && attack > 0)
            << field("key").text() << ": value " << value << " and attack " << attack;
        if (field("type").text() == "City") { EXPECT_FALSE(value > 0 || attack > 0) << field("key").text(); }
    }
}

// A card on the board is drawn as large as the box a press takes it by: a point just inside the
// box's left edge shows the card's face, not the board.
TEST(BoardFaces, ACardIsDrawnAsLargeAsWhatAClickTakes)
{
    auto game = BootAt(1920, 1080, CommittedFiles("victory_run/chapter59"));
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    LoadTheRun(p);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(p.until([&] { return p.count(object::oEndOfDay) == 0 && !p.global("playerPaused").truthy(); }, 9000));
    // A card lying alone, shown well inside the window.
    const double half_w = p.sprite_w(sprite::sCardMask) * 0.5;
    Card lone;
    for (const Card& c : p.cards()) {
        if (c.state != "placed" || c.top != c.id || c.type == "Village" || c.key == "cWitch") continue;
        bool alone = true;
        for (const Card& o : p.cards())
            if (o.id != c.id && std::abs(o.x - c.x) < 3 * half_w && std::abs(o.y - c.y) < 300) alone = false;
        if (alone && p.in_view(c.x, c.y)) {
            lone = c;
            break;
        }
    }
    ASSERT_NE(lone.id, 0) << "no card lies alone in view:\n" << Describe(p.cards());
    p.s().set_drawing(true);
    p.s().step(3);
    const Image frame = p.s().frame_screenshot();
    Keep(frame, "card_size");
    const scenario::WindowPoint inside = p.s().board_to_window(lone.x - half_w + 8, lone.y);
    const scenario::WindowPoint outside = p.s().board_to_window(lone.x - half_w - 30, lone.y);
    const scenario::WindowPoint centre = p.s().board_to_window(lone.x, lone.y);
    ASSERT_TRUE(inside.ok && outside.ok && centre.ok);
    EXPECT_EQ(p.call("collision_point", {Value(lone.x - half_w + 8), Value(lone.y), Value(object::oCard), Value(false),
                                          Value(false)})
                  .real(),
              lone.id)
        << "a press there takes the card";
    const Rgba in = frame.at(int(inside.x), int(inside.y)), out = frame.at(int(outside.x), int(outside.y));
    const int change = std::abs(in.r - out.r) + std::abs(in.g - out.g) + std::abs(in.b - out.b);
    EXPECT_GT(change, 60) << lone.key << ": inside its box " << Describe(in) << ", beside it " << Describe(out);
}

// A card made with nothing set on it is a crystal, and its tooltip tells what the card table says
// of crystals, in the player's language.
TEST(BoardFaces, ABareCardReadsAsACrystal)
{
    auto game = BootAt(1920, 1080, CommittedFiles("victory_run/chapter59"));
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    LoadTheRun(p);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(p.until([&] { return p.count(object::oEndOfDay) == 0 && !p.global("playerPaused").truthy(); }, 9000));
    double fx = 0, fy = 0;
    const Card witch = p.cards_of("cWitch").at(0);
    ASSERT_TRUE(p.free_spot(witch.x, witch.y, &fx, &fy)) << "no free spot on the board";
    const double bare = p.call("instance_create_layer", {Value(fx), Value(fy), Value("Instances"), Value(object::oCard)}).real();
    p.s().step(5);
    p.board_point(fx, fy);
    ASSERT_TRUE(p.until([&] { return p.count(object::oTextBox) > 0; }, 200)) << "no tooltip over the card";
    const std::string text = p.var("oTextBox", "text").text();
    p.s().call("card_stats_get", {Value("cCrystal")});
    const std::string desc = p.global("createDesc").text();
    EXPECT_EQ(p.var(bare, "desc").text(), desc);
    EXPECT_EQ(text.find("Shiny."), std::string::npos) << text;
    EXPECT_NE(text.find(desc.substr(0, 20)), std::string::npos) << text;
}

// The spellbook opened with its key: pointing at a spell opens its tooltip once, with no fading
// copy of it lying under it.
TEST(BoardFaces, ASpellsTooltipInTheSpellbookIsDrawnOnce)
{
    auto game = BootAt(1920, 1080, CommittedFiles("victory_run/chapter59"));
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    LoadTheRun(p);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(p.until([&] { return p.count(object::oEndOfDay) == 0 && !p.global("playerPaused").truthy(); }, 9000));
    p.gui_point(5, 5);
    p.press(knl::vk_tab);
    ASSERT_TRUE(p.until([&] {
        return p.var("oSpellbook", "spellbookOpen").truthy() && p.num("oSpellbook", "x") == p.num("oSpellbook", "xFinal");
    }, 120)) << "Tab did not open the spellbook";
    p.s().step(20);
    double gx = 0, gy = 0;
    if (p.var("oSpellbook", "toggleCurrent").text() == "grid") {
        // The first cell of the grid of three.
        const double cell = p.sprite_w(sprite::sCompendiumCell) * 0.3 + 8;
        gx = p.num("oSpellbook", "x") + p.num("oSpellbook", "spellIconX") - cell * 2.1 - 3;
        gy = p.num("oSpellbook", "scroller_y") + p.num("oSpellbook", "row1Y") + 24;
    } else {
        gx = p.num("oSpellbook", "scroller_x") + p.num("oSpellbook", "x") + p.num("oSpellbook", "selectX");
        gy = p.num("oSpellbook", "scroller_y") + p.num("oSpellbook", "row1Y");
    }
    p.gui_point(gx, gy);
    ASSERT_TRUE(p.until([&] { return p.count(object::oTextBox) > 0; }, 20)) << "no tooltip over the first spell";
    p.s().step(2);
    EXPECT_EQ(p.count(object::oTextBoxDestroy), 0) << "a fading copy of the tooltip lies under it";
}

// The pause menu's panel and the compendium's (from the title and from the pause menu) run from the
// window's top to its bottom at either window size: the panel is drawn as tall as the GUI, which is
// 1080 high at every window size. The tenth chapter's save area brings the title's Compendium.
TEST(BoardFaces, ThePausePanelAndTheCompendiumRunTheWindowsWholeHeight)
{
    for (const Size size : k_sizes) {
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
        auto game = screen_walk::Start(size.w, size.h, CommittedFiles("victory_run/chapter10"));
        ASSERT_TRUE(game->started()) << game->error();
        Player p(*game);
        const auto panel_reaches = [&](const std::string& screen) {
            const screen_walk::Screen shot = screen_walk::Take(p);
            Keep(shot.image, screen + "_" + std::to_string(size.w));
            int panels = 0;
            for (const screen_checks::DrawnSprite& d : shot.sprites) {
                if (d.name != "sCompendiumPanel") continue;
                ++panels;
                EXPECT_LE(d.y0, 0) << screen;
                EXPECT_GE(d.y1, shot.image.height - 1) << screen << ": the panel stops short of the window's bottom";
            }
            EXPECT_GE(panels, 1) << screen << ": no panel drawn";
        };
        screen_walk::ToTheTitle(p);
        screen_walk::TitleEntry(p, "Compendium");
        if (HasFatalFailure()) return;
        ASSERT_TRUE(p.until([&] { return p.count(object::oCompendium) == 1; }, 30));
        p.s().step(40);
        panel_reaches("title_compendium");
        p.press(knl::vk_escape);
        ASSERT_TRUE(p.until([&] { return p.count(object::oCompendium) == 0; }, 60));
        ASSERT_TRUE(screen_walk::TitleReady(p));
        screen_walk::ToTheSlots(p);
        if (HasFatalFailure()) return;
        p.press(knl::vk_enter);
        screen_walk::IntoTheBoard(p);
        if (HasFatalFailure()) return;
        screen_walk::PauseTheGame(p);
        ASSERT_TRUE(screen_walk::Idle(p, "oPause"));
        p.s().step(30);
        panel_reaches("pause");
        screen_walk::MenuRow(p, "oPause", 1);
        p.press(knl::vk_enter);
        ASSERT_TRUE(p.until([&] { return p.count(object::oCompendium) == 1; }, 30));
        p.s().step(40);
        panel_reaches("pause_compendium");
    }
}

// A quest's countdown stands under the quest's name, on its own dark band, clear of the quest's icon
// at the card's foot: the tenth chapter's save loaded from the title as a player loads it shows two
// council quests, and each seconds text the board draws lies wholly above every quest icon it
// shares a column with.
TEST(BoardFaces, AQuestsSecondsStandClearOfItsIcon)
{
    auto game = screen_walk::Start(1920, 1080, CommittedFiles("victory_run/chapter10"));
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    screen_walk::ToTheTitle(p);
    screen_walk::ToTheSlots(p);
    if (HasFatalFailure()) return;
    p.press(knl::vk_enter);
    screen_walk::IntoTheBoard(p);
    if (HasFatalFailure()) return;
    p.s().step(30);
    screen_walk::Park(p);
    const screen_walk::Screen screen = screen_walk::Take(p);
    Keep(screen.image, "quest_timers");
    std::vector<const screen_checks::DrawnText*> timers;
    for (const screen_checks::DrawnText& t : screen.texts)
        if (t.text.find("[fa_center][fa_top][c_white]") != std::string::npos && t.text.back() == 's') timers.push_back(&t);
    std::vector<const screen_checks::DrawnSprite*> icons;
    for (const screen_checks::DrawnSprite& d : screen.sprites)
        if (d.name.rfind("sQuestIcon", 0) == 0) icons.push_back(&d);
    ASSERT_GE(timers.size(), 2u) << "the save's two council quests show no countdown";
    ASSERT_GE(icons.size(), 2u);
    for (const screen_checks::DrawnText* t : timers) {
        SCOPED_TRACE(t->text);
        int below = 0;
        for (const screen_checks::DrawnSprite* icon : icons) {
            if (icon->x1 <= t->left() || icon->x0 >= t->right()) continue;
            ++below;
            EXPECT_LT(t->bottom(), icon->y0) << "the seconds (" << t->top() << " to " << t->bottom()
                                             << ") reach the icon (" << icon->y0 << " to " << icon->y1 << ")";
        }
        EXPECT_GE(below, 1) << "no quest icon under the countdown";
    }
}

} // namespace
