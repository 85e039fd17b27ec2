// The global object's cells and the card's own variables read where they lie.
#include "game/objects/oCard/card_cells.h"

#include "engine/core/conversion.h"
#include "engine/core/gc.h"
#include "engine/core/instance.h"

using namespace knl;

namespace card_step {

// The general reads behind the inline ones of card_cells.h.

Value own_general(const Frame& f, const Var& var) { return f[var].get(); }

bool own_flag_general(const Frame& f, const Var& var) { return f[var].get().truthy(); }

Value global_general(const Var& var) { return global[var].get(); }

bool global_flag_general(const Var& var)
{
    const RValue* cell = global_cell(var);
    if (cell != nullptr && (cell->Is(RValueKind::Int32) || cell->Is(RValueKind::Int64))) return RValue_ToBool(cell);
    return global[var].get().truthy();
}

} // namespace card_step
