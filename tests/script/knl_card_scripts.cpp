// Card scripts in the game-script layer: a struct literal with a method, built-ins and another
// script called from a loop, a throw caught by the caller, and the call stack. Each script's
// source in the scripting language stands above it.
#include "tests/script/knl_card_scripts.h"

#include "engine/script/knl/knl.h"

using namespace knl;

namespace {

Var suit{"suit"};
Var rank{"rank"};
Var describe{"describe"};
Var message{"message"};

Fn array_length{"array_length"};
Fn string{"string"};
Fn show_debug_message{"show_debug_message"};
Fn debug_get_callstack{"debug_get_callstack"};
Fn card_value{"card_value"};
Fn draw_card{"draw_card"};
Fn where_am_i{"where_am_i"};

// function() { return string(rank) + " of " + suit; }  (declared in make_card's struct literal)
KNL_METHOD(make_card_describe)
{
    return f.ret(string(f[rank]) + " of " + f[suit]);
}

} // namespace

// function make_card(_suit, _rank) {
//     return { suit: _suit, rank: _rank, describe: function() { ... } };
// }
KNL_SCRIPT(make_card)
{
    return f.ret(Struct({{suit, f.arg(0)}, {rank, f.arg(1)}, {describe, Method(make_card_describe)}}));
}

// function card_value(card) {
//     if (card.rank == 1) return 11;
//     if (card.rank > 10) return 10;
//     return card.rank;
// }
KNL_SCRIPT(card_value)
{
    Value card = f.arg(0);
    if (card[rank] == 1) return f.ret(11);
    if (card[rank] > 10) return f.ret(10);
    return f.ret(card[rank]);
}

// function hand_value(hand) {
//     var total = 0;
//     for (var i = 0; i < array_length(hand); ++i) total += card_value(hand[i]);
//     return total;
// }
KNL_SCRIPT(hand_value)
{
    Value hand = f.arg(0);
    Value total = 0;
    for (Value i = 0; i < array_length(hand); ++i) total += card_value(hand[i]);
    return f.ret(total);
}

// function draw_card(deck) {
//     if (array_length(deck) == 0) throw { message: "the deck is empty" };
//     return deck[0];
// }
KNL_SCRIPT(draw_card)
{
    Value deck = f.arg(0);
    if (array_length(deck) == 0) Throw(Struct({{message, "the deck is empty"}}));
    return f.ret(deck[0]);
}

// function safe_draw(deck) {
//     try { return draw_card(deck); }
//     catch (e) { show_debug_message(e.message); return undefined; }
// }
KNL_SCRIPT(safe_draw)
{
    try {
        return f.ret(draw_card(f.arg(0)));
    } catch (const Thrown& e) {
        show_debug_message(Caught(e)[message]);
        return f.ret();
    }
}

// function try_call(fn) {
//     try { fn(); return "called"; }
//     catch (e) { return e.message; }
// }
KNL_SCRIPT(try_call)
{
    try {
        f.arg(0)();
        return f.ret("called");
    } catch (const Thrown& e) {
        return f.ret(Caught(e)[message]);
    }
}

// function deal() {        // line 1
//     return where_am_i(); // line 2
// }
KNL_SCRIPT(deal)
{
    f.line(1);
    return f.ret(where_am_i());
}

// function where_am_i() { return debug_get_callstack(); }
KNL_SCRIPT(where_am_i)
{
    f.line(0);
    return f.ret(debug_get_callstack());
}

const CardScriptRow k_CardScripts[] = {
    {"make_card", knl_Script_make_card},   {"card_value", knl_Script_card_value},
    {"hand_value", knl_Script_hand_value}, {"draw_card", knl_Script_draw_card},
    {"safe_draw", knl_Script_safe_draw},   {"try_call", knl_Script_try_call},
    {"deal", knl_Script_deal},             {"where_am_i", knl_Script_where_am_i},
};
const int k_CardScriptCount = int(sizeof k_CardScripts / sizeof k_CardScripts[0]);
