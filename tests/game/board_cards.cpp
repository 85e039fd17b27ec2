// The board-room card fixture (see board_cards.h).
#include "tests/game/board_cards.h"

#include "knl_assets.h"
#include "tests/game/board_room.h"
#include "tests/game/cards_fixture.h"

using board_room::Call;
using knl::Value;

namespace board_cards {

namespace {
constexpr int k_left = 1;
const int k_card = knl_asset::object::oCard;
} // namespace

void BoardCards::SetUp()
{
    game = board_room::Board();
    ASSERT_TRUE(game);
    game->mouse_move(10, 10);
    game->step(1);
}

Value BoardCards::var(const Value& instance, const char* name)
{
    const scenario::Answer a = game->var(instance.real(), name);
    EXPECT_TRUE(a.ok) << name << ": " << a.error;
    return a.value;
}

void BoardCards::set(const Value& instance, const char* name, const Value& v)
{
    EXPECT_TRUE(game->set_var(instance.real(), name, v).ok) << name;
}

Value BoardCards::global(const char* name) { return game->global(name).value; }

void BoardCards::set_global(const char* name, const Value& v) { EXPECT_TRUE(game->set_global(name, v).ok) << name; }

bool BoardCards::exists(const Value& instance) { return Call(s(), "instance_exists", {instance}).truthy(); }

int BoardCards::count(int object) { return Call(s(), "instance_number", {Value(object)}).to_int(); }

std::vector<Value> BoardCards::all_of(const std::string& key)
{
    std::vector<Value> out;
    for (int i = 0; i < count(k_card); ++i) {
        const Value c = Call(s(), "instance_find", {Value(k_card), Value(i)});
        if (text(c, "key") == key) out.push_back(c);
    }
    return out;
}

Value BoardCards::make(const char* key, double x, double y, const Value& target, bool jump)
{
    const int before = count(k_card);
    const scenario::Answer a = cards_fixture::CallAs(
        s(), cards_fixture::GameObject(s()), "create_card",
        {Value(key), Value(x), Value(y), Value(jump), Value(!target.is_undefined()), Value(), target, Value()});
    EXPECT_TRUE(a.ok) << key << ": " << a.error;
    EXPECT_GT(count(k_card), before) << key;
    return Call(s(), "instance_find", {Value(k_card), Value(before)});
}

void BoardCards::point(double x, double y)
{
    ASSERT_TRUE(game->mouse_move_board(x, y)) << game->error();
    game->step(1);
}

void BoardCards::drag(double from_x, double from_y, double to_x, double to_y)
{
    point(from_x, from_y);
    game->mouse_button(k_left, true);
    game->step(1);
    for (int i = 1; i <= 4; ++i) point(from_x + (to_x - from_x) * i / 4, from_y + (to_y - from_y) * i / 4);
    game->step(2);
    game->mouse_button(k_left, false);
    game->step(2);
}

int BoardCards::lines_since(size_t from, const std::string& part)
{
    int n = 0;
    const std::vector<std::string> log = game->log();
    for (size_t i = from; i < log.size(); ++i)
        if (log[i].find(part) != std::string::npos) ++n;
    return n;
}

} // namespace board_cards
