// Reading the objects chunk ("OBJT"): one definition per record, then parents, inherited
// events and expanded collision events, then the internal object.
#include <string>

#include "engine/core/console.h"
#include "engine/core/timing.h"
#include "engine/datafile/chunk_registry.h"
#include "engine/datafile/game_data.h"
#include "engine/object/object_def.h"

namespace {

// Whether making parent the parent of child would close a loop of parents.
bool closes_loop(ObjectDef* child, ObjectDef* parent)
{
    for (ObjectDef* d = parent; d != nullptr; d = d->Parent())
        if (d == child) return true;
    return false;
}

std::vector<ObjectDef*> table_order()
{
    std::vector<ObjectDef*> all;
    Object_ForEach([](ObjectDef* d, void* u) { static_cast<std::vector<ObjectDef*>*>(u)->push_back(d); }, &all);
    return all;
}

void objt_reader(ChunkContext& chunk)
{
    if (!Object_Load(chunk.payload, chunk.game.header.version)) return;
    Object_SetFeatureMask(uint64_t(chunk.game.header.target_flags));
}

} // namespace

void Object_LinkParents()
{
    const std::vector<ObjectDef*> all = table_order();
    for (ObjectDef* d : all) {
        if (uint32_t(d->m_parent_index) > 99999u) continue;
        ObjectDef* p = ObjectDef_Find(d->m_parent_index);
        // A loop of parents in a damaged file would make every walk up the chain endless;
        // the link that would close it is left out.
        if (p == nullptr || closes_loop(d, p)) continue;
        d->m_parent = p;
        p->m_children.insert(d->m_index, d);
    }
    int64_t start = Timing_NowMicros();
    for (ObjectDef* d : all) d->InheritEvents();
    for (ObjectDef* d : all) d->ExpandCollisionEvents();
    DebugConsole().Output("Collision Event time(microsecs)=%ld\n", long(Timing_NowMicros() - start));
}

bool Object_Load(DataReader& payload, int32_t version)
{
    if (!Object_TableExists()) Object_InitTable();
    uint32_t count = payload.u32();
    if (!payload.fits(count, 4)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = payload.u32();
        if (!payload.ok()) return false;
        if (at == 0) continue;
        DataReader record = payload.from(at);
        auto* def = new ObjectDef(int32_t(i));
        if (!def->LoadFromChunk(record, version)) {
            delete def;
            if (payload.errors() != nullptr && !payload.errors()->failed())
                payload.errors()->fail("object record %u is malformed", i);
            return false;
        }
        def->SetName(record.string_at(record.u32_at(0)));
        Object_Insert(def);
    }
    Object_LinkParents();
    auto* internal = new ObjectDef(int32_t(count));
    internal->SetName(("__QJInternalObject__" + std::to_string(count)).c_str());
    Object_Insert(internal);
    Object_SetInternalIndex(int32_t(count));
    return true;
}

void Object_RegisterReader() { RegisterChunkReader("OBJT", ChunkPass::Second, objt_reader); }
