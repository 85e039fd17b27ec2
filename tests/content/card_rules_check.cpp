// The card table against the rules of crafting (see card_rules_check.h). Each rule below is one
// the recipe matcher, the slot and chest drop rules or the start checks apply to a card's type
// or stackable flag; a card kind that breaks it makes the recipe naming it unreachable, however
// the player stacks the cards.
#include "tests/content/card_rules_check.h"

#include <algorithm>
#include <map>
#include <set>

#include "tests/content/content_check.h"

namespace card_rules_check {

namespace {

// Columns of card_stats.csv.
constexpr size_t k_key = 0, k_type = 9, k_stackable = 10;

// The keys whose rows take the stack's witch cards off the inputs that must be recorded: a row
// naming one of these familiars, and a row worked by one of these buildings.
const std::set<std::string> k_familiar_inputs = {"cFamiliar", "cFamiliarWarrior", "cFamiliarMerchant"};
const std::set<std::string> k_witch_counting_cards = {
    "cSoulTrainer",        "cWitchsSanctumArmor",   "cWitchsSanctumAttack",  "cChefSanctumArmor",
    "cChefSanctumAttack",  "cChaosSanctumArmor",    "cChaosSanctumAttack",   "cPhoenixSanctumArmor",
    "cPhoenixSanctumAttack"};
// The cards that take a city row as the one witch card of their stack when the row's own
// ingredient is another card.
const std::set<std::string> k_lone_city_witches = {"cFamiliarMerchant", "cFamiliarWarrior", "cWitch",
                                                   "cFamiliarPhoenix", "cFamiliarEnvoy"};

struct Row {
    int line = 0;
    std::string type;
    bool stackable = false;
};

std::string recipe_text(const Recipe& r)
{
    std::string out = "recipeList row " + std::to_string(r.row) + " (" + r.key;
    if (!r.city.empty()) out += " at " + r.city;
    out += " from";
    for (size_t i = 0; i < r.inputs.size(); ++i) out += (i ? ", " : " ") + r.inputs[i];
    return out + ")";
}

// What the rules ask of the card rows, gathered before anything is compared so that each fault
// is named once with the first record that needs it.
class Needs {
public:
    explicit Needs(const std::map<std::string, Row>& rows) : m_rows(rows) {}

    // The key's type must be one of `types`.
    void type_in(const std::string& key, const std::set<std::string>& types, const std::string& why, const std::string& by)
    {
        const Row* row = find(key);
        if (row && !types.count(row->type)) {
            std::string allowed;
            for (const std::string& t : types) allowed += (allowed.empty() ? "" : " or ") + t;
            add(key, *row, "type " + row->type + ", must be " + allowed + ": " + why, by);
        }
    }
    void type_not(const std::string& key, const std::string& type, const std::string& why, const std::string& by)
    {
        const Row* row = find(key);
        if (row && row->type == type) add(key, *row, "type " + type + ", must not be: " + why, by);
    }
    void stackable(const std::string& key, const std::string& why, const std::string& by)
    {
        const Row* row = find(key);
        if (row && !row->stackable) add(key, *row, "not stackable, must be: " + why, by);
    }
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        for (const auto& [fault, by] : m_faults) {
            std::string line = fault + " (" + by.front();
            if (by.size() > 1) line += " and " + std::to_string(by.size() - 1) + " more";
            out.push_back(line + ")");
        }
        return out;
    }

private:
    const Row* find(const std::string& key) const
    {
        const auto it = m_rows.find(key);
        return it == m_rows.end() ? nullptr : &it->second;
    }
    void add(const std::string& key, const Row& row, const std::string& what, const std::string& by)
    {
        const std::string fault = "card_stats.csv row " + std::to_string(row.line) + " (" + key + "): " + what;
        auto& list = m_faults[fault];
        if (std::find(list.begin(), list.end(), by) == list.end()) list.push_back(by);
    }

    const std::map<std::string, Row>& m_rows;
    std::map<std::string, std::vector<std::string>> m_faults;
};

// A city row: the card goes into the one slot of a faerie city, which takes only stackable witch
// and resource cards that are no chests, and the row starts only when the card is among the
// cards it records (a witch card never is) or is the lone witch card the row is taken for.
void city_row(const Recipe& r, const Tables& t, Needs& needs, std::vector<std::string>& out)
{
    const std::string by = recipe_text(r);
    needs.type_in(r.city, {"City"}, "a city row works only in a slot whose owner is a City card", by);
    if (r.inputs.size() != 1) {
        out.push_back(by + ": a city row takes the one card in the city slot");
        return;
    }
    const std::string& card = r.inputs[0];
    const auto chest = [&](const std::vector<std::string>& keys) {
        return std::find(keys.begin(), keys.end(), card) != keys.end();
    };
    if (chest(t.chest_cards) || chest(t.special_chest_cards)) out.push_back(by + ": a chest never goes into a city slot");
    needs.stackable(card, "a city slot takes only stackable cards", by);
    if (k_lone_city_witches.count(card))
        needs.type_in(card, {"Witch"}, "the city rows take it as the one witch card in the slot", by);
    else
        needs.type_in(card, {"Resource"},
                      "a city slot takes witch and resource cards, and a city row starts only on a card it "
                      "records, which a witch card never is",
                      by);
}

void other_row(const Recipe& r, Needs& needs)
{
    const std::string by = recipe_text(r);
    if (r.inputs.empty()) return;
    if (r.type == "building") {
        needs.type_in(r.inputs[0], {"Building"},
                      "a building row starts only on its building in a village slot, and those slots take Building cards",
                      by);
        for (size_t i = 1; i < r.inputs.size(); ++i)
            needs.type_not(r.inputs[i], "Building", "a stack holding two buildings starts no building row", by);
    }
    if (r.type == "blueprint") {
        needs.type_in(r.inputs[0], {"Blueprint"}, "a blueprint row is cast on its blueprint", by);
        for (size_t i = 1; i < r.inputs.size(); ++i)
            needs.type_not(r.inputs[i], "Blueprint", "a stack holding two blueprints starts no blueprint row", by);
    }
    // Witch cards stand for inputs but are never recorded; the start needs every input recorded
    // unless the row counts the stack's witch cards off.
    const bool counts_witches =
        k_witch_counting_cards.count(r.inputs[0]) > 0 ||
        std::any_of(r.inputs.begin(), r.inputs.end(), [](const std::string& k) { return k_familiar_inputs.count(k) > 0; });
    if (!counts_witches)
        for (const std::string& k : r.inputs)
            needs.type_not(k, "Witch", "a witch card is never recorded, and this row needs every input recorded", by);
    if (r.inputs.size() > 1)
        for (const std::string& k : r.inputs) needs.stackable(k, "the row's cards are stacked on one another", by);
}

}  // namespace

std::vector<std::string> Check(const Tables& tables, const std::string& card_csv)
{
    std::vector<std::string> out;
    std::map<std::string, Row> rows;
    const auto csv = content_check::ReadCsv(card_csv);
    for (size_t r = 1; r < csv.size(); ++r) {
        const auto& f = csv[r];
        if (f.size() <= k_stackable || rows.count(f[k_key])) continue;  // the content check names these
        rows[f[k_key]] = Row{int(r), f[k_type], f[k_stackable] == "1"};
    }
    Needs needs(rows);
    for (const Recipe& r : tables.recipes) {
        if (r.type == "city")
            city_row(r, tables, needs, out);
        else
            other_row(r, needs);
    }
    // A chest takes only resource cards, and never a corpse; a chest made holding a kind takes
    // nothing else.
    for (const auto& [chest, holds] : tables.chest_holds) {
        if (holds.empty()) continue;
        const std::string by = chest + ", made holding " + holds;
        if (holds == "cCorpse") out.push_back(by + ": a chest never takes a corpse");
        needs.type_in(holds, {"Resource"}, "a chest takes only Resource cards", by);
    }
    const auto found = needs.lines();
    out.insert(out.end(), found.begin(), found.end());
    return out;
}

}  // namespace card_rules_check
