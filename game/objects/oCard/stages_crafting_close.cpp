// oCard, Step: the end of a completed recipe. The ingredients are used up, but for the cards that
// outlast their recipes: ordinary blueprints (which only sparkle), buildings that made their own
// building output, enemies, witches working a city, a handful of lasting cards and the witch card
// herself; a capricorn pen uses nothing up. Then the stack is restacked, the quest cards on the
// board check whether this completion fulfils them, and the holder's recipe is cleared.
#include "engine/script/knl/knl.h"
#include "game/objects/oCard/card_step.h"
#include "game/objects/oCard/crafting.h"
#include "knl_assets.h"
#include "game/objects/oCard/card_cells.h"

using namespace knl;

namespace {

Var id{"id"}, key{"key"}, type{"type"};
Var recipeOutputKey{"recipeOutputKey"}, recipeOutputType{"recipeOutputType"}, recipeCardIDs{"recipeCardIDs"};
Var manualRecipeCheck{"manualRecipeCheck"}, timer{"timer"}, stackCardIDs{"stackCardIDs"};
Var questFulfilled{"questFulfilled"}, cardTop{"cardTop"}, cardBelow{"cardBelow"};
Var wonders_base_list{"wonders_base_list"}, wonders_mid_list{"wonders_mid_list"};
// Globals, read live.
Var uniqueSpellCards{"uniqueSpellCards"}, witchCard{"witchCard"}, questIDList{"questIDList"};

Fn ds_exists{"ds_exists"};
Fn ds_list_size{"ds_list_size"};
Fn ds_list_find_value{"ds_list_find_value"};
Fn ds_list_find_index{"ds_list_find_index"};
Fn ds_list_delete{"ds_list_delete"};
Fn instance_destroy{"instance_destroy"};
Fn card_type_get{"card_type_get"};
Fn restack{"restack"};
Fn sound_limiter{"sound_limiter"};

namespace object = knl_asset::object;
namespace sound = knl_asset::sound;
const Value k_game = object::oGame;

using card_step::exists;
using card_step::in_keys;

bool listed(const Value& list, const Value& k) { return ds_list_find_index(list, k) != -1; }

// An ordinary blueprint teaches its recipe and stays; the wonders of the first two tiers and the
// blueprints that exist once per run are spent.
bool blueprint_stays(Frame& f)
{
    if (!card_step::text_is(f, type, "Blueprint")) return false;
    const Value own = f[key];
    return !listed(k_game[wonders_base_list], own) && !listed(k_game[wonders_mid_list], own) &&
           !in_keys(uniqueSpellCards, own);
}

// Whether the ingredient (self) is used up, by the tests in their order. The holder's key is
// read before the walk: the holder is itself an ingredient, and once it is destroyed its id no
// longer names it.
bool used_up(Frame& f, const Value& holder_key)
{
    const Value own = f[key];
    const Value own_output = f[recipeOutputKey];
    const Value own_kind = f[recipeOutputType];
    // A building survives the building recipes it makes itself, but for the two that spend it.
    const bool spent_building = !card_step::text_is(f, type, "Building") ||
                                (own == "cVillageUpgrade" && own_output == "cVillageUpgrade") ||
                                (own == "cDarkRitual" && own_output == "cDarkRitual") || own_kind != "building";
    if (!spent_building) return false;
    if (card_step::text_is(f, type, "Enemy")) return false;
    if (own_kind == "city" && card_step::text_is(f, type, "Witch")) return false;
    if (holder_key == "cCapriPen") return false;
    if (own == "cAncientEmpireFriendly" || own == "cCauldron" || own == "cFlameOfFriendship" || own == "cFlameOfTrade")
        return false;
    return f[id] != global[witchCard];
}

// Takes the card (self) out of its own stack list when it is listed there.
void unlist_self(Frame& f)
{
    const Value list = f[stackCardIDs];
    if (!ds_exists(list, ds_type_list).truthy()) return;
    const Value at = ds_list_find_index(list, f[id]);
    if (at != -1) ds_list_delete(list, at);
}

// A used-up ingredient (self) that is still the top of a stack hands the top to the card it lies
// on. The ingredient need not lie in the holder's stack any more: the player may have lifted it
// off, with the card it lies on, in the frame the recipe completed. The holder's own stack is
// relinked by the restack that follows, but a stack in the player's hand is not, and its cards
// would go on naming a card that is gone as their top; laid down again, that stack would pass
// the gone top on to the stack it joins and leave it forked.
void hand_the_top_down(Frame& f)
{
    const Value me = f[id];
    const Value below = f[cardBelow];
    if (below == noone.number || !exists(below)) return;
    With(Value(object::oCard), [&] {
        if (f[id] != me && f[cardTop] == me) f[cardTop] = below;
    });
}

// The quest cards a completion fulfils, by the quest's key.
bool fulfils(const Value& quest_key, Frame& f, const Value& acting)
{
    const Value made = f[recipeOutputKey];
    const Value kind = f[recipeOutputType];
    const Value acting_key = acting != -1 ? Value(acting[key]) : Value();
    if (quest_key == "cCouncilQuest4") return card_type_get(made) == "Building";
    if (quest_key == "cCouncilQuest6") return kind == "city" && acting != -1 && acting_key == "cFamiliarMerchant";
    if (quest_key == "cCouncilQuest7") return kind == "city" && acting != -1 && acting_key == "cFamiliarWarrior";
    if (quest_key == "cCouncilQuest8") return kind == "blueprint" && acting != -1 && acting_key == "cFamiliarApprentice";
    if (quest_key == "cAncientQuest1") return made == "cFirstWaypoint";
    if (quest_key == "cAncientQuest2") return card_type_get(made) == "Village";
    return false;
}

} // namespace

namespace crafting {

void consume_ingredients(Frame& f)
{
    const Value list = f[recipeCardIDs];
    if (!ds_exists(list, ds_type_list).truthy()) return;
    const Value holder_key = f[key];
    for (int i = 0; Value(i) < ds_list_size(list); ++i) {
        const Value card = ds_list_find_value(list, i);
        if (!exists(card)) continue;
        With(card, [&] {
            if (blueprint_stays(f)) {
                sparkle_on(f[id]);
                return;
            }
            if (!used_up(f, holder_key)) return;
            hand_the_top_down(f);
            instance_destroy();
            unlist_self(f);
        });
    }
}

void close(Frame& f)
{
    f[manualRecipeCheck] = true;
    restack();
    if (card_step::text_is(f, recipeOutputType, "quest")) sound_limiter(sound::sndQuestChime);
    const Value acting = acting_card(f);
    const Value quests = global[questIDList];
    for (int i = 0; Value(i) < ds_list_size(quests); ++i) {
        const Value quest = ds_list_find_value(quests, i);
        if (!exists(quest)) continue;
        if (fulfils(quest[key], f, acting)) quest[questFulfilled] = true;
    }
    f[recipeOutputKey] = -1;
    f[recipeOutputType] = -1;
    f[timer] = -1;
}

} // namespace crafting
