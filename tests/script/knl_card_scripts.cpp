// Card scripts in the game-script layer: a struct literal with a method, built-ins and another
// script called from a loop, a throw caught by the caller, the call stack, constructors with
// statics and inheritance, `new`, and `with` over the room. Each script's source in the
// scripting language stands above it.
#include "tests/script/knl_card_scripts.h"

#include "engine/script/knl/knl.h"

using namespace knl;

namespace {

Var suit{"suit"};
Var rank{"rank"};
Var describe{"describe"};
Var message{"message"};
Var hp{"hp"};
Var face{"face"};

Fn array_length{"array_length"};
Fn string{"string"};
Fn show_debug_message{"show_debug_message"};
Fn debug_get_callstack{"debug_get_callstack"};
Fn card_value{"card_value"};
Fn draw_card{"draw_card"};
Fn where_am_i{"where_am_i"};
Fn Card{"Card"};

int g_card_statics_set = 0;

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

namespace {

// function() { return string(rank) + " of " + suit; }   (Card's static describe)
KNL_METHOD(card_describe)
{
    return f.ret(string(f[rank]) + " of " + f[suit]);
}

} // namespace

int CardStaticsSetCount() { return g_card_statics_set; }

// function Card(_suit, _rank) constructor {
//     static describe = function() { ... };
//     suit = _suit;
//     rank = _rank;
// }
KNL_CONSTRUCTOR(Card)
{
    if (f.statics_once()) {
        ++g_card_statics_set;
        f.statics()[describe] = Method(card_describe);
    }
    f[suit] = f.arg(0);
    f[rank] = f.arg(1);
    return f.ret();
}

// function FaceCard(_suit, _rank, _face) : Card(_suit, _rank) constructor {
//     face = _face;
// }
KNL_CONSTRUCTOR(FaceCard)
{
    f.inherit(Card, f.arg(0), f.arg(1));
    f[face] = f.arg(2);
    return f.ret();
}

// function new_card(_suit, _rank) { return new Card(_suit, _rank); }
KNL_SCRIPT(new_card)
{
    return f.ret(New(Card, f.arg(0), f.arg(1)));
}

// function damage_all(amount) {
//     var hit = 0;
//     with (all) { hp -= amount; hit += 1; }
//     return hit;
// }
KNL_SCRIPT(damage_all)
{
    Value amount = f.arg(0);
    Value hit = 0;
    With(all, [&] {
        f[hp] -= amount;
        hit += 1;
    });
    return f.ret(hit);
}

// function find_wounded(limit) {
//     var found = noone;
//     with (all) { if (hp < limit) { found = self; break; } }
//     return found;
// }
KNL_SCRIPT(find_wounded)
{
    Value limit = f.arg(0);
    Value found = noone.number;
    With(all, [&] {
        if (f[hp] < limit) {
            found = f.self();
            return false;  // break
        }
        return true;
    });
    return f.ret(found);
}

const CardScriptRow k_CardScripts[] = {
    {"make_card", knl_Script_make_card},   {"card_value", knl_Script_card_value},
    {"hand_value", knl_Script_hand_value}, {"draw_card", knl_Script_draw_card},
    {"safe_draw", knl_Script_safe_draw},   {"try_call", knl_Script_try_call},
    {"deal", knl_Script_deal},             {"where_am_i", knl_Script_where_am_i},
    {"Card", knl_Script_Card, true},       {"FaceCard", knl_Script_FaceCard, true},
    {"new_card", knl_Script_new_card},     {"damage_all", knl_Script_damage_all},
    {"find_wounded", knl_Script_find_wounded},
};
const int k_CardScriptCount = int(sizeof k_CardScripts / sizeof k_CardScripts[0]);
