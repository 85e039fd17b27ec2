// The default game as kilnary runs it (its data file, tables and font files, and the game's
// code), with a card table the test writes when it wants one: the card helpers and recipe
// tables run in it through the real start-up. Helpers call the game's functions as an instance,
// make cards and read lists back.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/script/knl/knl.h"
#include "tests/support/scenario/scenario.h"

namespace cards_fixture {

// One row of a card table. Texts left empty in a language stay empty.
struct Card {
    Card(std::string k, std::string t, std::string n = "", std::string d = "", std::string fl = "")
        : key(std::move(k)), type(std::move(t)), name(std::move(n)), desc(std::move(d)), flavor(std::move(fl))
    {
    }
    std::string key;
    std::string type;
    std::string name, desc, flavor;
    std::string de[3], pl[3], fr[3];
    std::string sprite = "sCardForest";
    std::string colour = "#5C9E4A";
    std::string value = "1", hp = "-1", attack = "-1", stackable = "1", witch;
};

// A card table file: the header, then one row per card in order.
std::string CardTable(const std::vector<Card>& cards);

// The default game with the card table given (the shipped one when it is empty).
scenario::Options Game(const std::string& card_table = "");
// The default game built in the test's process from this manifest text (the content's, changed
// by the test). The in-process build writes no music group: the music's Ogg tones become plain
// waves, and the shipped group file is left out.
scenario::Options BuiltGame(std::string manifest_text);

// The game's function `name` run with the instance as self (a method of it, called).
scenario::Answer CallAs(scenario::Scenario& s, const knl::Value& instance, const std::string& name,
                        const std::vector<knl::Value>& args = {});

// A new card (oCard) on the layer "Instances" with its key set; its id.
knl::Value MakeCard(scenario::Scenario& s, const std::string& key, double x = 100, double y = 100);
// A new instance of the object (by index) on the layer "Instances"; its id.
knl::Value MakeInstance(scenario::Scenario& s, int object, double x = 0, double y = 0);
// The game manager's instance.
knl::Value GameObject(scenario::Scenario& s);

// The entries of a ds_list, or of an array, as text.
std::vector<std::string> ListTexts(scenario::Scenario& s, const knl::Value& list);
std::vector<std::string> ArrayTexts(scenario::Scenario& s, const knl::Value& array);

} // namespace cards_fixture
