// The game-script layer's `with`, `new`, constructors with their statics, instanceof and
// typeof, over the with iterator and the language intrinsics.
#include "engine/core/gc.h"
#include "engine/core/instance.h"
#include "engine/core/qj_object.h"
#include "engine/core/trace.h"
#include "engine/core/write_barrier.h"
#include "engine/script/calls.h"
#include "engine/script/intrinsics.h"
#include "engine/script/knl/knl.h"
#include "engine/script/knl/knl_args.h"
#include "engine/script/script_table.h"
#include "engine/script/variable_names.h"
#include "engine/script/with_iterator.h"

namespace knl {

namespace {

CInstance* current_self() { return g_TraceHead != nullptr ? g_TraceHead->self : nullptr; }

CInstance* current_other() { return g_TraceHead != nullptr ? g_TraceHead->other : nullptr; }

// Raw images of the values, side by side, as built-ins receive them.
class RawValues : public SmallArray<RValue> {
public:
    RawValues(const Value& first, const Value* rest, int count) : SmallArray<RValue>(count + 1)
    {
        (*this)[0] = first.raw();
        for (int i = 0; i < count; ++i) (*this)[i + 1] = rest[i].raw();
    }
};

// The marker member of a statics struct whose static members have been set. Its id belongs
// to the name tables of the game running now: a process that starts another game (a restart,
// a test running one game after another) has new tables, where the old id may name one of the
// game's own members, so the id is looked up again for each generation of the tables.
int32_t statics_ready_id()
{
    static int32_t id = -1;
    static uint32_t generation = 0;
    if (id < 0 || generation != g_VariableNameGeneration) {
        id = Variable_FindOrAddSlot(nullptr, "@@StaticsReady@@");
        generation = g_VariableNameGeneration;
    }
    return id;
}

} // namespace

static_assert(sizeof(WithIterator) <= 4 * sizeof(void*), "the with iterator fits the room WithBlock keeps");

WithBlock::WithBlock(const Value& target)
{
    // The innermost frame's self and other are switched where they lie, so that calls made in
    // the body run with the new self.
    TraceFrame* f = g_TraceHead;
    m_self_slot = f ? &f->self : &m_self;
    m_other_slot = f ? &f->other : &m_other;
    auto* it = reinterpret_cast<WithIterator*>(m_iterator);
    m_count = WithIterator_Begin(it, m_self_slot, m_other_slot, &target.raw());
}

WithBlock::~WithBlock() { WithIterator_End(reinterpret_cast<WithIterator*>(m_iterator), m_self_slot, m_other_slot); }

bool WithBlock::next() { return WithIterator_Next(reinterpret_cast<WithIterator*>(m_iterator), m_self_slot); }

Value Value::call_on(const Value& self, const Value* args, int argc) const
{
    if (!self.is_struct()) return call(args, argc);
    ArgPointers pointers(args, argc);
    RValue result;
    value_from_undefined(&result);
    result.flags = 0;
    CallMethodValue(reinterpret_cast<CInstance*>(self.object()), current_self(), result, argc, m_v,
                    pointers.data());
    return Adopt(result);
}

Value Frame::statics() const
{
    const char* name = m_trace.name;
    int32_t id = Script_FindByName(name);
    return Value::Object(id >= 0 ? GetScriptStatics(id) : nullptr);
}

bool Frame::statics_once()
{
    QJObjectBase* object = statics().object();
    if (object == nullptr) return false;
    RValue* marker = object->FindMemberById(statics_ready_id());
    if (marker != nullptr && !marker->Is(RValueKind::Unset)) return false;
    RValue ready;
    value_from_bool(&ready, 1);
    ready.flags = 0;
    *object->GetOrCreateMember(statics_ready_id()) = ready;
    return true;
}

void Frame::inherit_with(const Fn& parent, const Value* args, int argc)
{
    QJObjectBase* own = statics().object();
    QJObjectBase* inherited = GetScriptStatics(parent.id());
    if (own != nullptr && inherited != nullptr && own->m_prototype != inherited) {
        own->m_prototype = inherited;
        GC_WriteBarrier(own, inherited);
    }
    ArgPointers pointers(args, argc);
    RValue scratch;
    value_from_undefined(&scratch);
    scratch.flags = 0;
    Code_CallFunctionId(m_trace.self, m_trace.other, scratch, argc, parent.id(), pointers.data());
    free_value(&scratch);
}

Value NewWith(const Value& constructor, const Value* args, int argc)
{
    RawValues values(constructor, args, argc);
    RValue result;
    value_from_undefined(&result);
    result.flags = 0;
    Intrinsic_NewKNLObject(result, current_self(), current_other(), argc + 1, values.data());
    return Value::Adopt(result);
}

bool InstanceOf(const Value& value, const Fn& constructor)
{
    Value method = constructor.method();
    RValue args[2] = {method.raw(), value.raw()};
    RValue result;
    value_from_undefined(&result);
    result.flags = 0;
    Intrinsic_InstanceOf(result, current_self(), current_other(), 2, args);
    return Value::Adopt(result).truthy();
}

std::string TypeOf(const Value& value)
{
    RValue arg = value.raw();
    RValue result;
    value_from_undefined(&result);
    result.flags = 0;
    Intrinsic_TypeOf(result, current_self(), current_other(), 1, &arg);
    return Value::Adopt(result).text();
}

} // namespace knl
