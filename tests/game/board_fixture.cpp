// The board fixture game (see board_fixture.h).
#include "tests/game/board_fixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "knl_assets.h"
#include "knl_functions.h"
#include "tests/game/cards_fixture.h"
#include "tests/support/scenario/shipped_game.h"

using knl::Value;

namespace {

namespace object = knl_asset::object;
namespace sound = knl_asset::sound;

std::string entry(int index, const std::string& name, const std::string& more = "")
{
    return "{\"index\": " + std::to_string(index) + ", \"name\": \"" + name + "\"" + more + "}";
}

// The constructors the game manager's create event makes its records with (new accepts only a
// script the data file marks as one).
const std::set<std::string> k_constructors = {"string_record", "card_record", "recipe_record", "prerequisite_record"};

// The game's scripts that have code, in the table's order: the board runs the game's own.
std::string scripts()
{
    std::string out;
    int index = 0;
    const std::string prefix = "knl_Script_";
    for (int i = 0; i < k_knl_function_count; ++i) {
        const CompiledFunctionRow& row = k_knl_functions[i];
        if (row.name == nullptr || row.function == nullptr) continue;
        const std::string name = row.name;
        if (name.rfind(prefix, 0) != 0) continue;
        const std::string script = name.substr(prefix.size());
        out += std::string(index ? ", " : "") +
               entry(index, script, k_constructors.count(script) ? ", \"constructor\": true" : "");
        ++index;
    }
    return out;
}

std::string sound_entry(int index, const std::string& name)
{
    return entry(index, name, ", \"kind\": 101, \"tone\": {\"seconds\": 0.15}");
}

std::string manifest(bool card_destroy)
{
    // Sprite 0 is one pixel at its top-left corner; 136 and 137 are a card, centred.
    std::string m = "{\n\"game\": {\"name\": \"board_fixture\", \"window_width\": 1920, \"window_height\": 1080, "
                    "\"speed\": 60},\n";
    m += "\"textures\": {\"pages\": [{\"width\": 256, \"height\": 256, \"colour\": [255, 255, 255, 255]}],\n"
         " \"entries\": [[0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0], [0, 0, 150, 200, 0, 0, 150, 200, 150, 200, 0]]},\n";
    m += "\"sprites\": [" + entry(0, "sprUnit", ", \"frames\": [0]") + ", " +
         entry(knl_asset::sprite::sCardFrame, "sCardFrame", ", \"frames\": [1], \"origin\": [75, 100]") + ", " +
         entry(knl_asset::sprite::sCardMask, "sCardMask", ", \"frames\": [1], \"origin\": [75, 100]") + ", " +
         entry(knl_asset::sprite::sSmokePuff, "sSmokePuff", ", \"frames\": [0]") + "],\n";
    m += "\"sounds\": [" + sound_entry(sound::sndCreateSoft, "sndCreateSoft") + ", " +
         sound_entry(sound::sndCreateBright, "sndCreateBright") + ", " + sound_entry(sound::sndBuild, "sndBuild") + ", " +
         sound_entry(sound::sndChest, "sndChest") + ", " + sound_entry(sound::sndCreateMagic, "sndCreateMagic") + ", " +
         sound_entry(sound::sndCreatePack, "sndCreatePack") + ", " + sound_entry(sound::sndCardClick, "sndCardClick") +
         "],\n";
    const std::string unit = ", \"sprite\": 0";
    const std::string create = ", \"events\": [{\"event\": \"Create\"}]";
    const std::string card_events =
        card_destroy ? ", \"events\": [{\"event\": \"Create\"}, {\"event\": \"Destroy\"}]" : create;
    m += "\"objects\": [" + entry(object::oCard, "oCard", ", \"mask\": " + std::to_string(knl_asset::sprite::sCardMask) + card_events) +
         ", " + entry(object::oGame, "oGame", ", \"persistent\": true" + create) + ", " +
         entry(object::oHaze, "oHaze", unit) + ", " + entry(object::oOpening, "oOpening") + ", " +
         entry(object::oPlayableSpace, "oPlayableSpace", unit) + ", " + entry(object::oRoomTransition, "oRoomTransition") +
         ", " + entry(object::oVillageOutline, "oVillageOutline", unit) + ", " +
         entry(object::oVillageSlot, "oVillageSlot", ", \"mask\": " + std::to_string(knl_asset::sprite::sCardMask) + create) +
         ", " + entry(object::oWall, "oWall", unit) + ", " + entry(object::oNoLanding, "oNoLanding", unit) + ", " +
         entry(object::oPause, "oPause", create) + ", " +
         // The effects a new card's sparkle and a destroyed card's burst make, without events.
         entry(object::oSmoke, "oSmoke") + ", " + entry(object::oCardFlash, "oCardFlash") + ", " +
         entry(object::oSpellCircle, "oSpellCircle") + ", " + entry(object::oEndOfDay, "oEndOfDay") + "],\n";
    // Every card looks up the liquid shader's uniforms and takes the jump curve's channel when it
    // is made: both stand at the game's indices.
    m += "\"shaders\": [{\"index\": " + std::to_string(knl_asset::shader::shLiquid) +
         ", \"name\": \"shLiquid\", \"attributes\": [\"in_POSITION\"],\n"
         " \"vertex\": \"#version 330 core\\nin vec3 in_POSITION;\\nvoid main() { gl_Position = vec4(in_POSITION, 1.0); }\\n\",\n"
         " \"pixel\": \"#version 330 core\\nuniform float WaveSize, Speed, Intensity, time;\\nuniform vec4 Texture;\\n"
         "out vec4 o;\\nvoid main() { o = Texture * (WaveSize + Speed + Intensity + time); }\\n\"}],\n";
    m += "\"curves\": [{\"index\": " + std::to_string(knl_asset::curve::curveHop) +
         ", \"name\": \"curveHop\", \"channels\": [{\"name\": \"curve1\", \"type\": \"linear\", "
         "\"points\": [[0, 0], [0.5, 32], [1, 0]]}]}],\n";
    m += "\"scripts\": [" + scripts() + "],\n";
    m += "\"global_scripts\": [\"sound_helpers\", \"card_helpers\"],\n";
    const auto at = [](const char* name, int x, int y, const std::string& more = "") {
        return std::string("{\"object\": \"") + name + "\", \"x\": " + std::to_string(x) + ", \"y\": " + std::to_string(y) +
               ", \"layer\": \"Instances\"" + more + "}";
    };
    // The board room takes index 1, as the game's own board does: the game manager sends only the
    // start-up room of index 0 on to the title room.
    m += "\"rooms\": [{\"index\": 1, \"name\": \"rmBoard\", \"width\": 1920, \"height\": 1080, \"colour\": 0,\n"
         " \"layers\": [{\"name\": \"Instances\", \"type\": \"instances\", \"depth\": 0}],\n \"instances\": [" +
         at("oGame", 0, 0) + ", " + at("oPlayableSpace", 0, 0, ", \"xscale\": 1920, \"yscale\": 1080") + ", " +
         at("oWall", -100, -100) + ", " + at("oHaze", -100, -100) + ", " + at("oNoLanding", -100, -100) + ", " +
         at("oVillageOutline", -100, -100) + ", " + at("oPause", -100, -100) + "]}]\n}\n";
    return m;
}

Value checked(const scenario::Answer& a, const std::string& what)
{
    EXPECT_TRUE(a.ok) << what << ": " << a.error;
    return a.value;
}

} // namespace

namespace board_fixture {

scenario::Options Options(const std::string& card_table, KnlFunction card_destroy)
{
    scenario::Options o;
    o.manifest_text = manifest(card_destroy != nullptr);
    if (card_destroy != nullptr) o.rows.push_back({"knl_Object_oCard_Destroy_0", card_destroy});
    o.game = &k_knl_game;
    o.seed = 7;
    o.files["card_stats.csv"] =
        card_table.empty() ? scenario::ReadWholeFile(std::string(KILNARY_GAME_DIR) + "/card_stats.csv") : card_table;
    o.files["game_strings.csv"] = scenario::ReadWholeFile(std::string(KILNARY_GAME_DIR) + "/game_strings.csv");
    return o;
}

void Cover(scenario::Scenario& s, int object_index, double x, double y, double w, double h)
{
    const Value id = checked(s.call("instance_find", {Value(object_index), Value(0)}), "instance_find");
    checked(s.set_var(id.real(), "x", Value(x)), "x");
    checked(s.set_var(id.real(), "y", Value(y)), "y");
    checked(s.set_var(id.real(), "image_xscale", Value(w)), "image_xscale");
    checked(s.set_var(id.real(), "image_yscale", Value(h)), "image_yscale");
}

Value CreateCardFrom(scenario::Scenario& s, const Value& key_or_list, const Create& c)
{
    const std::vector<Value> args = {key_or_list,    Value(c.x),     Value(c.y),     c.animateJump,
                                     c.autoStack,    c.applyEffects, c.stackTarget,  c.isDuplicate};
    const scenario::Answer a =
        c.creator.is_undefined() ? s.call("create_card", args) : cards_fixture::CallAs(s, c.creator, "create_card", args);
    EXPECT_TRUE(a.ok) << "create_card: " << a.error;
    if (!a.ok) return Value();
    EXPECT_TRUE(a.value.is_undefined()) << "create_card answers nothing, not " << a.value.text();
    return checked(s.call("instance_find", {Value(object::oCard), Value(Cards(s) - 1)}), "instance_find");
}

Value CreateCard(scenario::Scenario& s, const Create& c) { return CreateCardFrom(s, Value(c.key), c); }

Value Var(scenario::Scenario& s, const Value& instance, const std::string& name)
{
    return checked(s.var(instance.real(), name), name);
}

int Cards(scenario::Scenario& s)
{
    return checked(s.call("instance_number", {Value(object::oCard)}), "instance_number").to_int();
}

std::vector<std::string> AudioSince(const scenario::Scenario& s, size_t mark)
{
    std::vector<std::string> out;
    for (size_t i = mark; i < s.audio_log().size(); ++i) {
        const std::string text = s.audio_log()[i].text();
        out.push_back(text.substr(text.find(": ") + 2));
    }
    return out;
}

} // namespace board_fixture
