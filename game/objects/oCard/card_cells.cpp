// The global object's cells and the card's own variables read where they lie.
#include "game/objects/oCard/card_cells.h"

#include "engine/core/gc.h"
#include "engine/core/instance.h"

using namespace knl;

namespace card_step {

namespace {

// Whether Member::get takes the cell as it lies (see plain_cell): no struct, accessor or array.
bool plain(const RValue* cell)
{
    return !cell->Is(RValueKind::Object) && !cell->Is(RValueKind::Accessor) && !cell->Is(RValueKind::Array);
}

} // namespace

const RValue* global_cell(const Var& var)
{
    QJObjectBase* const holder = g_GlobalObject;
    if (holder == nullptr) return nullptr;
    const int32_t id = var.id();
    if (id < Member::k_FirstVariableId) return holder->FindMemberById(id);
    return cell_of(holder, var);
}

Value own(const Frame& f, const Var& var)
{
    const RValue* cell = own_cell(f, var);
    if (cell != nullptr && plain(cell)) return cell->Is(RValueKind::Unset) ? Value() : Value(*cell);
    return f[var].get();
}

bool own_flag(const Frame& f, const Var& var)
{
    const RValue* cell = own_cell(f, var);
    if (cell != nullptr && plain(cell)) return !cell->Is(RValueKind::Unset) && Value::View(*cell).truthy();
    return f[var].get().truthy();
}

} // namespace card_step
