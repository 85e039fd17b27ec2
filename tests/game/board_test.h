// A test on the board fixture game (board_fixture.h) with the calls card rule tests make all the
// time: built-ins and scripts by name, instance variables and globals read and written, cards
// put on the board directly (without creation rules) and cards made by create_card.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/script/knl/knl.h"
#include "tests/game/board_fixture.h"
#include "tests/support/scenario/scenario.h"

namespace board_fixture {

class BoardTest : public ::testing::Test {
protected:
    explicit BoardTest(scenario::Options o = Options()) : s(std::move(o)) {}
    void SetUp() override { ASSERT_TRUE(s.started()) << s.error(); }

    knl::Value call(const std::string& name, const std::vector<knl::Value>& args = {});
    knl::Value var(const knl::Value& instance, const std::string& name) { return Var(s, instance, name); }
    double number(const knl::Value& instance, const std::string& name) { return var(instance, name).real(); }
    std::string text(const knl::Value& instance, const std::string& name) { return var(instance, name).text(); }
    void set(const knl::Value& instance, const std::string& name, const knl::Value& v);
    knl::Value global(const std::string& name);
    void set_global(const std::string& name, const knl::Value& v);
    // A card of the key put on the board directly (no creation rules), at rest and alone.
    knl::Value card(const std::string& key, double x = -2000, double y = 0);
    // create_card with the key (or a list or list name), made by the creator given in `c`.
    // Answers the first card the call made, which is the new card itself unless the key draw
    // made one first (an exploration's unique resource); undefined when it made none.
    knl::Value create(const std::string& key, Create c = {})
    {
        c.key = key;
        return create_from(knl::Value(key), c);
    }
    knl::Value create_from(const knl::Value& key_or_list, const Create& c = {});
    // The card at position `index` of the cards' instance order.
    knl::Value card_at(int index);
    // The live cards of a key.
    int count_key(const std::string& key);
    // A list of the game manager's, by its variable name.
    knl::Value game_list(const std::string& name);
    // Replaces a ds_list's entries with the keys.
    void refill(const knl::Value& list, const std::vector<std::string>& keys);
    // The debug console's lines since `mark` that contain `part`.
    std::vector<std::string> debug_lines_since(size_t mark, const std::string& part);
    // Whether two values name the same instance.
    static bool same(const knl::Value& a, const knl::Value& b) { return a.real() == b.real(); }

    scenario::Scenario s;
};

} // namespace board_fixture
