// Script file card_helpers, lookups: the card on the board that carries a key, a key's name,
// type, value and sprite from the card table, what the player knows (blueprints, made cards,
// cards seen in the compendium), which wonders stand finished, and the names of learnt
// blueprints.
#include "engine/script/knl/knl.h"
#include "game/scripts/cards/card_table.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var cardStats{"cardStats"};
Var currentLanguage{"currentLanguage"};
Var known_blueprints{"known_blueprints"};
Var known_blueprints_names{"known_blueprints_names"};
Var known_cards{"known_cards"};
Var known_cards_seen{"known_cards_seen"};
Var id{"id"};
Var key{"key"};
Var name{"name"};
Var nameDE{"nameDE"};
Var namePL{"namePL"};
Var nameFR{"nameFR"};
Var type{"type"};
Var value{"value"};
Var sprite{"sprite"};

Var wonderRecursiveArmor3{"wonderRecursiveArmor3"};
Var wonderLunatorium3{"wonderLunatorium3"};
Var wonderFatedHourglass3{"wonderFatedHourglass3"};
Var wonderVault3{"wonderVault3"};
Var wonderMysticWorkflow3{"wonderMysticWorkflow3"};
Var wonderGrandmasterAlchemist3{"wonderGrandmasterAlchemist3"};
Var wonderRadiantBeacon3{"wonderRadiantBeacon3"};
Var wonderMausoleum3{"wonderMausoleum3"};
Var wonderVoidLantern3{"wonderVoidLantern3"};
Var wonderAcceleratedRites3{"wonderAcceleratedRites3"};
Var wonderTradeConnections3{"wonderTradeConnections3"};

Fn card_name_get{"card_name_get"};
Fn array_length{"array_length"};
Fn variable_instance_exists{"variable_instance_exists"};
Fn ds_list_find_index{"ds_list_find_index"};
Fn ds_list_add{"ds_list_add"};

const Value k_card = knl_asset::object::oCard;
const Value k_game = knl_asset::object::oGame;

// The finished third tier of each wonder and the global that holds its card, in the order the
// switch tests them.
struct Wonder {
    const char* key;
    const Var& built;
};
const Wonder k_wonders[] = {
    {"cRecursiveArmor3", wonderRecursiveArmor3},
    {"cLunatorium3", wonderLunatorium3},
    {"cFatedHourglass3", wonderFatedHourglass3},
    {"cVault3", wonderVault3},
    {"cMysticWorkflow3", wonderMysticWorkflow3},
    {"cGrandmasterAlchemist3", wonderGrandmasterAlchemist3},
    {"cRadiantBeacon3", wonderRadiantBeacon3},
    {"cMausoleum3", wonderMausoleum3},
    {"cVoidLantern3", wonderVoidLantern3},
    {"cAcceleratedRites3", wonderAcceleratedRites3},
    {"cTradeConnections3", wonderTradeConnections3},
};

// One column of the first card table row with the key; undefined when no row has it.
Value column_of(const Value& wanted, const Var& column)
{
    Value record = cards::card_record_of(wanted);
    return record.is_undefined() ? Value() : Value(record[column]);
}

// Whether a list holds the key, as a true boolean.
Value listed(const Value& list, const Value& wanted) { return Value(ds_list_find_index(list, wanted) != -1); }

} // namespace

namespace cards {

const Var* wonder_global(const Value& wanted)
{
    for (const Wonder& w : k_wonders)
        if (wanted == w.key) return &w.built;
    return nullptr;
}

} // namespace cards

// function card_find(key) {
//     var found = -1;
//     with (oCard) if (variable_instance_exists(id, "key") && self.key == key) { found = id; break; }
//     return found;
// }
KNL_SCRIPT(card_find)
{
    Value wanted = f.arg(0);
    Value found = -1;
    With(k_card, [&] {
        if (variable_instance_exists(f[id], "key").truthy() && f[key] == wanted) {
            found = f[id];
            return false;
        }
        return true;
    });
    return f.ret(found);
}

// function card_name_get(key) {
//     for (var i = 0; i < array_length(global.cardStats); i++) {
//         var c = global.cardStats[i];
//         if (c.key == key) switch (global.currentLanguage) {
//             case "english": return c.name; case "german": return c.nameDE;
//             case "polish": return c.namePL; case "french": return c.nameFR;
//         }
//     }
//     return undefined;
// }
// A language outside the four lets the scan run on past the row, so the answer is undefined.
KNL_SCRIPT(card_name_get)
{
    Value wanted = f.arg(0);
    const Value table = global[cardStats];
    const int count = array_length(table).to_int();
    for (int i = 0; i < count; ++i) {
        Value c = table.at(i);
        if (c[key] != wanted) continue;
        const Value language = global[currentLanguage];
        if (language == "english") return f.ret(c[name]);
        if (language == "german") return f.ret(c[nameDE]);
        if (language == "polish") return f.ret(c[namePL]);
        if (language == "french") return f.ret(c[nameFR]);
    }
    return f.ret(Value());
}

KNL_SCRIPT(card_type_get) { return f.ret(column_of(f.arg(0), type)); }

KNL_SCRIPT(card_value_get) { return f.ret(column_of(f.arg(0), value)); }

KNL_SCRIPT(card_sprite_get) { return f.ret(column_of(f.arg(0), sprite)); }

// function blueprint_known_check(key) { return ds_list_find_index(oGame.known_blueprints, key) != -1; }
KNL_SCRIPT(blueprint_known_check) { return f.ret(listed(k_game[known_blueprints], f.arg(0))); }

KNL_SCRIPT(card_known_check) { return f.ret(listed(global[known_cards], f.arg(0))); }

KNL_SCRIPT(card_seen_check) { return f.ret(listed(global[known_cards_seen], f.arg(0))); }

// function wonder_owned_check(key) {
//     switch (key) {
//         case "cRecursiveArmor3": return global.wonderRecursiveArmor3 != -1;
//         ... one case per third-tier wonder ...
//     }
//     return false;
// }
KNL_SCRIPT(wonder_owned_check)
{
    const Var* built = cards::wonder_global(f.arg(0));
    return f.ret(Value(built != nullptr && global[*built] != -1));
}

// function add_blueprint_name(key) {
//     for (var i = 0; i < array_length(global.cardStats); i++)
//         if (global.cardStats[i].key == key) { ds_list_add(oGame.known_blueprints_names, card_name_get(key)); break; }
// }
// The name is kept in the language of the moment; a later change of language leaves it.
KNL_SCRIPT(add_blueprint_name)
{
    Value wanted = f.arg(0);
    if (!cards::card_record_of(wanted).is_undefined()) ds_list_add(k_game[known_blueprints_names], card_name_get(wanted));
    return f.ret();
}
