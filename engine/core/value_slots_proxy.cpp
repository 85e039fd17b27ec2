// The value-slot proxy: marking a record's slots, and storing into them under its write barrier.
#include "engine/core/value_slots_proxy.h"

#include "engine/core/gc.h"
#include "engine/core/rvalue.h"
#include "engine/core/write_barrier.h"

ValueSlotsProxy::ValueSlotsProxy(std::initializer_list<RValue*> slots)
    : QJObjectBase(g_DefaultSlotCount, static_cast<uint32_t>(RValueKind::Unset))
{
    for (RValue* slot : slots)
        if (m_slot_count < k_MaxSlots) m_slots[m_slot_count++] = slot;
    m_kind = static_cast<int32_t>(ObjectKind::Container);
    Register();
}

bool ValueSlotsProxy::Mark(uint32_t* bitmap, int32_t bit_count)
{
    if (!QJObjectBase::Mark(bitmap, bit_count)) return false;
    for (int32_t i = 0; i < m_slot_count; ++i) GC_QueueValue(m_slots[i], this);
    return true;
}

void ValueSlotsProxy::Free(int flag)
{
    FreeMembers(flag, nullptr);
    DeleteThis(1);
}

void ValueSlotsProxy::FreeDeferred(int flag, GCDeferredLists* lists)
{
    FreeMembers(flag, lists);
    DeleteThis(1);
}

void ValueSlots_Store(ValueSlotsProxy*& proxy, std::initializer_list<RValue*> slots, RValue& slot,
                      const RValue& value)
{
    if (value.Is(RValueKind::Object) && proxy == nullptr) {
        proxy = new ValueSlotsProxy(slots);
        AddToGlobalContainer(proxy);
    }
    PushWriteBarrierOwner(proxy);
    free_value(&slot);
    value_copy_construct(&slot, &value);
    PopWriteBarrierOwners(1);
}

void ValueSlots_Release(ValueSlotsProxy*& proxy)
{
    if (proxy == nullptr) return;
    proxy->m_slot_count = 0;
    GC_UnregisterObject(proxy);
    proxy = nullptr;
}
