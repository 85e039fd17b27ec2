// Running the text library's own method bodies on its own structs, and reading their members in
// place, for the draw path that runs hundreds of times a frame.
#include "game/scripts/folio/folio_draw.h"

#include "engine/core/hash_map.h"
#include "engine/core/instance.h"
#include "engine/core/qj_object.h"

using namespace knl;

void folio_draw::RunOn(MethodBody body, const Value& self, RValue** argv, int argc)
{
    // The result is released also when the body throws.
    Value result;
    const Frame* caller = Frame::Current();
    // A struct is self as methods see it: its object in the instance slot.
    body(reinterpret_cast<CInstance*>(self.object()), caller != nullptr ? caller->self_instance() : nullptr,
         &result.raw(), argc, argv);
}

bool folio_draw::ClassMethod(const Value& object, const QJObjectBase* statics, const Var& method)
{
    const QJObjectBase* o = object.object();
    return o != nullptr && statics != nullptr && o->m_prototype == statics && o->FindMemberById(method.id()) == nullptr;
}

namespace {

// The library's structs of one class are made by one constructor and so share the shape of
// their member maps: the place the variable's slot last found it is looked at first.
const RValue* own(const QJObjectBase* o, const Var& var)
{
    const CHashMap* map = o != nullptr ? o->m_members : nullptr;
    if (map == nullptr) return nullptr;
    const int32_t id = var.id();
    const CHashMap::Entry& e = map->m_entries[*var.hint() & map->m_mask];
    const RValue* cell = e.hash == CHashMap::HashOf(id) ? e.value : detail::find_member_and_hint(map, id, var.hint());
    return cell != nullptr && !cell->Is(RValueKind::Unset) ? cell : nullptr;
}

} // namespace

const RValue* folio_draw::Own(const Value& object, const Var& var) { return own(object.object(), var); }

const RValue* folio_draw::Own(const Frame& f, const Var& var) { return own(f.self_instance(), var); }

Value folio_draw::Read(const Value& object, const Var& var)
{
    if (const RValue* held = Own(object, var)) return Value(*held);
    return Value(object[var]);
}

Value folio_draw::Read(const Frame& f, const Var& var)
{
    if (const RValue* held = Own(f, var)) return Value(*held);
    return Value(f[var]);
}

bool folio_draw::Truthy(const Value& object, const Var& var)
{
    if (const RValue* held = Own(object, var)) return Value::View(*held).truthy();
    return Value(object[var]).truthy();
}

bool folio_draw::Truthy(const Frame& f, const Var& var)
{
    if (const RValue* held = Own(f, var)) return Value::View(*held).truthy();
    return Value(f[var]).truthy();
}
