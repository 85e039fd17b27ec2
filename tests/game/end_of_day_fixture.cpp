// The night in the game as it ships (see end_of_day_fixture.h).
#include "tests/game/end_of_day_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "knl_assets.h"
#include "tests/game/cards_fixture.h"
#include "tests/game/golden_text.h"

using knl::Value;
using scenario::Scenario;

namespace night_fixture {

namespace object = knl_asset::object;

Value G(Scenario& s, const std::string& name)
{
    const scenario::Answer a = s.global(name);
    EXPECT_TRUE(a.ok) << name << ": " << a.error;
    return a.value;
}
void SetG(Scenario& s, const std::string& name, const Value& v) { EXPECT_TRUE(s.set_global(name, v).ok) << name; }
Value V(Scenario& s, const Value& instance, const std::string& name)
{
    const scenario::Answer a = s.var(instance.real(), name);
    EXPECT_TRUE(a.ok) << name << ": " << a.error;
    return a.value;
}
void SetV(Scenario& s, const Value& instance, const std::string& name, const Value& v)
{
    const scenario::Answer a = s.set_var(instance.real(), name, v);
    EXPECT_TRUE(a.ok) << name << ": " << a.error;
}
int Count(Scenario& s, int obj) { return board_room::Call(s, "instance_number", {Value(obj)}).to_int(); }
Value First(Scenario& s, int obj)
{
    if (Count(s, obj) == 0) return Value(-4);
    return board_room::Call(s, "instance_find", {Value(obj), Value(0)});
}

Value NewCard(Scenario& s, const std::string& key, double x, double y)
{
    board_room::Call(s, "create_card", {Value(key), Value(x), Value(y), Value(false), Value(false)});
    return board_room::Call(s, "instance_find", {Value(object::oCard), Value(Count(s, object::oCard) - 1)});
}

void InSlot(Scenario& s, const Value& card, const Value& village)
{
    const Value slot = cards_fixture::MakeInstance(s, object::oVillageSlot, V(s, card, "x").real(), V(s, card, "y").real());
    SetV(s, slot, "originVillage", village);
    SetV(s, slot, "origin", village);
    SetV(s, slot, "slot", Value(99));
    SetV(s, card, "buildingSlotID", slot);
    SetV(s, card, "state", Value("placed"));
    SetV(s, slot, "slottedBuildingID", card);
}

void Enemies(Scenario& s, int count)
{
    const Value list = G(s, "enemyIDList");
    board_room::Call(s, "ds_list_clear", {list});
    for (int i = 0; i < count; ++i) {
        const Value e = cards_fixture::MakeInstance(s, object::oBlocker, 2000 + 10 * i, 2000);
        SetV(s, e, "frozen", Value(false));
        SetV(s, e, "attack", Value(2));
        SetV(s, e, "color", Value(255));
        SetV(s, e, "key", Value("cVoidling"));
        SetV(s, e, "stackable", Value(true));
        board_room::Call(s, "ds_list_add", {list, e});
    }
}

Night Board(board_room::Setup setup, double hp, double armour)
{
    Night n;
    n.s = board_room::Board(setup);
    if (!n.s) return n;
    Scenario& s = *n.s;
    for (const char* hold : {"tutorialPauseTimer", "playerPaused", "devPauseDayTimer"}) SetG(s, hold, Value(false));
    SetG(s, "daySpeed", Value(1));
    n.witch = NewCard(s, "cWitch", 3000, 2800);
    s.step(1);
    EXPECT_EQ(G(s, "witchCard"), n.witch) << "the witch card registers itself";
    SetV(s, n.witch, "hp", Value(hp));
    SetV(s, n.witch, "currentHP", Value(hp));
    SetV(s, n.witch, "armor", Value(armour));
    Enemies(s, 0);
    return n;
}

Value Nightfall(Scenario& s, int day)
{
    SetG(s, "currentDay", Value(day - 1));
    SetG(s, "dayTimer", G(s, "dayTimerMax"));
    SetG(s, "playerPaused", Value(false));
    s.step(1);
    EXPECT_EQ(Count(s, object::oEndOfDay), 1) << "the day clock starts the night";
    EXPECT_EQ(G(s, "currentDay"), day);
    return First(s, object::oEndOfDay);
}

namespace {
// Rounded to a thousandth, so that a fade's last step (a few ulps off 0) prints as 0.
std::string number(const Value& v)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", std::round(v.real() * 1000) / 1000 + 0.0);
    return buffer;
}
} // namespace

std::vector<std::string> Trace(Scenario& s, const Value& witch, int frames)
{
    std::vector<std::string> lines;
    std::string last_key;
    const int start = s.frame();
    for (int i = 0; i < frames; ++i) {
        const Value night = First(s, object::oEndOfDay);
        if (night == -4) {
            lines.push_back("frame " + std::to_string(s.frame() - start) + ": gone");
            break;
        }
        const std::string step = V(s, night, "step").text();
        const std::string key = step + "|" + number(V(s, night, "textAlphaTarget")) + "|" + number(V(s, night, "hits"));
        if (key != last_key) {
            const bool has_witch = board_room::Call(s, "instance_exists", {witch}).truthy();
            lines.push_back("frame " + std::to_string(s.frame() - start) + ": " + step + " timer " +
                            number(V(s, night, "timer")) + " textAlpha " + number(V(s, night, "textAlpha")) + " hits " +
                            number(V(s, night, "hits")) + " armour " +
                            (has_witch ? number(V(s, witch, "armor")) : "-") + " hp " +
                            (has_witch ? number(V(s, witch, "currentHP")) : "-"));
            last_key = key;
        }
        s.step(1);
    }
    return lines;
}

std::vector<std::string> Steps(Scenario& s, int frames)
{
    std::vector<std::string> steps;
    for (int i = 0; i < frames; ++i) {
        const Value night = First(s, object::oEndOfDay);
        if (night == -4) break;
        const std::string step = V(s, night, "step").text();
        if (steps.empty() || steps.back() != step) steps.push_back(step);
        s.step(1);
    }
    return steps;
}

std::vector<int> SoundsSince(const Scenario& s, size_t mark)
{
    std::vector<int> out;
    for (size_t i = mark; i < s.audio_log().size(); ++i)
        if (s.audio_log()[i].call == "audio_play_sound") out.push_back(std::stoi(s.audio_log()[i].arguments[0]));
    return out;
}

void MatchesGolden(const std::vector<std::string>& lines, const std::string& name)
{
    std::string actual;
    for (const std::string& l : lines) actual += l + "\n";
    golden_text::Matches(actual, name);
}

} // namespace night_fixture
