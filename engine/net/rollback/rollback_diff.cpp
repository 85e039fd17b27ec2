// The rollback state comparer: where two blobs of the same frame differ, at the byte level,
// field by field for every instance record, then through the instances' variables as a graph.
#include <cmath>
#include <cstring>
#include <string>

#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/core/hash_map.h"
#include "engine/core/instance.h"
#include "engine/core/ref_array.h"
#include "engine/core/script_ref.h"
#include "engine/io/buffer.h"
#include "engine/net/rollback/rollback_bytes.h"
#include "engine/net/rollback/rollback_fields.h"
#include "engine/net/rollback/rollback_state.h"
#include "engine/object/object_def.h"
#include "engine/script/variable_names.h"
#include "engine/sequence/anim_curve.h"

namespace {

const char* object_name(CInstance* inst)
{
    const char* name = Object_GetName(inst->m_object_index);
    return name != nullptr ? name : "<undefined>";
}

// The next used entry of a map at or after position *at, or null.
const CHashMap::Entry* next_entry(const CHashMap* map, int32_t* at)
{
    while (*at < map->m_capacity) {
        const CHashMap::Entry& e = map->m_entries[(*at)++];
        if (e.hash > 0) return &e;
    }
    return nullptr;
}

const char* var_name(int32_t id)
{
    const char* name = Variable_GetName(0, id);
    return name != nullptr ? name : "<unknown variable>";
}

}  // namespace

void RollbackStateDiff::CompareInts(int32_t i, const char* name, const std::string& label, int64_t a, int64_t b)
{
    if (a != b)
        DebugConsole().Output("Instance %d (%s) diff in %s: %d %d\n", i, name, label.c_str(), int32_t(a), int32_t(b));
}

void RollbackStateDiff::CompareUnsigned(int32_t i, const char* name, const std::string& label, uint32_t a, uint32_t b)
{
    if (a != b) DebugConsole().Output("Instance %d (%s) diff in %s: %u %u\n", i, name, label.c_str(), a, b);
}

void RollbackStateDiff::CompareFloats(int32_t i, const char* name, const std::string& label, float a, float b)
{
    // A NaN differs from everything, itself included.
    if (!(a == b)) {
        DebugConsole().Output("Instance %d (%s) diff in %s: %f %f\n", i, name, label.c_str(), double(a), double(b));
    }
}

void RollbackStateDiff::CompareWords(int32_t i, const char* name, const std::string& label, uint64_t a, uint64_t b)
{
    if (a != b) {
        DebugConsole().Output("Instance %d (%s) diff in %s: %lu %lu\n", i, name, label.c_str(), (unsigned long)a,
                              (unsigned long)b);
    }
}

void RollbackStateDiff::CompareStrings(int32_t i, const char* name, const std::string& label, const char* a,
                                       const char* b)
{
    const char* sa = a != nullptr ? a : "";
    const char* sb = b != nullptr ? b : "";
    if ((a == nullptr) != (b == nullptr) || std::strcmp(sa, sb) != 0)
        DebugConsole().Output("Instance %d (%s) diff in %s: %s %s\n", i, name, label.c_str(), sa, sb);
}

void RollbackStateDiff::Run(const uint8_t* base, int32_t base_len, const uint8_t* rollback, int32_t rollback_len)
{
    TConsole& out = DebugConsole();
    out.Output("============= Diff =============\n");
    const int32_t shorter = std::min(base_len, rollback_len);
    int32_t at = 0;
    while (at < shorter && base[at] == rollback[at]) ++at;
    out.Output("Diff at byte position %d\n", at);

    Buffer_Standard a(std::max(base_len, 1), BufferType::Fixed, 1);
    Buffer_Standard b(std::max(rollback_len, 1), BufferType::Fixed, 1);
    if (base_len > 0) std::memcpy(a.m_data, base, size_t(base_len));
    if (rollback_len > 0) std::memcpy(b.m_data, rollback, size_t(rollback_len));
    a.m_size = a.m_used = base_len;
    b.m_size = b.m_used = rollback_len;
    uint64_t frame_a = 0, frame_b = 0;
    int32_t room_a = 0, room_b = 0;
    rollback_bytes::Get(&a, &frame_a);
    rollback_bytes::Get(&a, &room_a);
    rollback_bytes::Get(&b, &frame_b);
    rollback_bytes::Get(&b, &room_b);
    if (frame_a != frame_b)
        out.Output("Diff in current frame: base: %llu rollback: %llu\n", (unsigned long long)frame_a,
                   (unsigned long long)frame_b);
    if (base_len != rollback_len) out.Output("Diff in state len: base: %d rollback: %d\n", base_len, rollback_len);

    std::vector<CInstance*> orig, roll;
    struct Cleanup {
        std::vector<CInstance*>& x;
        std::vector<CInstance*>& y;
        ~Cleanup()
        {
            RollbackState_FreeDetached(&x);
            RollbackState_FreeDetached(&y);
        }
    } cleanup{orig, roll};
    if (!RollbackState_ReadDetached(&a, &orig)) out.Output("Couldn't deserialize orig instances\n");
    if (!RollbackState_ReadDetached(&b, &roll)) out.Output("Couldn't deserialize rollback instances\n");
    if (orig.size() != roll.size()) {
        out.Output("Diff in number of instances: %d != %d\n", int32_t(orig.size()), int32_t(roll.size()));
    } else {
        for (size_t k = 0; k < orig.size(); ++k) CompareInstances(int32_t(k), orig[k], roll[k]);
    }
    out.Output("=========== End Diff ===========\n");
}

namespace {

// One field of a record, read from either instance for the comparison.
struct FieldValue {
    const char* name;
    char type;  // 'i' s32, 'u' u32, 'f' f32
    int32_t i;
    uint32_t u;
    float f;
};

template <typename Visit>
std::vector<FieldValue> collect(Visit&& visit)
{
    std::vector<FieldValue> out;
    visit([&](const char* name, auto& field) {
        using T = std::remove_reference_t<decltype(field)>;
        FieldValue v{name, 'i', 0, 0, 0.0f};
        if constexpr (std::is_same_v<T, float>) {
            v.type = 'f';
            v.f = field;
        } else if constexpr (std::is_same_v<T, uint32_t>) {
            v.type = 'u';
            v.u = field;
        } else {
            v.i = int32_t(field);
        }
        out.push_back(v);
    });
    return out;
}

}  // namespace

void RollbackStateDiff::CompareInstances(int32_t i, CInstance* a, CInstance* b)
{
    const char* name = object_name(a);
    auto compare_rows = [&](const std::vector<FieldValue>& x, const std::vector<FieldValue>& y) {
        for (size_t k = 0; k < x.size(); ++k) {
            if (x[k].type == 'f') CompareFloats(i, name, x[k].name, x[k].f, y[k].f);
            else if (x[k].type == 'u') CompareUnsigned(i, name, x[k].name, x[k].u, y[k].u);
            else CompareInts(i, name, x[k].name, x[k].i, y[k].i);
        }
    };
    CompareUnsigned(i, name, "m_Instflags", a->m_inst_flags, b->m_inst_flags);
    compare_rows(collect([&](auto&& v) { rollback_fields::VisitMain(a, v); }),
                 collect([&](auto&& v) { rollback_fields::VisitMain(b, v); }));
    CompareInts(i, name, "persistent", (a->m_inst_flags & k_IfPersistent) != 0, (b->m_inst_flags & k_IfPersistent) != 0);
    for (int32_t k = 0; k < k_InstanceAlarmCount; ++k) CompareInts(i, name, "timer[]", a->m_alarms[k], b->m_alarms[k]);
    PathRecord* pa = Instance_PathRecord(a);
    PathRecord* pb = Instance_PathRecord(b);
    if (pa != nullptr && pb != nullptr) {
        compare_rows(collect([&](auto&& v) { rollback_fields::VisitPath(*pa, v); }),
                     collect([&](auto&& v) { rollback_fields::VisitPath(*pb, v); }));
    } else if ((pa == nullptr) != (pb == nullptr)) {
        DebugConsole().Output("Diff in paths %d: orig path exists: %d rollback path exists: %d\n", i,
                              pa != nullptr ? 1 : 0, pb != nullptr ? 1 : 0);
    }
    CompareInts(i, name, "m_nMouseOver", a->m_behaviour_short, b->m_behaviour_short);
    CompareFloats(i, name, "i_lastImageNumber", a->m_last_frame_count, b->m_last_frame_count);
    if (a->m_members != nullptr && b->m_members != nullptr) {
        CompareVarMaps(i, name, "varMap", a->m_members, b->m_members);
    } else if ((a->m_members == nullptr) != (b->m_members == nullptr)) {
        DebugConsole().Output("Diff in varMaps [%d]: orig varMap exists: %u rollback varMap exists: %u\n", i,
                              a->m_members != nullptr ? 1u : 0u, b->m_members != nullptr ? 1u : 0u);
    }
}

void RollbackStateDiff::CompareVarMaps(int32_t i, const char* name, const std::string& label, const CHashMap* a,
                                       const CHashMap* b)
{
    int32_t at_a = 0, at_b = 0;
    for (;;) {
        const CHashMap::Entry* ea = next_entry(a, &at_a);
        const CHashMap::Entry* eb = next_entry(b, &at_b);
        if (ea == nullptr && eb == nullptr) return;
        if (ea == nullptr || eb == nullptr) {
            DebugConsole().Output("Diff in number of hashmap elements [%d]: orig iter state: %u rollback iter state: %u\n",
                                  i, ea != nullptr ? uint32_t(at_a) : 0u, eb != nullptr ? uint32_t(at_b) : 0u);
            return;
        }
        const std::string member = label + "." + var_name(ea->key);
        if (ea->key != eb->key) {
            DebugConsole().Output("Instance %d (%s) diff in variable ids %s: %d %d\n", i, name, member.c_str(), ea->key,
                                  eb->key);
            continue;
        }
        CompareValues(i, name, member, ea->value, eb->value);
    }
}

void RollbackStateDiff::CompareValues(int32_t i, const char* name, const std::string& label, const RValue* a,
                                      const RValue* b)
{
    if (a->kind != b->kind) {
        DebugConsole().Output("Instance %d (%s) diff in kind of rvalues of %s: %d %d\n", i, name, label.c_str(),
                              int32_t(a->kind), int32_t(b->kind));
        // The rollback value is of another kind: its payload cannot be read as the orig's.
        if (a->Kind() != b->Kind()) return;
    }
    const bool seen_a = !m_seen.insert(a).second;
    const bool seen_b = !m_seen.insert(b).second;
    if (seen_a && seen_b) return;
    if (seen_a != seen_b) {
        DebugConsole().Output(
            "Instance %d (%s) diff in graph structure: orig instance seen: %u rollback instance seens: %u\n", i, name,
            seen_a ? 1u : 0u, seen_b ? 1u : 0u);
        return;
    }
    switch (a->Kind()) {
    case RValueKind::Number: CompareFloats(i, name, label, float(a->real), float(b->real)); return;
    case RValueKind::Bool: CompareInts(i, name, label, int64_t(a->real), int64_t(b->real)); return;
    case RValueKind::Int32: CompareInts(i, name, label, a->v32, b->v32); return;
    case RValueKind::String:
        CompareStrings(i, name, label, a->str != nullptr ? a->str->m_text : nullptr,
                       b->str != nullptr ? b->str->m_text : nullptr);
        return;
    case RValueKind::Array: CompareArrays(i, name, label, a, b); return;
    case RValueKind::Ptr:
    case RValueKind::Int64:
    case RValueKind::Ref: CompareWords(i, name, label, uint64_t(a->v64), uint64_t(b->v64)); return;
    case RValueKind::Undefined:
    case RValueKind::Null: return;
    case RValueKind::Object: CompareObjects(i, name, label, a, b); return;
    default: RaiseError("Type unknown\n"); return;
    }
}

void RollbackStateDiff::CompareArrays(int32_t i, const char* name, const std::string& label, const RValue* a,
                                      const RValue* b)
{
    RefArray* x = a->arr;
    RefArray* y = b->arr;
    if (x == nullptr && y == nullptr) return;
    if (x == nullptr || y == nullptr) {
        DebugConsole().Output("Instance %d (%s) diff in %s arrays: %d %d\n", i, name, label.c_str(), x != nullptr ? 1 : 0,
                              y != nullptr ? 1 : 0);
        return;
    }
    if (x->m_length != y->m_length) {
        DebugConsole().Output("Instance %d (%s) diff in %s array lengths: %d %d\n", i, name, label.c_str(), x->m_length,
                              y->m_length);
        return;
    }
    for (int32_t k = 0; k < x->m_length; ++k)
        CompareValues(i, name, label + "[" + std::to_string(k) + "]", &x->m_items[k], &y->m_items[k]);
}

void RollbackStateDiff::CompareObjects(int32_t i, const char* name, const std::string& label, const RValue* a,
                                       const RValue* b)
{
    QJObjectBase* x = a->obj;
    QJObjectBase* y = b->obj;
    if (x == nullptr && y == nullptr) return;
    if (x == nullptr || y == nullptr) {
        DebugConsole().Output("Instance %d (%s) diff in %s ojbs: %d %d\n", i, name, label.c_str(), x != nullptr ? 1 : 0,
                              y != nullptr ? 1 : 0);
        return;
    }
    if (x->m_kind != y->m_kind) {
        DebugConsole().Output("Instance %d (%s) diff in %s kind: %u %u\n", i, name, label.c_str(), uint32_t(x->m_kind),
                              uint32_t(y->m_kind));
        return;
    }
    switch (x->m_kind) {
    case int32_t(ObjectKind::ScriptRef):
        CompareValues(i, name, label, &static_cast<CScriptRef*>(x)->m_bound_self,
                      &static_cast<CScriptRef*>(y)->m_bound_self);
        break;
    case int32_t(SequenceObjectKind::AnimCurve): CompareCurves(i, name, label, x, y); break;
    case int32_t(SequenceObjectKind::CurveChannel): CompareChannels(i, name, label, x, y); break;
    case int32_t(SequenceObjectKind::CurvePoint): ComparePoints(i, name, label, x, y); break;
    default: break;
    }
    // Instances are compared as records, never through a struct that names them.
    if (x->m_kind == int32_t(ObjectKind::Instance)) return;
    if (x->m_members != nullptr && y->m_members != nullptr) {
        CompareVarMaps(i, name, label + ".varMap", x->m_members, y->m_members);
    } else if ((x->m_members == nullptr) != (y->m_members == nullptr)) {
        DebugConsole().Output("Instance %d (%s) diff in %s obj varmaps: 0x%x 0x%x\n", i, name, label.c_str(),
                              x->m_members != nullptr ? 1u : 0u, y->m_members != nullptr ? 1u : 0u);
    }
}

void RollbackStateDiff::CompareCurves(int32_t i, const char* name, const std::string& label, QJObjectBase* x,
                                      QJObjectBase* y)
{
    auto* a = static_cast<CAnimCurve*>(x);
    auto* b = static_cast<CAnimCurve*>(y);
    CompareStrings(i, name, label, a->Name(), b->Name());
    CompareInts(i, name, label, int64_t(a->m_channels.size()), int64_t(b->m_channels.size()));
    CompareInts(i, name, label, a->m_from_data ? 1 : 0, b->m_from_data ? 1 : 0);
    if (a->m_channels.size() != b->m_channels.size()) return;
    for (size_t k = 0; k < a->m_channels.size(); ++k)
        CompareChannels(i, name, label + ".channels[" + std::to_string(k) + "]", a->m_channels[k], b->m_channels[k]);
}

void RollbackStateDiff::CompareChannels(int32_t i, const char* name, const std::string& label, QJObjectBase* x,
                                        QJObjectBase* y)
{
    auto* a = static_cast<CAnimCurveChannel*>(x);
    auto* b = static_cast<CAnimCurveChannel*>(y);
    CompareStrings(i, name, label, a->Name(), b->Name());
    CompareInts(i, name, label, a->m_type, b->m_type);
    CompareInts(i, name, label, a->m_iterations, b->m_iterations);
    CompareInts(i, name, label, int64_t(a->m_points.size()), int64_t(b->m_points.size()));
    if (a->m_points.size() != b->m_points.size()) return;
    for (size_t k = 0; k < a->m_points.size(); ++k)
        ComparePoints(i, name, label + ".points[" + std::to_string(k) + "]", a->m_points[k], b->m_points[k]);
}

void RollbackStateDiff::ComparePoints(int32_t i, const char* name, const std::string& label, QJObjectBase* x,
                                      QJObjectBase* y)
{
    auto* a = static_cast<CCurvePoint*>(x);
    auto* b = static_cast<CCurvePoint*>(y);
    const float fa[6] = {a->m_posx, a->m_value, a->m_in_x, a->m_in_y, a->m_out_x, a->m_out_y};
    const float fb[6] = {b->m_posx, b->m_value, b->m_in_x, b->m_in_y, b->m_out_x, b->m_out_y};
    for (int k = 0; k < 6; ++k) CompareFloats(i, name, label, fa[k], fb[k]);
}
