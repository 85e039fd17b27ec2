// Running the text library's own method bodies on its own structs, and reading their members in
// place, for the draw path that runs hundreds of times a frame.
#include "game/scripts/folio/folio_draw.h"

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

const RValue* own(const QJObjectBase* o, const Var& var)
{
    const RValue* cell = o != nullptr ? o->FindMemberById(var.id()) : nullptr;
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
