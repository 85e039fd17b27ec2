// Script file card_helpers, recipe matching: which record of the recipe list a stack of cards
// crafts. The card gathers its stack, walks `recipeList` from its first record and takes the first
// record whose ingredients the stack holds; the rules then refuse it, throw the witch card off a
// deadly enemy, or start it with its crafting time (card_helpers_recipe_rules.cpp and
// card_helpers_recipe_time.cpp).
#include <cstring>

#include "engine/script/knl/knl.h"
#include "game/scripts/cards/card_recipe.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var id{"id"};
Var key{"key"};
Var type{"type"};
Var cardTop{"cardTop"};
Var cardTopPrevious{"cardTopPrevious"};
Var buildingSlotID{"buildingSlotID"};
Var buildingSlotIDPrevious{"buildingSlotIDPrevious"};
Var manualRecipeCheck{"manualRecipeCheck"};
Var citySlot{"citySlot"};
Var originVillage{"originVillage"};
Var timer{"timer"};
Var timerStart{"timerStart"};
Var recipeOutputKey{"recipeOutputKey"};
Var recipeOutputType{"recipeOutputType"};
Var recipeWitchID{"recipeWitchID"};
Var recipeCardIDs{"recipeCardIDs"};
Var recipeSourceCardID{"recipeSourceCardID"};
Var recipeCorpseID{"recipeCorpseID"};

// Record fields.
Var recipe{"recipe"};
Var city{"city"};

Var recipeList{"recipeList"};
Var summonFamiliarPortals{"summonFamiliarPortals"};
Var currentWitch{"currentWitch"};

Fn crafting_reset{"crafting_reset"};
Fn phoenix_building_check{"phoenix_building_check"};
Fn array_contains{"array_contains"};
Fn ds_list_add{"ds_list_add"};
Fn instance_exists{"instance_exists"};

const Value k_card = knl_asset::object::oCard;

// Cards that craft lying alone, besides the summoning portals.
const char* const k_lone_crafters[] = {"cSummonBeacon", "cSummonVoid",  "cAncientEmpireFriendly",
                                       "cStorageChest", "cVoidWarning", "cLighthouse"};

// The city records a lone witch card takes without being their ingredient. An empty city means
// any; `also` is the further condition of the row, when it has one.
struct LoneWitchRow {
    const char* witch;
    const char* city;
    const char* output;
    bool (*also)();
};
const LoneWitchRow k_lone_witch[] = {
    {"cFamiliarMerchant", "cFaerieCity0", "cRockGlem", nullptr},
    {"cFamiliarMerchant", "cFaerieCity1", "cRockGlem", nullptr},
    {"cFamiliarMerchant", "cFaerieCity2", "cFloraGlem", nullptr},
    {"cFamiliarMerchant", "cFaerieCity3", "cLightningGlem", nullptr},
    {"cFamiliarMerchant", "cFaerieCity4", "cFloraGlem", nullptr},
    {"cFamiliarMerchant", "cFaerieCity5", "cLightningGlem", nullptr},
    {"cFamiliarMerchant", "cFaerieCapital", "cBone", nullptr},
    {"cFamiliarWarrior", "", "cMoondrop", nullptr},
    {"cWitch", "", "cMoondrop", [] { return global[currentWitch] == "chaos"; }},
    {"cFamiliarPhoenix", "", "cMoondrop", [] { return phoenix_building_check("cTrainingCampPhoenix").truthy(); }},
    {"cFamiliarEnvoy", "", "cMoondrop", nullptr},
};

bool text_is(const Value& v, const char* text)
{
    if (!v.is_string()) return false;
    const RefString* s = v.raw().str;
    const size_t n = std::strlen(text);
    return size_t(s->Length()) == n && (n == 0 || std::memcmp(s->m_text, text, n) == 0);
}

// An ingredient against a card's key: strings exactly, anything else by the language's rule.
bool same_key(const RValue& ingredient, const Value& card_key)
{
    if (ingredient.Is(RValueKind::String) && card_key.is_string()) {
        const RefString* a = ingredient.str;
        const RefString* b = card_key.raw().str;
        const int32_t n = a->Length();
        return n == b->Length() && (n == 0 || std::memcmp(a->m_text, b->m_text, size_t(n)) == 0);
    }
    return Value(ingredient) == card_key;
}

// The ingredients of a record, read where they lie (the walk reads every record's, and the
// records do not change under it); the count 0 when `recipe` is no array. `held` keeps the
// array when the member had to be read through the general path.
struct Ingredients {
    const RValue* list = nullptr;
    const RValue* items = nullptr;
    int count = 0;
    Value held;
};
void read_ingredients(QJObjectBase* record, Ingredients& in)
{
    in.list = record->FindMemberById(recipe.id());
    if (in.list == nullptr) {
        in.held = Member(record, recipe.id()).get();
        in.list = &in.held.raw();
    }
    if (!in.list->Is(RValueKind::Array) || in.list->arr == nullptr) return;
    in.count = RefArray::Length(in.list->arr);
    in.items = in.count > 0 ? RefArray::Item(in.list->arr, 0) : nullptr;
}

// Pairs every ingredient with a card of its key not used yet, the ordinary cards first and then
// the witch cards, each in meeting order.
bool holds_ingredients(const cards::RecipeCheck& c, const Ingredients& in, std::vector<char>& used)
{
    const size_t plain = c.plain_keys.size();
    used.assign(plain + c.witch_keys.size(), 0);
    for (int i = 0; i < in.count; ++i) {
        const RValue& wanted = in.items[i];
        bool paired = false;
        for (size_t j = 0; j < used.size() && !paired; ++j) {
            if (used[j]) continue;
            const Value& have = j < plain ? c.plain_keys[j] : c.witch_keys[j - plain];
            if (same_key(wanted, have)) used[j] = paired = true;
        }
        if (!paired) return false;
    }
    return true;
}

// Whether a lone witch card takes the city record by the table.
bool lone_witch_may_take(const cards::RecipeCheck& c)
{
    if (c.witch_count != 1) return false;
    for (const LoneWitchRow& row : k_lone_witch)
        if (c.witch_key == row.witch) return true;
    return false;
}
bool lone_witch_takes(const cards::RecipeCheck& c, const Value& record)
{
    for (const LoneWitchRow& row : k_lone_witch) {
        if (c.witch_key != row.witch) continue;
        if (!text_is(record[key], row.output)) continue;
        if (row.city[0] != '\0' && !text_is(record[city], row.city)) continue;
        if (row.also != nullptr && !row.also()) continue;
        return true;
    }
    return false;
}

// Appends the ordinary card recorded for each ingredient, in ingredient order; witch cards that
// served are never recorded. The source and the corpse of the recipe are the last such cards.
void record_ingredients(Frame& f, const cards::RecipeCheck& c)
{
    const int count = c.ingredient_count;
    const RValue* items = count > 0 ? RefArray::Item(c.ingredients.raw().arr, 0) : nullptr;
    std::vector<char> recorded(c.plain.size(), 0);
    const Value list = f[recipeCardIDs];
    const bool ruins = c.K == "cRuinsVillage";
    const bool revival = c.K == "cSummonFamiliarRevival";
    for (int i = 0; i < count; ++i) {
        for (size_t j = 0; j < c.plain.size(); ++j) {
            if (recorded[j] || !same_key(items[i], c.plain_keys[j])) continue;
            recorded[j] = true;
            ds_list_add(list, c.plain[j]);
            if (text_is(c.plain_types[j], "Source") && !ruins) f[recipeSourceCardID] = c.plain[j];
            if (text_is(c.plain_keys[j], "cCorpse") && revival) f[recipeCorpseID] = c.plain[j];
            break;
        }
    }
}

} // namespace

// function find_recipe_for_stack(): the steps below, in order; each return leaves the card as
// far as the steps before it wrote.
KNL_SCRIPT(find_recipe_for_stack)
{
    // 1. Only a changed stack, a moved card or an asked re-check is looked at again.
    if (f[cardTopPrevious] == f[cardTop] && f[buildingSlotIDPrevious] == f[buildingSlotID] &&
        !Value(f[manualRecipeCheck]).truthy())
        return f.ret();

    // 2. Remember what ran, then start from no recipe.
    f[cardTopPrevious] = f[cardTop];
    f[buildingSlotIDPrevious] = f[buildingSlotID];
    cards::RecipeCheck c;
    c.old_timer = f[timer];
    c.old_key = f[recipeOutputKey];
    c.old_type = f[recipeOutputType];
    f[manualRecipeCheck] = false;
    crafting_reset();

    // 3. What the card is and where it lies.
    c.card = f[id];
    c.card_key = f[key];
    c.card_type = f[type];
    c.key_text = c.card_key.text();
    c.type_text = c.card_type.text();
    const Value top = f[cardTop];
    c.has_on_top = top != c.card;
    c.is_building = c.type_text == "Building";
    c.lone_crafter = array_contains(global[summonFamiliarPortals], c.card_key).truthy();
    for (const char* crafter : k_lone_crafters) c.lone_crafter = c.lone_crafter || c.key_text == crafter;
    c.slot = f[buildingSlotID];
    c.in_slot = c.slot != -1;
    // A slot that is gone is no city slot and has no village.
    if (c.in_slot && instance_exists(c.slot).truthy()) {
        c.in_city_slot = Value(c.slot[citySlot]).truthy();
        const Value village = c.slot[originVillage];
        if (village != -1 && instance_exists(village).truthy()) {
            c.village = village;
            c.village_key = Value(village[key]).text();
        }
    }
    if (!c.has_on_top && !c.is_building && !c.lone_crafter && !c.in_slot) return f.ret();

    // 4. Every card sharing the top, in instance order.
    With(k_card, [&] {
        if (f[cardTop] != top) return;
        ++c.stack_count;
        const Value member = f[id];
        const Value member_key = f[key];
        const Value member_type = f[type];
        if (text_is(member_type, "Witch")) {
            c.witch = member;
            ++c.witch_count;
            c.witches.push_back(member);
            c.witch_keys.push_back(member_key);
        } else {
            c.plain.push_back(member);
            c.plain_keys.push_back(member_key);
            c.plain_types.push_back(member_type);
        }
        if (text_is(member_type, "Blueprint")) c.blueprint = true;
        if (text_is(member_key, "cSword") || text_is(member_key, "cShield")) c.sword_or_shield = true;
        if (text_is(member_key, "cFlamebloodBlueprint")) c.flameblood = true;
        if (text_is(member_key, "cPhoenixFlameBlueprint")) c.phoenix_flame = true;
    });
    if (c.witch != -1) c.witch_key = Value(c.witch_keys.back()).text();

    // 5. The first record the stack holds; records refused later do not send the walk on. The
    // list is read where it lies (the walk runs for every changed stack, over every record).
    const Value list = global[recipeList];
    RefArray* const records = list.is_array() ? list.raw().arr : nullptr;
    const int count = records != nullptr ? RefArray::Length(records) : 0;
    const bool lone_witch = lone_witch_may_take(c);
    std::vector<char> used;
    for (int i = 0; i < count; ++i) {
        const RValue& item = *RefArray::Item(records, i);
        if (!item.Is(RValueKind::Object)) continue;  // not a record: nothing to take
        Ingredients in;
        read_ingredients(item.obj, in);
        bool matched = holds_ingredients(c, in, used);
        Value record_type;
        if (!matched && lone_witch) {
            const Value record(item);
            record_type = record[type];
            if (text_is(record_type, "city") && lone_witch_takes(c, record)) matched = c.forced = true;
        }
        if (!matched || c.stack_count < in.count) continue;
        const Value record(item);
        if (record_type.is_undefined()) record_type = record[type];
        if (c.blueprint && c.sword_or_shield && !text_is(record_type, "blueprint")) continue;
        c.record = record;
        c.out_key = record[key];
        c.out_type = record_type;
        c.K = c.out_key.text();
        c.T = c.out_type.text();
        c.ingredients = Value(*in.list);
        c.ingredient_count = in.count;
        break;
    }
    // 6.
    if (c.record.is_undefined()) return f.ret();
    record_ingredients(f, c);

    // 7. The rules that refuse the record.
    if (cards::recipe_rejection(f, c) != 0) return f.ret();

    // 8. The recipe, its kind and its caster.
    f[recipeOutputKey] = c.out_key;
    f[recipeOutputType] = c.out_type;
    f[recipeWitchID] = c.witch;

    // 9. An enemy that would kill the witch card throws her off instead.
    if (c.T == "enemy" && cards::enemy_throws_witch_off(f, c)) return f.ret();

    // 10, 11. A recipe that starts gets its time; one that does not stays shown without a timer.
    if (!cards::recipe_starts(f, c)) return f.ret();
    const cards::CraftingTime time = cards::crafting_time(f, c);
    f[timerStart] = time.start;
    f[timer] = time.left;
    return f.ret();
}
