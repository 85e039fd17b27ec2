// A collector proxy for a record outside the collector that keeps script values in a few slots.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "engine/core/qj_object.h"

// Lets the collector see the structs and methods a record (a camera, a layer) holds in its
// value slots. The record gets one from ValueSlots_Store with the first object value it
// stores; it lives in the global container from then until ValueSlots_Release as the record goes.
class ValueSlotsProxy : public QJObjectBase {
public:
    static constexpr int k_MaxSlots = 4;

    explicit ValueSlotsProxy(std::initializer_list<RValue*> slots);
    bool Mark(uint32_t* bitmap, int32_t bit_count) override;
    void Free(int flag) override;
    void FreeDeferred(int flag, GCDeferredLists* lists) override;

private:
    friend void ValueSlots_Release(ValueSlotsProxy*& proxy);
    RValue* m_slots[k_MaxSlots] = {};
    int32_t m_slot_count = 0;
};

// Copies value into slot (the old value released) under the proxy's write barrier; the proxy
// over slots is made first when value is an object and the record has none yet.
void ValueSlots_Store(ValueSlotsProxy*& proxy, std::initializer_list<RValue*> slots, RValue& slot,
                      const RValue& value);
// The record is going: its proxy forgets the slots and leaves the collector (null is fine).
void ValueSlots_Release(ValueSlotsProxy*& proxy);
