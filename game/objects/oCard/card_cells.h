// The stepping card's own variable cells and the global object's, found where a variable's slot
// hint points: the card rules read the same few dozen variables of the card again and again in
// one step, and objects made alike (every card) keep their variables in the same slots, so the
// hint mostly finds the cell at once, without a walk of the card's large member map.
#pragma once

#include <cstdint>

#include "engine/core/compare.h"
#include "engine/core/gc.h"
#include "engine/script/knl/knl.h"

namespace card_step {

// The cell of a game variable the frame's self holds itself, or null when it holds none.
inline const RValue* own_cell(const knl::Frame& f, const knl::Var& var);

// The cell of a variable the global object holds, or null. Inline, below.
inline const RValue* global_cell(const knl::Var& var);

// The cell of a game variable the holder (an instance or a struct) holds itself, or null, looked
// for first where the variable's slot hint points: objects made alike (every card) keep their
// variables in the same slots, so the hint mostly finds it at once.
[[gnu::always_inline]] inline RValue* cell_of(const QJObjectBase* holder, const knl::Var& var)
{
    const CHashMap* map = holder->m_members;
    if (map == nullptr) return nullptr;
    const int32_t id = var.id();
    const CHashMap::Entry& e = map->m_entries[*var.hint() & map->m_mask];
    if (e.hash == CHashMap::HashOf(id)) return e.value;
    return knl::detail::find_member_and_hint(map, id, var.hint());
}

[[gnu::always_inline]] inline const RValue* global_cell(const knl::Var& var)
{
    QJObjectBase* const holder = g_GlobalObject;
    if (holder == nullptr) return nullptr;
    // A variable declared with the game's data (an id below the game's own) lies in the same
    // map: it is found through the hint too, rather than by a probe of the global object's
    // crowded map at every read. The hint's test (the entry's hash is the id's) is exact for an
    // id of zero or more.
    if (var.id() < 0) return holder->FindMemberById(var.id());
    return cell_of(holder, var);
}

[[gnu::always_inline]] inline const RValue* own_cell(const knl::Frame& f, const knl::Var& var)
{
    const CInstance* self = f.self_instance();
    if (self == nullptr || var.id() < knl::Member::k_FirstVariableId) return nullptr;
    return cell_of(self, var);
}

// Whether the card's own variable equals the text as EqualsText compares it (see card_step.h).
// The card rules compare the key, type and state of every card some fifty times a step: the
// comparison of a text the card holds is made inline, where the cell lies; anything else goes
// out of line, read and compared the general way.
bool text_is_general(const knl::Frame& f, const knl::Var& var, const char* text);
inline bool text_is(const knl::Frame& f, const knl::Var& var, const char* text)
{
    const RValue* cell = own_cell(f, var);
    if (cell == nullptr || !cell->Is(RValueKind::String)) return text_is_general(f, var, text);
    // strcmp(held, text) == 0, walked here: the names are short.
    const char* held = cell->str != nullptr ? cell->str->m_text : "";
    while (*held != 0 && *held == *text) ++held, ++text;
    return *held == *text;
}

// Whether Member::get takes the cell as it lies (see plain_cell): no struct, accessor or array.
[[gnu::always_inline]] inline bool plain_cell(const RValue* cell)
{
    return !cell->Is(RValueKind::Object) && !cell->Is(RValueKind::Accessor) && !cell->Is(RValueKind::Array);
}

// The card's own variable as a read of f[var] gives it: a plain value the card holds is taken
// from its cell; anything else (a variable not set yet, an array, a struct, an accessor, a
// built-in variable) is read the general way, with its side effects and errors. The steps read
// some ten thousand a frame: the cell is looked at inline.
knl::Value own_general(const knl::Frame& f, const knl::Var& var);
inline knl::Value own(const knl::Frame& f, const knl::Var& var)
{
    const RValue* cell = own_cell(f, var);
    if (cell != nullptr && plain_cell(cell)) return cell->Is(RValueKind::Unset) ? knl::Value() : knl::Value(*cell);
    return own_general(f, var);
}
// Whether two of the card's own variables are equal as own(f, a) == own(f, b) compares them:
// two texts the card holds are compared where they lie, by their bytes, and two numbers within
// the tolerance; anything else is read and compared the general way. The text caches compare
// a few such pairs of every card each frame.
inline bool own_same(const knl::Frame& f, const knl::Var& a, const knl::Var& b)
{
    const RValue* l = own_cell(f, a);
    const RValue* r = own_cell(f, b);
    if (l != nullptr && r != nullptr) {
        if (l->Is(RValueKind::String) && r->Is(RValueKind::String)) {
            if (l->str == r->str) return true;
            const char* lt = l->str != nullptr && l->str->m_text != nullptr ? l->str->m_text : "";
            const char* rt = r->str != nullptr && r->str->m_text != nullptr ? r->str->m_text : "";
            while (*lt != 0 && *lt == *rt) ++lt, ++rt;
            return *lt == *rt;
        }
        if (l->Is(RValueKind::Number) && r->Is(RValueKind::Number))
            return knl::Value::View(*l) == knl::Value::View(*r);
    }
    return own(f, a) == own(f, b);
}

// A variable of the global object as a read of global[var] gives it: a plain value it holds is
// taken from its cell, as that read takes it; anything else (a variable not set, an array, a
// struct, an accessor) is read the general way, with its side effects and errors. The steps
// read the day, the witch and the record playing for every card.
knl::Value global_general(const knl::Var& var);
inline knl::Value global_value(const knl::Var& var)
{
    const RValue* cell = global_cell(var);
    if (cell != nullptr && plain_cell(cell) && !cell->Is(RValueKind::Unset)) return knl::Value(*cell);
    return global_general(var);
}
// The truth of a global flag as a read of global[var] gives it: a number or a bool the global
// object holds is taken where it lies; anything else (an accessor, a variable never set) takes the
// general read, with its errors.
bool global_flag_general(const knl::Var& var);
[[gnu::always_inline]] inline bool global_flag(const knl::Var& var)
{
    const RValue* cell = global_cell(var);
    if (cell != nullptr && (cell->Is(RValueKind::Number) || cell->Is(RValueKind::Bool))) return cell->real > 0.5;
    return global_flag_general(var);
}
// The same, for the card's own variable.
bool own_flag_general(const knl::Frame& f, const knl::Var& var);
[[gnu::always_inline]] inline bool own_flag(const knl::Frame& f, const knl::Var& var)
{
    const RValue* cell = own_cell(f, var);
    if (cell != nullptr && plain_cell(cell)) return !cell->Is(RValueKind::Unset) && knl::Value::View(*cell).truthy();
    return own_flag_general(f, var);
}

// a == b for two card ids, as the comparison answers it, told inline for the pairs the rules
// make: two references are equal exactly when their bits are, and a reference against a number
// (noone, say) compares the reference's index with the number in single precision, within the
// tolerance; anything else (a NaN among them) is compared the general way. Every card compares
// its own id with the witch card's and the record's a few times a frame.
[[gnu::always_inline]] inline bool same_id(const knl::Value& a, const knl::Value& b)
{
    const RValue& l = a.raw();
    const RValue& r = b.raw();
    if (l.Is(RValueKind::Ref) && r.Is(RValueKind::Ref)) return l.v64 == r.v64;
    const RValue* ref = l.Is(RValueKind::Ref) ? &l : r.Is(RValueKind::Ref) ? &r : nullptr;
    const RValue* number = l.Is(RValueKind::Number) ? &l : r.Is(RValueKind::Number) ? &r : nullptr;
    if (ref != nullptr && number != nullptr && !__builtin_isnan(number->real)) {
        const float d = static_cast<float>(static_cast<double>(ref->v32)) - static_cast<float>(number->real);
        return __builtin_fabs(static_cast<double>(d)) <= MathEpsilon;
    }
    return a == b;
}

} // namespace card_step
