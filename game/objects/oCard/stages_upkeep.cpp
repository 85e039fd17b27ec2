// oCard, Step: the per-frame upkeep the step frame spells out itself: the lift and double-click
// counters, the stack spacing easing, the collapse upkeep after the building-slot stage, the
// timer bar's heights and the card's scale easing back after a hit.
#include "engine/script/builtin_registry.h"
#include "engine/script/knl/knl.h"
#include "engine/script/script_table.h"
#include "game/objects/oCard/card_step.h"
#include "game/objects/oCard/card_cells.h"

// The game's approach script (general_helpers.cpp).
RValue& knl_Script_approach(CInstance* self, CInstance* other, RValue& result, int argc, RValue** argv);

using namespace knl;

namespace {

Var y{"y"}, liftTimer{"liftTimer"}, doubleclickTimer{"doubleclickTimer"};
Var cardStackY{"cardStackY"}, cardStackYTarget{"cardStackYTarget"};
Var buildingSlotID{"buildingSlotID"}, collapsed{"collapsed"};
Var timerYDefault{"timerYDefault"}, timerYEnd{"timerYEnd"};
Var card_scale{"card_scale"}, card_scale_base{"card_scale_base"};

Fn approach{"approach"};

// Stacked cards slide towards their target offset by this much a frame.
constexpr double k_stack_spacing_speed = 6;
// A collapsed card is drawn this small.
constexpr double k_collapsed_scale = 0.15;
// The timer bar rests this far above the card, and its animation ends this far above that.
constexpr double k_timer_bar_rest = 75;
constexpr double k_timer_bar_rise = 45;
// A hit card shrinks back by this much a frame.
constexpr double k_scale_easing = 0.05;

} // namespace

namespace card_step {

void lift_timers(Frame& f, Run&)
{
    f[liftTimer] += 1;
    if (f[doubleclickTimer] > 0) f[doubleclickTimer] -= 1;
}

namespace {
// Whether a call of approach runs the game's own compiled script, with nothing around it: not
// bound to other code (as a test binds it), carrying no bytecode, and not timed by the profiler.
bool approach_is_own()
{
    if (ProfilerActive) return false;
    const CScript* script = Script_AtIndex(approach.id() - k_ScriptIdBase);
    return script != nullptr && script->m_bytecode == nullptr && script->m_compiledFunction == &knl_Script_approach;
}
} // namespace

Value approach_to(const Value& value, const Value& target, const Value& step)
{
    if (!value.is_number() || !target.is_number() || !step.is_number() || !approach_is_own())
        return approach(value, target, step);
    // The script's body, step for step.
    Value v = value;
    if (v < target) {
        v += step;
        return v > target ? target : v;
    }
    v -= step;
    return v < target ? target : v;
}

void stack_spacing(Frame& f, Run&)
{
    f[cardStackY] = approach_to(f[cardStackY], f[cardStackYTarget], k_stack_spacing_speed);
}

// Runs every frame after the building-slot placement: only a card in a slot stays collapsed.
void slot_collapse_upkeep(Frame& f, Run&)
{
    if (card_step::own(f, buildingSlotID) == -1) f[collapsed] = false;
    if (card_step::own_flag(f, collapsed)) f[card_scale] = k_collapsed_scale;
}

void timer_bar_position(Frame& f, Run&)
{
    f[timerYDefault] = f[y] - k_timer_bar_rest;
    f[timerYEnd] = f[timerYDefault] - k_timer_bar_rise;
}

void scale_easing(Frame& f, Run&) { f[card_scale] = approach_to(f[card_scale], f[card_scale_base], k_scale_easing); }

} // namespace card_step
