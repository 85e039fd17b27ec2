// The board test's calls (see board_test.h).
#include "tests/game/board_test.h"

#include "knl_assets.h"
#include "tests/game/cards_fixture.h"

using knl::Value;

namespace board_fixture {

Value BoardTest::call(const std::string& name, const std::vector<Value>& args)
{
    const scenario::Answer a = s.call(name, args);
    EXPECT_TRUE(a.ok) << name << ": " << a.error;
    return a.value;
}

void BoardTest::set(const Value& instance, const std::string& name, const Value& v)
{
    EXPECT_TRUE(s.set_var(instance.real(), name, v).ok) << name;
}

Value BoardTest::global(const std::string& name)
{
    const scenario::Answer a = s.global(name);
    EXPECT_TRUE(a.ok) << name << ": " << a.error;
    return a.value;
}

void BoardTest::set_global(const std::string& name, const Value& v) { EXPECT_TRUE(s.set_global(name, v).ok) << name; }

Value BoardTest::create_from(const Value& key_or_list, const Create& c)
{
    const int before = Cards(s);
    CreateCardFrom(s, key_or_list, c);
    return Cards(s) > before ? card_at(before) : Value();
}

Value BoardTest::card_at(int index) { return call("instance_find", {Value(knl_asset::object::oCard), Value(index)}); }

Value BoardTest::card(const std::string& key, double x, double y) { return cards_fixture::MakeCard(s, key, x, y); }

int BoardTest::count_key(const std::string& key)
{
    int n = 0;
    for (int i = 0; i < Cards(s); ++i) {
        if (Var(s, card_at(i), "key").text() == key) ++n;
    }
    return n;
}

Value BoardTest::game_list(const std::string& name) { return Var(s, cards_fixture::GameObject(s), name); }

void BoardTest::refill(const Value& list, const std::vector<std::string>& keys)
{
    call("ds_list_clear", {list});
    for (const std::string& k : keys) call("ds_list_add", {list, Value(k)});
}

std::vector<std::string> BoardTest::debug_lines_since(size_t mark, const std::string& part)
{
    std::vector<std::string> out;
    const std::vector<std::string> log = s.debug_log();
    for (size_t i = mark; i < log.size(); ++i)
        if (log[i].find(part) != std::string::npos) out.push_back(log[i]);
    return out;
}

} // namespace board_fixture
