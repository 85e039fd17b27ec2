// CSequenceBaseClass: construction with change stamps, the free operations, and the shared
// helpers of accessor properties.
#include "engine/sequence/sequence_base.h"

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/ref_array.h"
#include "engine/core/write_barrier.h"

namespace {
int64_t g_change_counter = 1;
}  // namespace

int64_t SequenceChangeCounter() { return g_change_counter; }
int64_t SequenceChangeCounter_Take() { return g_change_counter++; }
void SequenceChangeCounter_Set(int64_t value) { g_change_counter = value; }

CSequenceBaseClass::CSequenceBaseClass() : QJObjectBase(0, static_cast<uint32_t>(RValueKind::Unset))
{
    Register();
    m_update_stamp = m_change_stamp = SequenceChangeCounter_Take();
    m_kind = 0;
}

CSequenceBaseClass::~CSequenceBaseClass() = default;

void CSequenceBaseClass::Free(int flag)
{
    PreFree();
    FreeMembers(flag, nullptr);
    DeleteThis(1);
}

void CSequenceBaseClass::FreeDeferred(int flag, GCDeferredLists* lists)
{
    FreeMembers(flag, lists);
    DeleteThis(1);
}

void CSequenceBaseClass::Update() {}

bool CSequenceBaseClass::IsChangedSince(int64_t stamp)
{
    if (m_update_stamp < g_change_counter) {
        Update();
        m_update_stamp = g_change_counter;
    }
    return stamp < m_change_stamp;
}

void CSequenceBaseClass::MarkDirty() { m_change_stamp = SequenceChangeCounter_Take(); }

CSequenceBaseClass* SequenceObject_Of(const RValue* value, SequenceObjectKind kind)
{
    if (value == nullptr || !value->Is(RValueKind::Object) || value->obj == nullptr) return nullptr;
    if (value->obj->m_kind != static_cast<int32_t>(kind)) return nullptr;
    return static_cast<CSequenceBaseClass*>(value->obj);
}
