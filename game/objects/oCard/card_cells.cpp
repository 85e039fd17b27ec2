// The stepping card's cell cache: a small direct-mapped table of variable ids to cells, valid for
// one card and one step (a generation number forgets it at once).
#include "game/objects/oCard/card_cells.h"

#include "engine/core/gc.h"
#include "engine/core/instance.h"

using namespace knl;

namespace card_step {

namespace {

constexpr uint32_t k_slots = 64;

struct Slot {
    int32_t id = -1;
    uint32_t generation = 0;
    const RValue* cell = nullptr;
    const QJObjectBase* holder = nullptr;
};

Slot g_slots[k_slots];
const CInstance* g_card = nullptr;
uint32_t g_generation = 1;

// Whether Member::get takes the cell as it lies (see plain_cell): no struct, accessor or array.
bool plain(const RValue* cell)
{
    return !cell->Is(RValueKind::Object) && !cell->Is(RValueKind::Accessor) && !cell->Is(RValueKind::Array);
}

} // namespace

CellScope::CellScope(const CInstance* card) : m_previous(g_card)
{
    g_card = card;
    ++g_generation;
}

CellScope::~CellScope()
{
    // Whatever was found is forgotten, also for a step this one ran inside: its cells are simply
    // found again.
    g_card = m_previous;
    ++g_generation;
}

const RValue* own_cell(const Frame& f, const Var& var)
{
    const CInstance* self = f.self_instance();
    const int32_t id = var.id();
    if (self == nullptr || id < Member::k_FirstVariableId) return nullptr;
    if (self != g_card) return cell_of(self, var);
    Slot& slot = g_slots[uint32_t(id) % k_slots];
    if (slot.id == id && slot.generation == g_generation && slot.holder == self) return slot.cell;
    const RValue* cell = cell_of(self, var);
    // A variable the card does not hold yet is looked up again next time: it may be set later.
    if (cell != nullptr) slot = Slot{id, g_generation, cell, self};
    return cell;
}

const RValue* global_cell(const Var& var)
{
    QJObjectBase* const holder = g_GlobalObject;
    const int32_t id = var.id();
    if (holder == nullptr) return nullptr;
    if (g_card == nullptr || id < Member::k_FirstVariableId) return holder->FindMemberById(id);
    // Globals share the table with the card's own variables, told apart by the holder.
    Slot& slot = g_slots[(uint32_t(id) + k_slots / 2) % k_slots];
    if (slot.id == id && slot.generation == g_generation && slot.holder == holder) return slot.cell;
    const RValue* cell = cell_of(holder, var);
    if (cell != nullptr) slot = Slot{id, g_generation, cell, holder};
    return cell;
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
