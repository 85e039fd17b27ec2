#include "bench/card_bench_board.h"

#include "knl_assets.h"

namespace card_bench {

using knl::Value;

Value call(scenario::Scenario& s, const std::string& name, const std::vector<Value>& args)
{
    return s.call(name, args).value;
}

Value make_card(scenario::Scenario& s, const char* key, double x, double y, bool auto_stack, const Value& stack_target)
{
    const Value before = call(s, "instance_number", {Value(knl_asset::object::oCard)});
    const Value manager = call(s, "instance_find", {Value(knl_asset::object::oGame), Value(0)});
    const Value bound = call(s, "method", {manager, s.global("create_card").value});
    Value args = knl::Array({Value(key), Value(x), Value(y), Value(false), Value(auto_stack), Value(), stack_target,
                             Value()});
    call(s, "method_call", {bound, args});
    return call(s, "instance_find", {Value(knl_asset::object::oCard), before});
}

bool enter_board(scenario::Scenario& s, benchmark::State& bench)
{
    if (!s.started()) {
        bench.SkipWithError(s.error().c_str());
        return false;
    }
    s.step(1);
    call(s, "game_init");
    const Value transition = call(s, "instance_create_layer", {Value(0), Value(0), Value("Instances"),
                                                               Value(knl_asset::object::oRoomTransition)});
    s.set_var(transition.real(), "loadSave", Value(true));
    call(s, "room_goto", {Value(knl_asset::room::Main)});
    s.step(2);
    call(s, "instance_destroy", {transition});
    if (s.global("room").value.to_int() != knl_asset::room::Main) {
        bench.SkipWithError("the board room did not start");
        return false;
    }
    return true;
}

} // namespace card_bench
