// Running the text library's own method bodies on its own structs, and reading their members in
// place, for the draw path that runs hundreds of times a frame.
#include "game/scripts/folio/folio_draw.h"

#include "engine/core/instance.h"
#include "engine/core/qj_object.h"
#include "engine/script/builtin_variables.h"

#include <climits>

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
Var current_time{"current_time"};
} // namespace

Value folio_draw::CurrentTime()
{
    static const int32_t index = BuiltinVar_Find("current_time");
    if (index < 0) return Value(global[current_time]);
    Value out;
    BuiltinVar_Get(nullptr, index, INT32_MIN, &out.raw());
    return out;
}

namespace {
folio_draw::PageWatch g_page_watch = nullptr;
} // namespace

void folio_draw::SetPageWatch(PageWatch watch) { g_page_watch = watch; }
folio_draw::PageWatch folio_draw::GetPageWatch() { return g_page_watch; }
