// Helpers of the village and wall tests (see villages_fixture.h).
#include "tests/game/villages_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "knl_assets.h"
#include "tests/game/board_room.h"

using knl::Value;

namespace villages_fixture {

Value Get(scenario::Scenario& s, const Value& instance, const char* name)
{
    const scenario::Answer a = s.var(instance.real(), name);
    EXPECT_TRUE(a.ok) << name << ": " << a.error;
    return a.value;
}

double Num(scenario::Scenario& s, const Value& instance, const char* name) { return Get(s, instance, name).real(); }

bool Exists(scenario::Scenario& s, const Value& instance)
{
    return board_room::Call(s, "instance_exists", {instance}).truthy();
}

std::vector<Value> All(scenario::Scenario& s, int object)
{
    std::vector<Value> out;
    const int n = board_room::Call(s, "instance_number", {Value(object)}).to_int();
    for (int i = 0; i < n; ++i) out.push_back(board_room::Call(s, "instance_find", {Value(object), Value(i)}));
    std::sort(out.begin(), out.end(), [](const Value& a, const Value& b) { return a.real() < b.real(); });
    return out;
}

double LastCard(scenario::Scenario& s)
{
    const std::vector<Value> cards = All(s, knl_asset::object::oCard);
    return cards.empty() ? 0 : cards.back().real();
}

std::vector<std::string> KeysAfter(scenario::Scenario& s, double since, std::vector<double>* xs)
{
    std::vector<std::string> out;
    for (const Value& card : All(s, knl_asset::object::oCard))
        if (card.real() > since) {
            out.push_back(Get(s, card, "key").text());
            if (xs != nullptr) xs->push_back(Num(s, card, "x"));
        }
    return out;
}

} // namespace villages_fixture
