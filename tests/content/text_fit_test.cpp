// The default game's texts against the boxes the game draws them in and the fonts it draws them
// with: every card's name, description and flavour and every interface text, in each of the four
// languages, measured with the fonts of kilnary's own data file through the real start-up (the
// engine's string widths, and the text library's layout where the game wraps). Every failing
// text is listed by key and language.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/script/knl/knl.h"
#include "knl_assets.h"
#include "knl_functions.h"
#include "tests/content/content_check.h"
#include "tests/support/scenario/scenario.h"
#include "tests/support/scenario/shipped_game.h"
#include "tests/support/source_tree.h"

namespace {

using knl::Value;
namespace font = knl_asset::font;

std::string content_file(const char* name)
{
    return scenario::ReadWholeFile(std::filesystem::path(kilnary_test::SourceDir()) / "content" / name);
}

// A language as the game names it, and its columns in the two tables (the card table's name,
// description and flavour follow each other).
struct Language {
    const char* name;     // "english", the value of currentLanguage
    size_t card_column;   // the name's column in card_stats.csv
    size_t text_column;   // the column in game_strings.csv
};
const Language k_languages[] = {{"english", 1, 1}, {"german", 14, 3}, {"polish", 17, 4}, {"french", 20, 5}};

// How a box takes its text.
enum class Fit {
    Line,     // one line, drawn as it is: its width at the box's scale must not pass the box
    Scaled,   // one line the game shrinks to the box's width: it must not shrink below the limit
    Wrapped,  // wrapped at the box's width: no word may be wider than a line
};

struct Box {
    const char* what;
    int32_t font;    // the base font; the game draws with the language's twin of it
    double width;
    Fit fit;
    double scale;    // the scale the text is drawn at
    double limit;    // Scaled: the smallest scale the box may take
};

// A card name on the card is shrunk to 130 pixels; past 1.25 times that it is wrapped at 143 and
// drawn 1.2 times larger than the shrink alone would give. Its middle lies 25 pixels below the
// card's top, and a card stacked on it covers all but the top 41 pixels: the name's lines must
// stay within that strip.
constexpr double k_card_name_width = 130, k_card_name_band = 41;
// No name the game shrinks to fit may be drawn at less than half its size, or it cannot be read
// at the board's scale; a one-word label (a button's, a caption's) keeps at least 70 per cent.
constexpr double k_name_min_scale = 0.5, k_label_min_scale = 0.7;

// The tooltip: the name in the medium font over the description in the small one, the flavour at
// 0.85 below, wrapped at 300 pixels; the frame reaches 50 pixels above the first line and 60
// below the text, and it must stay on the screen.
constexpr double k_tooltip_wrap = 300;
const Box k_tooltip_name{"tooltip header", font::fMedium, k_tooltip_wrap, Fit::Wrapped, 1, 0};
const Box k_tooltip_body{"tooltip body", font::fSmall, k_tooltip_wrap, Fit::Wrapped, 1, 0};
const Box k_tooltip_flavour{"tooltip flavour", font::fSmall, k_tooltip_wrap, Fit::Wrapped, 0.85, 0};
// The big card of the compendium and of the spell choice: the name shrunk to 260 pixels.
const Box k_big_card_name{"big card name", font::fSmallMedium, 260, Fit::Scaled, 1, k_name_min_scale};

// The interface texts by key: where each is drawn.
struct TextBox {
    std::vector<const char*> keys;
    Box box;
};
const std::vector<TextBox>& interface_boxes()
{
    static const std::vector<TextBox> k = {
        // Items of the menu screens, centred on the 360-pixel row frame.
        {{"ui_back", "ui_continue", "ui_save_quit", "ui_options", "ui_compendium", "ui_controls", "ui_credits",
          "ui_exit", "ui_new_game", "ui_start_game", "ui_advance_settings", "ui_reset_controls", "ui_reset_settings",
          "ui_play", "ui_more", "ui_close", "ui_learn_spell", "ui_choose_one"},
         {"menu item", font::fMedium, 340, Fit::Line, 1, 0}},
        // Rows of the options, advanced settings and controls: the label right-aligned to the
        // middle of the screen, its value left-aligned from it.
        {{"ui_language", "ui_screen", "ui_ratio", "ui_music", "ui_sound", "ui_screenshake", "ui_mute_minimized",
          "ui_pause_minimized", "ui_pause_drag", "ui_timer_seconds", "ui_tutorials", "ui_fast_witching",
          "ui_area_size", "ui_day_length", "ui_city_frequency", "ui_enemy_frequency", "ui_moondrop_rate",
          "ui_spell_cost_rate", "ui_peaceful_mode", "ui_camera_pan", "ui_camera_pan_interact", "ui_card_lock",
          "ui_interact", "ui_sell", "ui_timer_fast", "ui_timer_pause", "ui_timer_play", "ui_timer_toggle",
          "ui_toggle_hud", "ui_zoom_in", "ui_zoom_out", "ui_spellbook", "ui_language_setting", "ui_on", "ui_off",
          "ui_screen_borderless", "ui_screen_fullscreen", "ui_screen_windowed", "ui_ratio_native", "ui_area_large",
          "ui_area_small", "ui_day_long", "ui_day_short", "ui_day_standard"},
         {"settings row", font::fMedium, 560, Fit::Line, 1, 0}},
        // The three board buttons' labels, shrunk to 115 pixels.
        {{"ui_button_sell", "ui_button_explore", "ui_button_spells"},
         {"board button", font::fMedium, 115, Fit::Scaled, 1, k_label_min_scale}},
        // The spellbook button's caption, shrunk to 135 pixels.
        {{"ui_spellbook"}, {"spellbook caption", font::fSmall, 135, Fit::Scaled, 1, k_label_min_scale}},
        // The day label of the heads-up display ("ui_day" with the day's number, and
        // "ui_witching_hour") is measured on the board, against the room the bar leaves it before
        // the seconds and the speed button (HudLabels in tests/game/hud_test.cpp).
        // Headers of a tooltip: what a crafting stack is doing, in the medium font.
        {{"tooltip_exploring", "tooltip_fighting", "tooltip_mining", "tooltip_trading", "tooltip_relations",
          "tooltip_healing", "tooltip_growing", "tooltip_granting_haste", "tooltip_bribing", "tooltip_beginning_end",
          "tooltip_orders", "tooltip_burial", "tooltip_increasing_attack", "tooltip_increasing_armor",
          "tooltip_reviving", "tooltip_creating", "tooltip_card_stack"},
         {"tooltip header", font::fMedium, k_tooltip_wrap, Fit::Wrapped, 1, 0}},
        // The compendium's section rows and the list headers, shrunk to three quarters of the
        // 360-pixel row frame.
        {{"ui_buildings", "ui_card_packs", "ui_cities", "ui_enemies", "ui_lands", "ui_quests", "ui_resources",
          "ui_sources", "ui_spells", "ui_villages", "ui_witches", "ui_cards_found", "ui_card_not_found"},
         {"list row", font::fSmallMedium, 270, Fit::Scaled, 1, k_label_min_scale}},
        // Screen headers in the large font.
        {{"ui_character_select", "ui_save_select", "ui_witch_celestial", "ui_witch_chaos", "ui_witch_culinary",
          "ui_witch_phoenix"},
         {"screen header", font::fLarge, 900, Fit::Line, 1, 0}},
    };
    return k;
}

// Text kinds by prefix, for the keys the list above does not name.
const Box& box_by_prefix(const std::string& key)
{
    // Tutorial boxes wrap at 360; the end-of-day lines at four fifths of the view in the large
    // font; other tooltip texts at the tooltip's 300 in its body font.
    static const Box k_tutorial{"tutorial box", font::fSmall, 360, Fit::Wrapped, 1, 0};
    static const Box k_end{"end of day line", font::fLarger, 1000, Fit::Wrapped, 1, 0};
    static const Box k_tooltip{"tooltip", font::fSmall, k_tooltip_wrap, Fit::Wrapped, 1, 0};
    static const Box k_screen{"screen text", font::fMedium, 450, Fit::Wrapped, 1, 0};
    if (key.rfind("tutorial_", 0) == 0) return k_tutorial;
    if (key.rfind("end_", 0) == 0) return k_end;
    if (key.rfind("tooltip_", 0) == 0) return k_tooltip;
    return k_screen;
}

// The running game, asked for widths and layouts in the language it is set to.
class Measurer {
public:
    explicit Measurer(scenario::Scenario& s) : m_s(s) {}

    void set_language(const char* language) { m_s.set_global("currentLanguage", Value(language)); }

    // The font the game picks for a base font in the current language, as an index and as the
    // text library's markup name.
    int32_t font(int32_t base) { return m_s.call("set_font", {Value(base)}).value.to_int(); }
    std::string font_name(int32_t base) { return m_s.call("set_font_string", {Value(base)}).value.text(); }

    double width(int32_t base, const std::string& text)
    {
        m_s.call("draw_set_font", {Value(font(base))});
        return m_s.call("string_width", {Value(text)}).value.real();
    }

    // The text laid out by the text library as the game lays it: wrapped at `wrap`, lines at least
    // `line_height` high, at `scale`.
    Value layout(const std::string& markup, double wrap, double line_height, double scale)
    {
        const Value element = m_s.call("folio", {Value(markup)}).value;
        if (wrap > 0) method(element, "wrap", {Value(wrap), Value(-1), Value(false)});
        if (line_height > 0) method(element, "line_height", {Value(line_height), Value(-1)});
        method(element, "transform", {Value(scale), Value(scale), Value(0)});
        return element;
    }
    double line_count(const Value& element) { return method(element, "get_line_count", {}).real(); }
    double height(const Value& element) { return method(element, "get_height", {}).real(); }

    // Whether the font the game picks draws every character of the text.
    std::string missing_characters(int32_t base, const std::string& text)
    {
        const int32_t f = font(base);
        auto found = m_glyphs.find(f);
        if (found == m_glyphs.end()) {
            const Value glyphs = m_s.call("struct_get", {m_s.call("font_get_info", {Value(f)}).value, Value("glyphs")}).value;
            const Value names = m_s.call("struct_get_names", {glyphs}).value;
            std::set<std::string> set;
            for (int i = 0; i < m_s.call("array_length", {names}).value.to_int(); ++i) set.insert(names.at(i).text());
            found = m_glyphs.emplace(f, std::move(set)).first;
        }
        std::string missing;
        for (size_t i = 0; i < text.size();) {
            size_t n = 1;
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if (c >= 0xF0) n = 4;
            else if (c >= 0xE0) n = 3;
            else if (c >= 0xC0) n = 2;
            const std::string ch = text.substr(i, n);
            if (!found->second.count(ch) && missing.find(ch) == std::string::npos) missing += ch;
            i += n;
        }
        return missing;
    }

private:
    Value method(const Value& element, const char* name, std::vector<Value> args)
    {
        const Value m = knl::Member(element.object(), knl::VariableIdOf(name)).get();
        return m.call_on(element, args.data(), int(args.size()));
    }

    scenario::Scenario& m_s;
    std::map<int32_t, std::set<std::string>> m_glyphs;
};

std::vector<std::string> words_of(const std::string& text)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = std::min(text.find(' ', start), text.size());
        if (end > start) out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// What is wrong with a text in its box; empty when it fits.
std::string misfit(Measurer& m, const Box& box, const std::string& text)
{
    char buffer[200];
    if (box.fit == Fit::Wrapped) {
        for (const std::string& word : words_of(text)) {
            const double w = m.width(box.font, word) * box.scale;
            if (w > box.width) {
                std::snprintf(buffer, sizeof buffer, "the word \"%s\" is %.0f px, wider than the %s's %.0f", word.c_str(),
                              w, box.what, box.width);
                return buffer;
            }
        }
        return "";
    }
    const double w = m.width(box.font, text) * box.scale;
    if (box.fit == Fit::Line && w > box.width) {
        std::snprintf(buffer, sizeof buffer, "%.0f px, wider than the %s's %.0f", w, box.what, box.width);
        return buffer;
    }
    if (box.fit == Fit::Scaled && w > box.width && box.width / w < box.limit) {
        std::snprintf(buffer, sizeof buffer, "%.0f px, shrunk to %.2f in the %s's %.0f (at least %.2f)", w, box.width / w,
                      box.what, box.width, box.limit);
        return buffer;
    }
    return "";
}

// The card name as the card's step fits it; empty when it fits.
std::string card_name_misfit(Measurer& m, const std::string& name)
{
    const double w = m.width(font::fSmall, name);
    double scale = 1, lines = 1;
    if (w > k_card_name_width) scale = k_card_name_width / w;
    const bool wrapped = w > k_card_name_width * 1.25;
    const Value element = m.layout("[" + m.font_name(font::fSmall) + "][fa_center][fa_middle]" + name,
                                   wrapped ? k_card_name_width * 1.1 : -1, 0, 1);
    if (wrapped) {
        lines = m.line_count(element);
        scale *= 1.2;
    }
    const double tall = m.height(element) * scale;
    char buffer[160];
    // The engine draws at whole pixels.
    if (std::round(tall) > k_card_name_band) {
        std::snprintf(buffer, sizeof buffer, "on the card: %.0f px in %.0f lines, %.0f px tall (at most %.0f)", w, lines,
                      tall, k_card_name_band);
        return buffer;
    }
    if (scale < k_name_min_scale) {
        std::snprintf(buffer, sizeof buffer, "on the card: %.0f px in %.0f lines, drawn at %.2f (at least %.2f)", w,
                      lines, scale, k_name_min_scale);
        return buffer;
    }
    return "";
}

std::string join(const std::vector<std::string>& lines)
{
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

class TextFit : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_game = new scenario::Scenario(scenario::ShippedGame(KILNARY_GAME_DIR, k_knl_game));
        s_cards = content_check::ReadCsv(content_file("card_stats.csv"));
        s_texts = content_check::ReadCsv(content_file("game_strings.csv"));
    }
    static void TearDownTestSuite()
    {
        delete s_game;
        s_game = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_game->started()) << s_game->error(); }

    static scenario::Scenario* s_game;
    static std::vector<std::vector<std::string>> s_cards, s_texts;
};
scenario::Scenario* TextFit::s_game = nullptr;
std::vector<std::vector<std::string>> TextFit::s_cards, TextFit::s_texts;

// Every card's name on the card, in the tooltip and on the big card, its description and its
// flavour fit their boxes, and the whole tooltip stays on the screen.
TEST_F(TextFit, EveryCardTextFitsWhereTheGameDrawsIt)
{
    Measurer m(*s_game);
    const double screen = s_game->call("display_get_gui_height").value.real();
    ASSERT_GT(screen, 0);
    std::vector<std::string> faults;
    size_t measured = 0;
    for (const Language& l : k_languages) {
        m.set_language(l.name);
        for (size_t r = 1; r < s_cards.size(); ++r) {
            const auto& row = s_cards[r];
            if (row.size() < l.card_column + 3) continue;
            const std::string& name = row[l.card_column];
            const std::string& desc = row[l.card_column + 1];
            const std::string& flavour = row[l.card_column + 2];
            const std::string at = row[0] + " " + l.name;
            const auto fault = [&](const char* field, const std::string& why) {
                if (!why.empty()) faults.push_back(at + " " + field + ": " + why);
            };
            fault("name", card_name_misfit(m, name));
            fault("name", misfit(m, k_tooltip_name, name));
            fault("name", misfit(m, k_big_card_name, name));
            fault("description", misfit(m, k_tooltip_body, desc));
            fault("flavour", misfit(m, k_tooltip_flavour, flavour));
            const Value body = m.layout("[" + m.font_name(font::fMedium) + "][fa_center][fa_top]" + name + "\n\n[" +
                                            m.font_name(font::fSmall) + "]" + desc,
                                        k_tooltip_wrap, 25, 1);
            const Value foot = m.layout("[" + m.font_name(font::fSmall) + "][fa_center][fa_bottom][slant][scale,0.85]" + flavour,
                                        k_tooltip_wrap, 25, 1);
            const double tall = 50 + m.height(body) + 60 + m.height(foot);
            if (tall > screen * 0.94)
                fault("tooltip", std::to_string(int(tall)) + " px tall, more than the screen's " + std::to_string(int(screen * 0.94)));
            ++measured;
        }
    }
    EXPECT_TRUE(faults.empty()) << faults.size() << " texts do not fit:\n" << join(faults);
    EXPECT_EQ(measured, (s_cards.size() - 1) * 4);
}

// Every interface text fits the box its key is drawn in.
TEST_F(TextFit, EveryInterfaceTextFitsWhereTheGameDrawsIt)
{
    Measurer m(*s_game);
    std::map<std::string, const Box*> box_of;
    for (const TextBox& t : interface_boxes())
        for (const char* k : t.keys) box_of[k] = &t.box;
    std::vector<std::string> faults;
    std::set<std::string> seen;
    for (const Language& l : k_languages) {
        m.set_language(l.name);
        for (size_t r = 1; r < s_texts.size(); ++r) {
            const auto& row = s_texts[r];
            if (row.size() <= l.text_column) continue;
            seen.insert(row[0]);
            const auto found = box_of.find(row[0]);
            const Box& box = found != box_of.end() ? *found->second : box_by_prefix(row[0]);
            const std::string why = misfit(m, box, row[l.text_column]);
            if (!why.empty()) faults.push_back(row[0] + " " + l.name + ": " + why);
        }
    }
    // A prompt's two answers are centred 107 pixels apart in the small font at the box's scale
    // (1.25 as it pops in): the pair must leave a gap of 8 pixels between them.
    const auto text_of = [&](const std::string& key, size_t column) {
        for (size_t r = 1; r < s_texts.size(); ++r)
            if (s_texts[r][0] == key && column < s_texts[r].size()) return s_texts[r][column];
        return std::string();
    };
    const std::pair<const char*, const char*> k_pairs[] = {
        {"prompt_yes", "prompt_no"}, {"prompt_restart", "prompt_no"}, {"prompt_confirm", "prompt_cancel"}};
    for (const Language& l : k_languages) {
        m.set_language(l.name);
        for (const auto& [yes, no] : k_pairs) {
            const double half = (m.width(font::fSmall, text_of(yes, l.text_column)) +
                                 m.width(font::fSmall, text_of(no, l.text_column))) * 1.25 / 2;
            if (half + 8 > 107)
                faults.push_back(std::string(yes) + " and " + no + " " + l.name + ": the answers overlap (" +
                                 std::to_string(int(half)) + " px of 99)");
        }
    }
    EXPECT_TRUE(faults.empty()) << faults.size() << " texts do not fit:\n" << join(faults);
    // The table names only keys the text table has.
    for (const auto& [key, box] : box_of) EXPECT_TRUE(seen.count(key)) << key << " is named for the " << box->what;
}

// Every character of each language's texts is in the font the game picks for that language, in
// each of the six sizes.
TEST_F(TextFit, EveryCharacterIsInTheFontTheGamePicks)
{
    Measurer m(*s_game);
    std::vector<std::string> faults;
    for (const Language& l : k_languages) {
        m.set_language(l.name);
        for (int32_t base : {font::fLarge, font::fLarger, font::fMedium, font::fMediumish, font::fSmall, font::fSmallMedium}) {
            const auto check = [&](const std::string& where, const std::string& text) {
                const std::string missing = m.missing_characters(base, text);
                if (!missing.empty())
                    faults.push_back(where + " " + l.name + ": font " + std::to_string(m.font(base)) + " lacks \"" + missing + "\"");
            };
            for (size_t r = 1; r < s_cards.size(); ++r)
                for (size_t c = 0; c < 3 && l.card_column + c < s_cards[r].size(); ++c)
                    check(s_cards[r][0], s_cards[r][l.card_column + c]);
            for (size_t r = 1; r < s_texts.size(); ++r)
                if (l.text_column < s_texts[r].size()) check(s_texts[r][0], s_texts[r][l.text_column]);
        }
    }
    EXPECT_TRUE(faults.empty()) << join(faults);
}

// The measures see what they are meant to: a language's own letters are missing from the English
// fonts and present in the twins, and the fits fail where a text is too long for its box.
TEST_F(TextFit, TheMeasuresFailOnTextsThatDoNotFit)
{
    Measurer m(*s_game);
    m.set_language("english");
    EXPECT_EQ(m.missing_characters(font::fSmall, "Źdźbło"), "Źźł");
    // A long name shrinks below half its size; a short name whose long middle word pairs with
    // neither neighbour breaks into three lines at little shrink, too tall for the strip.
    const std::string long_name = "Extraordinarily Overgrown Ancient Hollow Tree of the Forgotten Valley Kingdom";
    EXPECT_NE(card_name_misfit(m, long_name).find("drawn at 0."), std::string::npos) << card_name_misfit(m, long_name);
    EXPECT_NE(card_name_misfit(m, "Ox Kaleidoscope Ox").find("in 3 lines"), std::string::npos)
        << card_name_misfit(m, "Ox Kaleidoscope Ox");
    EXPECT_EQ(card_name_misfit(m, "Forest"), "");
    const Box button{"board button", font::fMedium, 115, Fit::Scaled, 1, k_label_min_scale};
    EXPECT_NE(misfit(m, button, "Erkundungsexpedition"), "");
    EXPECT_EQ(misfit(m, button, "Sell"), "");
    EXPECT_NE(misfit(m, k_tooltip_body, "a Donaudampfschifffahrtsgesellschaftskapitänsmütze here").find("Donau"),
              std::string::npos);
    m.set_language("polish");
    EXPECT_EQ(m.missing_characters(font::fSmall, "Źdźbło"), "");
    EXPECT_EQ(m.font(font::fSmall), font::fSmallALT);
}

} // namespace
