// oCard: the freeing of the card's two lists. A card that destroys itself in its own step keeps
// them until the step's last stage, since the stages after its destruction still run with its
// variables; every other way a card goes (destroyed by another instance, or removed without its
// Destroy event when a game loads or the room ends) frees them in its Clean Up event. Each
// freed handle is set to -1 at once: a freed handle may come to name another list, which must
// not be freed a second time.
#include "engine/script/knl/knl.h"
#include "game/objects/oCard/card_step.h"

using namespace knl;

namespace {

Var id{"id"}, recipeCardIDs{"recipeCardIDs"}, stackCardIDs{"stackCardIDs"}, dsCleanup{"dsCleanup"};
Var celestialSurface1{"celestialSurface1"};

Fn ds_exists{"ds_exists"};
Fn ds_list_destroy{"ds_list_destroy"};
Fn surface_exists{"surface_exists"};
Fn surface_free{"surface_free"};

void free_list(Frame& f, const Var& list)
{
    const Value handle = f[list];
    if (handle == -1) return;
    if (ds_exists(handle, ds_type_list).truthy()) ds_list_destroy(handle);
    f[list] = -1;
}

void free_lists(Frame& f)
{
    free_list(f, recipeCardIDs);
    free_list(f, stackCardIDs);
}

} // namespace

namespace card_step {

void list_cleanup(Frame& f, Run&) { free_lists(f); }

} // namespace card_step

KNL_EVENT(oCard, CleanUp, 0)
{
    // The celestial link effect's surface is made by the drawing; it goes with the card.
    if (surface_exists(f[celestialSurface1]).truthy()) surface_free(f[celestialSurface1]);
    f[celestialSurface1] = noone.number;
    // A card destroying itself in its own step asked for its lists to be freed by the step's
    // last stage (its Destroy event set dsCleanup); they are still in use until then.
    if (card_step::stepping(f[id].get().real()) && f[dsCleanup].get().truthy()) return;
    free_lists(f);
}
