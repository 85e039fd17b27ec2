// Script file game_data_records: the constructors of the four records the game manager keeps
// its static content in (a text, a card, a recipe, a prerequisite), and the file's initialiser.
// Every record is a new struct whose members are set in the order the rest of the game reads
// them; an argument not passed leaves its member undefined, and the two optional members, a
// recipe's city and a prerequisite's witch, exist only on the records that are given one.
#include <iterator>

#include "engine/script/knl/knl.h"

using namespace knl;

namespace {

Fn string_record{"string_record"};
Fn card_record{"card_record"};
Fn recipe_record{"recipe_record"};
Fn prerequisite_record{"prerequisite_record"};
Var v_string_record{"string_record"};
Var v_card_record{"card_record"};
Var v_recipe_record{"recipe_record"};
Var v_prerequisite_record{"prerequisite_record"};

Var key{"key"};
// A text record's languages.
Var english{"english"};
Var german{"german"};
Var polish{"polish"};
Var french{"french"};
// A card record's statistics and texts.
Var name{"name"};
Var desc{"desc"};
Var flavor{"flavor"};
Var sprite{"sprite"};
Var color{"color"};
Var value{"value"};
Var hp{"hp"};
Var attack{"attack"};
Var type{"type"};
Var stackable{"stackable"};
Var witch{"witch"};
Var nameDE{"nameDE"};
Var descDE{"descDE"};
Var flavorDE{"flavorDE"};
Var namePL{"namePL"};
Var descPL{"descPL"};
Var flavorPL{"flavorPL"};
Var nameFR{"nameFR"};
Var descFR{"descFR"};
Var flavorFR{"flavorFR"};
// A recipe's and a prerequisite's own members.
Var recipe{"recipe"};
Var city{"city"};
Var craftTime{"craftTime"};
Var required{"required"};

const Var* const k_string_members[] = {&key, &english, &german, &polish, &french};
const Var* const k_card_members[] = {&key,      &name,     &desc,   &flavor,   &sprite, &color,  &value,
                                     &hp,       &attack,   &type,   &stackable, &witch, &nameDE, &descDE,
                                     &flavorDE, &namePL,   &descPL, &flavorPL, &nameFR, &descFR, &flavorFR};

// Each argument into the member of its place, in order.
template <size_t N>
void set_in_order(Frame& f, const Var* const (&members)[N])
{
    for (size_t i = 0; i < N; ++i) f[*members[i]] = f.arg(int(i));
}

} // namespace

// string_record(key, english, german, polish, french)
KNL_CONSTRUCTOR(string_record)
{
    set_in_order(f, k_string_members);
    return f.ret();
}

// card_record(key, name, desc, flavor, sprite, color, value, hp, attack, type, stackable, witch,
//             nameDE, descDE, flavorDE, namePL, descPL, flavorPL, nameFR, descFR, flavorFR)
KNL_CONSTRUCTOR(card_record)
{
    static_assert(std::size(k_card_members) == 21);
    set_in_order(f, k_card_members);
    return f.ret();
}

// recipe_record(key, recipe, type, craftTime, city): the city comes last among the arguments
// because only the faerie cities' rows have one, but it is set before the craft time, as the
// members stand. The recipe array is kept as given: every caller makes a new one per record.
KNL_CONSTRUCTOR(recipe_record)
{
    f[key] = f.arg(0);
    f[recipe] = f.arg(1);
    f[type] = f.arg(2);
    if (const Value c = f.arg(4); !c.is_undefined()) f[city] = c;
    f[craftTime] = f.arg(3);
    return f.ret();
}

// prerequisite_record(key, required, witch): required is an array of keys or noone; a record
// without a witch restricts no witch, so it has no witch member at all.
KNL_CONSTRUCTOR(prerequisite_record)
{
    f[key] = f.arg(0);
    f[required] = f.arg(1);
    if (const Value w = f.arg(2); !w.is_undefined()) f[witch] = w;
    return f.ret();
}

// Binds the four names to their constructors, in the order the file declares them.
KNL_GLOBAL_SCRIPT(game_data_records)
{
    const Value self = f.self();
    global[v_string_record] = Bind(string_record.method(), self);
    global[v_card_record] = Bind(card_record.method(), self);
    global[v_recipe_record] = Bind(recipe_record.method(), self);
    global[v_prerequisite_record] = Bind(prerequisite_record.method(), self);
}
