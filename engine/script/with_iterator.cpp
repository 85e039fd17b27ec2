// The `with` iterator: collects the instances (or the struct) a target names into a small
// block, hands them to the body through the self variable from the last to the first, and
// restores self and other afterwards. Also the checked variable read compiled code uses.
#include "engine/script/with_iterator.h"

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/instance.h"
#include "engine/core/qj_object.h"
#include "engine/core/ref_array.h"
#include "engine/core/rvalue.h"
#include "engine/script/instance_world.h"
#include "engine/script/variable_access.h"

namespace {

BytecodeSelfObjectFn g_bytecode_self_object = nullptr;

// The instances a target collects before they are laid into the block. The buffer is kept
// between blocks so that a with over all instances costs no allocation once warmed up;
// nested blocks each take what they collected out of it before their body runs.
struct Collector {
    CInstance** items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;

    void push(CInstance* inst)
    {
        if (count == capacity) {
            int32_t grown = capacity == 0 ? 16 : capacity * 2;
            items = static_cast<CInstance**>(ReallocMemory(items, size_t(grown) * sizeof(CInstance*)));
            capacity = grown;
        }
        items[count++] = inst;
    }
};

Collector& collector()
{
    static Collector c;
    return c;
}

bool collect_active(CInstance* inst, void* user)
{
    if (Instance_IsActive(inst)) static_cast<Collector*>(user)->push(inst);
    return true;
}

struct ObjectWalk {
    IInstanceWorld* world;
    int32_t object_index;
    int32_t first;  // where this block's instances start in the collector
};

// The instances of the object's own list are distinct; an instance of a creation list may
// already be there (or on the other creation list), and appending it again moves it to the
// tail, so each instance is collected once, at its last place.
bool append_creating(CInstance* inst, void* user)
{
    auto* walk = static_cast<ObjectWalk*>(user);
    if (!Instance_IsActive(inst)) return true;
    if (!walk->world->object_is_or_inherits(inst->m_object_index, walk->object_index)) return true;
    Collector& c = collector();
    for (int32_t i = walk->first; i < c.count; ++i) {
        if (c.items[i] != inst) continue;
        for (int32_t j = i; j + 1 < c.count; ++j) c.items[j] = c.items[j + 1];
        c.items[c.count - 1] = inst;
        return true;
    }
    c.push(inst);
    return true;
}

void collect_object(IInstanceWorld* world, int32_t object_index, int32_t first)
{
    world->visit_object(object_index, collect_active, &collector());
    ObjectWalk walk{world, object_index, first};
    for (int32_t list = 0; list < 2; ++list) world->visit_creating(list, append_creating, &walk);
}

// Lays the collected instances [first, first + n) out as the block and makes the last one
// self; answers n.
int32_t start_block(WithIterator* it, CInstance** self, CInstance** other, const Collector& c, int32_t first)
{
    int32_t n = c.count - first;
    if (n <= 0) return 0;
    *other = it->saved_self;
    *self = c.items[c.count - 1];
    if (n == 1) return 1;
    auto* block = static_cast<CInstance**>(AllocMemory(size_t(n) * sizeof(CInstance*)));
    block[0] = nullptr;
    for (int32_t i = 1; i < n; ++i) block[i] = c.items[first + i - 1];
    it->list = block;
    it->cursor = block + n;
    return n;
}

bool is_number_target(const RValue& v)
{
    switch (v.Kind()) {
    case RValueKind::Number:
    case RValueKind::String:
    case RValueKind::Int32:
    case RValueKind::Int64:
    case RValueKind::Bool:
    case RValueKind::Ref: return true;
    default: return false;
    }
}

// Drops what a block collected from the shared buffer once it has its own copy.
class CollectorMark {
public:
    CollectorMark() : m_first(collector().count) {}
    ~CollectorMark() { collector().count = m_first; }
    int32_t first() const { return m_first; }

private:
    int32_t m_first;
};

int32_t begin_number(WithIterator* it, CInstance** self, CInstance** other, int32_t n)
{
    switch (n) {
    case -1:
    case -6: *other = it->saved_self; return 1;
    case -2:
        *self = it->saved_other;
        *other = it->saved_self;
        return 1;
    case -4:
    case -5:
    case -7: return -1;
    default: break;
    }
    // Every other negative number names nothing. (-9 would make self the raw payload of a
    // number, which is no object at all, so it names nothing too.)
    if (n < 0) return 0;
    IInstanceWorld* world = Variable_InstanceWorld();
    if (n >= 100000) {
        CInstance* inst = FindInstanceById(n);
        if (!Instance_IsActive(inst)) return 0;
        *self = inst;
        *other = it->saved_self;
        return 1;
    }
    if (world == nullptr) return 0;
    CollectorMark mark;
    collect_object(world, n, mark.first());
    return start_block(it, self, other, collector(), mark.first());
}

} // namespace

int32_t WithIterator_Begin(WithIterator* it, CInstance** self, CInstance** other, const RValue* target)
{
    it->saved_self = *self;
    it->saved_other = *other;
    it->list = nullptr;
    it->cursor = nullptr;
    if (target->Is(RValueKind::Undefined)) return -1;
    if (target->Is(RValueKind::Object)) {
        if (target->obj == nullptr) return -1;
        *self = reinterpret_cast<CInstance*>(target->obj);
        *other = it->saved_self;
        return 1;
    }
    if (!is_number_target(*target)) {
        RaiseError("invalid with reference");
        return 0;
    }
    int32_t n = RValue_ToInt32(target);
    if (n != -3) return begin_number(it, self, other, n);
    IInstanceWorld* world = Variable_InstanceWorld();
    if (world == nullptr || !world->has_current_room()) return 0;
    CollectorMark mark;
    world->visit_room(collect_active, &collector());
    return start_block(it, self, other, collector(), mark.first());
}

bool WithIterator_Next(WithIterator* it, CInstance** self)
{
    if (it->list == nullptr) return false;
    --it->cursor;
    if (*it->cursor == nullptr) return false;
    *self = *it->cursor;
    return true;
}

void with_iterator_free(WithIterator* it)
{
    if (it->list != nullptr) FreeMemory(it->list);
    it->list = nullptr;
    it->cursor = nullptr;
}

void WithIterator_End(WithIterator* it, CInstance** self, CInstance** other)
{
    with_iterator_free(it);
    *self = it->saved_self;
    *other = it->saved_other;
}

CInstance* FindInstanceById(int32_t id)
{
    if (id < 0) return nullptr;
    IInstanceWorld* world = Variable_InstanceWorld();
    return world ? world->find_instance(id) : nullptr;
}

void Variable_SetBytecodeSelfObject(BytecodeSelfObjectFn fn) { g_bytecode_self_object = fn; }
BytecodeSelfObjectFn Variable_BytecodeSelfObject() { return g_bytecode_self_object; }

bool Variable_GetFromIdChecked_2(int32_t target, int32_t id, int32_t array_index, RValue* out)
{
    if (Variable_GetFromId(target, id, array_index, out)) return true;
    PendingIndexError& pending = PendingIndexErrorRecord();
    if (pending.set) {
        int32_t index = pending.index;
        int32_t length = pending.length;
        PendingIndexError_Clear();
        RaiseError("Variable Index [%d] out of range [%d] - %d.%d(%d,%d)", index, length, target, id, id,
                   array_index);
    } else if (Variable_NoInstanceFlag()) {
        IInstanceWorld* world = Variable_InstanceWorld();
        const char* name = world ? world->object_name(target) : nullptr;
        RaiseError("Unable to find any instance for object index '%d' name '%s'", target,
                   name ? name : "<undefined>");
    } else {
        int32_t shown = target;
        if (target == -1 && g_bytecode_self_object != nullptr) shown = g_bytecode_self_object();
        RaiseError("Variable Get %d (%d, %d)", shown, id, array_index);
    }
    return false;
}
