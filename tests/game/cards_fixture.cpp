// The default game with a card table of the test's (see cards_fixture.h).
#include "tests/game/cards_fixture.h"

#include <iterator>

#include <gtest/gtest.h>

#include "knl_assets.h"
#include "knl_functions.h"
#include "tests/support/scenario/shipped_game.h"

using knl::Value;

namespace {

std::string csv_field(const std::string& f)
{
    if (f.find_first_of(",\"\r\n") == std::string::npos) return f;
    std::string out = "\"";
    for (char c : f) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

Value checked(const scenario::Answer& a, const std::string& what)
{
    EXPECT_TRUE(a.ok) << what << ": " << a.error;
    return a.value;
}

} // namespace

namespace cards_fixture {

std::string CardTable(const std::vector<Card>& cards)
{
    std::string out = "key,name,description,flavor,sprite,color,value,hp,attack,type,stackable,witch,note,art,"
                      "name_de,description_de,flavor_de,name_pl,description_pl,flavor_pl,name_fr,description_fr,"
                      "flavor_fr\n";
    for (const Card& c : cards) {
        const std::string fields[] = {c.key,   c.name,     c.desc,    c.flavor,  c.sprite,  c.colour,
                                      c.value, c.hp,       c.attack,  c.type,    c.stackable, c.witch,
                                      "",      "",         c.de[0],   c.de[1],   c.de[2],   c.pl[0],
                                      c.pl[1], c.pl[2],    c.fr[0],   c.fr[1],   c.fr[2]};
        for (size_t i = 0; i < std::size(fields); ++i) out += (i ? "," : "") + csv_field(fields[i]);
        out += "\n";
    }
    return out;
}

scenario::Options Game(const std::string& card_table)
{
    scenario::Options o = scenario::ShippedGame(KILNARY_GAME_DIR, k_knl_game);
    if (!card_table.empty()) o.files["card_stats.csv"] = card_table;
    return o;
}

scenario::Options BuiltGame(std::string m)
{
    for (const char* ogg : {"\"kind\": 102", "\"kind\": 103"})
        for (size_t k = m.find(ogg); k != std::string::npos; k = m.find(ogg, k)) m.replace(k, 11, "\"kind\": 101");
    scenario::Options o = Game();
    o.data_file.clear();
    o.manifest_text = m;
    o.files.erase("audiogroup1.dat");
    return o;
}

scenario::Answer CallAs(scenario::Scenario& s, const Value& instance, const std::string& name,
                        const std::vector<Value>& args)
{
    const scenario::Answer function = s.global(name);
    if (!function.ok) return function;
    const scenario::Answer bound = s.call("method", {instance, function.value});
    if (!bound.ok) return bound;
    Value arguments = knl::Array({});
    for (size_t i = 0; i < args.size(); ++i) arguments[int(i)] = args[i];
    return s.call("method_call", {bound.value, arguments});
}

Value MakeInstance(scenario::Scenario& s, int object, double x, double y)
{
    return checked(s.call("instance_create_layer", {Value(x), Value(y), Value("Instances"), Value(object)}),
                   "instance_create_layer");
}

Value MakeCard(scenario::Scenario& s, const std::string& key, double x, double y)
{
    const Value card = MakeInstance(s, knl_asset::object::oCard, x, y);
    checked(s.set_var(card.real(), "key", Value(key)), "the card's key");
    return card;
}

Value GameObject(scenario::Scenario& s)
{
    return checked(s.call("instance_find", {Value(knl_asset::object::oGame), Value(0)}), "instance_find");
}

std::vector<std::string> ListTexts(scenario::Scenario& s, const Value& list)
{
    std::vector<std::string> out;
    const int size = checked(s.call("ds_list_size", {list}), "ds_list_size").to_int();
    for (int i = 0; i < size; ++i) out.push_back(s.call("ds_list_find_value", {list, Value(i)}).value.text());
    return out;
}

std::vector<std::string> ArrayTexts(scenario::Scenario& s, const Value& array)
{
    std::vector<std::string> out;
    if (!array.is_array()) return out;
    for (int i = 0; i < array.raw().arr->m_length; ++i) out.push_back(array.at(i).text());
    return out;
}

} // namespace cards_fixture
