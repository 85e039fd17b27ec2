// The front end in the game as it ships: kilnary's own data file started through the real
// start-up into the title room, with helpers to press keys, click GUI points, write slot files
// into the save area and read the audio log.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/script/knl/knl.h"
#include "tests/support/scenario/scenario.h"

namespace front_end {

// The game in the title room once the title's opening sequence is over (its menu takes input).
// With load_rows, the game is built from the content's manifest in the test's process with the
// game manager's load alarm answered by a recorder (see LoadRequests). The display is 16:9
// unless another size is given.
std::unique_ptr<scenario::Scenario> AtTitle(bool pixels = false, bool load_rows = false, int display_width = 1920,
                                            int display_height = 1080);

// The frames in which the game manager's load alarm ran and the save it was to load, in a game
// made with load_rows.
struct LoadRequest {
    int frame;
    std::string save;
};
std::vector<LoadRequest>& LoadRequests();

// A key pressed for one frame and released in the next.
void Press(scenario::Scenario& s, int key);
// The pointer moved to a GUI point (the window shows the GUI one to one) and, with click, the
// left button pressed there for one frame and released in the next.
void PointAt(scenario::Scenario& s, double x, double y);
void Click(scenario::Scenario& s, double x, double y);

// A file of the save area written with exactly these bytes; its removal.
void WriteSaveFile(scenario::Scenario& s, const std::string& name, const std::string& bytes);
std::string SaveArea(scenario::Scenario& s);
bool SaveFileExists(scenario::Scenario& s, const std::string& name);

// A slot file as the game writes it: a JSON array of records, the game state first, and a NUL.
std::string SlotText(int day, const std::string& witch, const std::string& room = "Main", bool peaceful = false,
                     bool victory = false, const std::string& time_played = "");

int Count(scenario::Scenario& s, int object);
knl::Value Var(scenario::Scenario& s, const std::string& object, const std::string& name);
knl::Value Global(scenario::Scenario& s, const std::string& name);
// Audio calls of one kind, with the first argument given when it is not empty.
std::vector<scenario::AudioCall> Calls(const scenario::Scenario& s, const std::string& call,
                                       const std::string& first_argument = "");
size_t Played(const scenario::Scenario& s, int sound);

// Steps until the condition holds, at most `limit` frames; whether it held.
template <class Condition>
bool StepUntil(scenario::Scenario& s, Condition condition, int limit)
{
    for (int i = 0; i < limit && s.running(); ++i) {
        if (condition()) return true;
        s.step(1);
    }
    return condition();
}

} // namespace front_end
