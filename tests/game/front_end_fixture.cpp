// The front end in the game as it ships (see front_end_test.h).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "knl_assets.h"
#include "tests/game/cards_fixture.h"
#include "tests/game/front_end_test.h"
#include "tests/support/scenario/shipped_game.h"
#include "tests/support/source_tree.h"

using knl::Value;

namespace front_end {

namespace {

scenario::Scenario* g_scenario = nullptr;
knl::Var g_current_save{"currentSave"};

// The game manager's load alarm in a game made with load_rows: it records when it ran and what
// it was to load, in place of loading.
void record_load(CInstance*, CInstance*)
{
    LoadRequests().push_back({g_scenario ? g_scenario->frame() : -1, Value(knl::global[g_current_save]).text()});
}

// The content's manifest with an alarm-0 event on the game manager (unless it has one), built in
// the test's process.
scenario::Options with_load_alarm()
{
    std::string m = scenario::ReadWholeFile(kilnary_test::SourceDir() + "/content/manifest.json");
    const size_t at = m.find("\"name\": \"oGame\"");
    EXPECT_NE(at, std::string::npos) << "no oGame in the manifest";
    const size_t line_end = m.find('\n', at);
    const size_t events = m.find("\"events\": [", at);
    if (at != std::string::npos && events < line_end &&
        m.substr(at, line_end - at).find("\"event\": \"Alarm\", \"number\": 0") == std::string::npos)
        m.insert(events + 11, "{\"event\": \"Alarm\", \"number\": 0}, ");
    scenario::Options o = cards_fixture::BuiltGame(m);
    o.rows.push_back({"knl_Object_oGame_Alarm_0", reinterpret_cast<KnlFunction>(&record_load)});
    return o;
}

} // namespace

std::vector<LoadRequest>& LoadRequests()
{
    static std::vector<LoadRequest> requests;
    return requests;
}

std::unique_ptr<scenario::Scenario> AtTitle(bool pixels, bool load_rows, int display_width, int display_height)
{
    LoadRequests().clear();
    scenario::Options o = load_rows ? with_load_alarm() : cards_fixture::Game();
    o.pixels = pixels;
    o.display_width = display_width;
    o.display_height = display_height;
    o.update_references = std::getenv("KILNARY_UPDATE_GOLDENS") != nullptr;
    auto s = std::make_unique<scenario::Scenario>(o);
    g_scenario = s.get();
    if (!s->started()) {
        ADD_FAILURE() << s->error();
        return nullptr;
    }
    const bool menu_ready = StepUntil(
        *s,
        [&] {
            const scenario::Answer black = s->var("oTitleScreen", "splashBlack");
            return black.ok && !black.value.truthy();
        },
        600);
    if (!menu_ready) {
        std::string log;
        for (const std::string& line : s->log()) log += line + "\n";
        ADD_FAILURE() << "the title's menu never opened; log:\n" << log;
        return nullptr;
    }
    s->step(2);
    return s;
}

void Press(scenario::Scenario& s, int key)
{
    s.key_down(key);
    s.step(1);
    s.key_up(key);
    s.step(1);
}

void PointAt(scenario::Scenario& s, double x, double y) { s.mouse_move(int(x), int(y)); }

void Click(scenario::Scenario& s, double x, double y)
{
    s.mouse_move(int(x), int(y));
    s.mouse_button(1, true);
    s.step(1);
    s.mouse_button(1, false);
    s.step(1);
}

std::string SaveArea(scenario::Scenario& s) { return Global(s, "game_save_id").text(); }

void WriteSaveFile(scenario::Scenario& s, const std::string& name, const std::string& bytes)
{
    const std::filesystem::path dir = SaveArea(s);
    std::filesystem::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

bool SaveFileExists(scenario::Scenario& s, const std::string& name)
{
    return std::filesystem::exists(std::filesystem::path(SaveArea(s)) / name);
}

std::string SlotText(int day, const std::string& witch, const std::string& room, bool peaceful, bool victory,
                     const std::string& time_played)
{
    std::string state = "{\"obj\":\"oGame\",\"roomID\":\"" + room + "\",\"currentDay\":" + std::to_string(day);
    if (!witch.empty()) state += ",\"currentWitch\":\"" + witch + "\"";
    state += std::string(",\"peacefulMode\":") + (peaceful ? "true" : "false");
    state += std::string(",\"voidKingDefeated\":") + (victory ? "true" : "false");
    state += ",\"timePlayedString\":\"" + time_played + "\"}";
    // The camera and a card come after the game state, with keys of their own.
    const std::string camera = "{\"obj\":\"oCamera\",\"x\":4000,\"y\":3000}";
    const std::string card = "{\"obj\":\"oCard\",\"key\":\"cForest\",\"currentDay\":99,\"roomID\":\"Title\"}";
    std::string text = "[" + state + "," + camera + "," + card + "]";
    text.push_back('\0');
    return text;
}

int Count(scenario::Scenario& s, int object)
{
    return s.call("instance_number", {Value(object)}).value.to_int();
}

Value Var(scenario::Scenario& s, const std::string& object, const std::string& name)
{
    const scenario::Answer a = s.var(object, name);
    EXPECT_TRUE(a.ok) << object << "." << name << ": " << a.error;
    return a.value;
}

Value Global(scenario::Scenario& s, const std::string& name)
{
    const scenario::Answer a = s.global(name);
    EXPECT_TRUE(a.ok) << name << ": " << a.error;
    return a.value;
}

std::vector<scenario::AudioCall> Calls(const scenario::Scenario& s, const std::string& call,
                                       const std::string& first_argument)
{
    std::vector<scenario::AudioCall> out;
    for (const scenario::AudioCall& c : s.audio_log())
        if (c.call == call && (first_argument.empty() || (!c.arguments.empty() && c.arguments[0] == first_argument)))
            out.push_back(c);
    return out;
}

size_t Played(const scenario::Scenario& s, int sound)
{
    return Calls(s, "audio_play_sound", std::to_string(sound)).size();
}

} // namespace front_end
