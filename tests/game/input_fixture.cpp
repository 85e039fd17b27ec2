// The fixture game of the input library (see input_fixture.h). Its script and start-up lists
// are the input library's rows of the game's own manifest, so the fixture runs what ships.
#include "tests/game/input_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "knl_functions.h"
#include "tests/support/source_tree.h"

namespace {

std::string read_manifest()
{
    std::ifstream in(kilnary_test::SourceDir() + "/content/manifest.json");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool is_library_name(const std::string& name) { return name.rfind("__input_", 0) == 0 || name.rfind("input_", 0) == 0; }

// The library's names in one list of the manifest, in the manifest's order.
std::vector<std::string> names_in(const std::string& manifest, const std::string& list, const std::regex& item)
{
    const size_t start = manifest.find("\"" + list + "\": [");
    const size_t end = manifest.find("]", start);
    const std::string section = manifest.substr(start, end - start);
    std::vector<std::string> out;
    for (std::sregex_iterator it(section.begin(), section.end(), item), last; it != last; ++it)
        if (is_library_name((*it)[1].str())) out.push_back((*it)[1].str());
    return out;
}

// The entries as the game lists them; script entries renumbered from 0, constructors kept so.
std::string quoted_list(const std::string& game, const std::vector<std::string>& names, bool indexed)
{
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += ", ";
        if (!indexed) {
            out += "\"" + names[i] + "\"";
            continue;
        }
        const bool constructor = game.find("\"name\": \"" + names[i] + "\", \"constructor\": true") != std::string::npos;
        out += "{\"index\": " + std::to_string(i) + ", \"name\": \"" + names[i] + "\"" +
               (constructor ? ", \"constructor\": true}" : "}");
    }
    return out;
}

std::string manifest()
{
    const std::string game = read_manifest();
    const std::vector<std::string> scripts = names_in(game, "scripts", std::regex("\"name\": \"(\\w+)\""));
    const std::vector<std::string> files = names_in(game, "global_scripts", std::regex("\"(\\w+)\""));
    std::string m = "{\n\"game\": {\"name\": \"input_fixture\", \"window_width\": 320, \"window_height\": 240, \"speed\": 60},\n";
    m += "\"objects\": [{\"index\": 0, \"name\": \"obj_input_manager\", \"persistent\": true, "
         "\"events\": [{\"event\": \"Step\", \"number\": 1}, {\"event\": \"Step\", \"number\": 0}]}],\n";
    m += "\"scripts\": [" + quoted_list(game, scripts, true) + "],\n";
    m += "\"global_scripts\": [" + quoted_list(game, files, false) + "],\n";
    m += "\"rooms\": [{\"index\": 0, \"name\": \"rmInput\", \"width\": 320, \"height\": 240, \"colour\": 0,\n"
         " \"layers\": [{\"name\": \"Instances\", \"type\": \"instances\", \"depth\": 0}],\n"
         " \"instances\": [{\"object\": \"obj_input_manager\", \"x\": 0, \"y\": 0, \"layer\": \"Instances\"}]}]\n}\n";
    return m;
}

} // namespace

namespace input_fixture {

scenario::Options Options(const std::map<std::string, std::string>& files)
{
    scenario::Options o;
    o.manifest_text = manifest();
    o.game = &k_knl_game;
    o.files = files;
    return o;
}

} // namespace input_fixture

namespace input_fixture {

knl::Value Call(scenario::Scenario& s, const std::string& name, const std::vector<knl::Value>& args)
{
    const scenario::Answer a = s.call(name, args);
    EXPECT_TRUE(a.ok) << name << ": " << a.error;
    return a.value;
}

std::string ErrorOf(scenario::Scenario& s, const std::string& name, const std::vector<knl::Value>& args)
{
    const scenario::Answer a = s.call(name, args);
    EXPECT_FALSE(a.ok) << name << " raised nothing";
    return a.error;
}

knl::Value Global(scenario::Scenario& s, const std::string& name)
{
    const scenario::Answer a = s.global(name);
    EXPECT_TRUE(a.ok) << name << ": " << a.error;
    return a.value;
}

knl::Value Member(scenario::Scenario& s, const knl::Value& target, const std::string& name)
{
    return Call(s, "variable_struct_get", {target, knl::Value(name)});
}

knl::Value At(scenario::Scenario& s, const knl::Value& array, int index)
{
    return Call(s, "array_get", {array, knl::Value(index)});
}

bool Contains(const std::vector<std::string>& log, const std::string& line)
{
    return std::find(log.begin(), log.end(), line) != log.end();
}

} // namespace input_fixture
