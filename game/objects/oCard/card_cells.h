// The stepping card's own variable cells, found once a step: the card rules read the same few
// dozen variables of the card again and again in one step, and each look-up by name walks the
// card's large member map.
#pragma once

#include <cstdint>

#include "engine/script/knl/knl.h"

namespace card_step {

// Marks the card whose step runs now; what was found for it is forgotten when the scope ends.
class CellScope {
public:
    explicit CellScope(const CInstance* card);
    ~CellScope();
    CellScope(const CellScope&) = delete;
    CellScope& operator=(const CellScope&) = delete;

private:
    const CInstance* m_previous;
};

// The cell of a game variable the frame's self holds itself, or null when it holds none. While
// self is the card whose step runs, a cell found is kept for the rest of the step: an instance
// keeps the cell of each of its variables for its whole life, so only the look-up is saved. Only
// struct_remove on the instance itself would free a cell early, and nothing a card step runs
// removes a variable of a card or of the global object; code that comes to do so must end the
// step's table first (a new CellScope).
const RValue* own_cell(const knl::Frame& f, const knl::Var& var);

// The cell of a variable the global object holds, or null; kept like the card's own for the
// rest of the step (the global object, too, keeps each variable's cell for its whole life).
const RValue* global_cell(const knl::Var& var);

// The cell of a game variable the holder (an instance or a struct) holds itself, or null, looked
// for first where the variable's slot hint points: objects made alike (every card) keep their
// variables in the same slots, so the hint mostly finds it at once.
inline RValue* cell_of(const QJObjectBase* holder, const knl::Var& var)
{
    const CHashMap* map = holder->m_members;
    if (map == nullptr) return nullptr;
    const int32_t id = var.id();
    const CHashMap::Entry& e = map->m_entries[*var.hint() & map->m_mask];
    if (e.hash == CHashMap::HashOf(id)) return e.value;
    return knl::detail::find_member_and_hint(map, id, var.hint());
}

// The card's own variable as a read of f[var] gives it: a plain value the card holds is taken
// from its cell; anything else (a variable not set yet, an array, a struct, an accessor, a
// built-in variable) is read the general way, with its side effects and errors.
knl::Value own(const knl::Frame& f, const knl::Var& var);
// The same, for its truth.
bool own_flag(const knl::Frame& f, const knl::Var& var);

} // namespace card_step
