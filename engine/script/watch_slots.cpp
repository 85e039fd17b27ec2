// The table of watch slots the debugger link arms and clears.
#include "engine/script/watch_slots.h"

namespace {

constexpr int32_t k_searched = k_WatchSlotCount - 1;

struct WatchTable {
    WatchSlot slots[k_WatchSlotCount];
    int32_t count;
};

WatchTable& table()
{
    static WatchTable t = [] {
        WatchTable fresh{};
        for (WatchSlot& s : fresh.slots) s = WatchSlot{0, Watch_FreeAddress(), 0, nullptr};
        return fresh;
    }();
    return t;
}

} // namespace

uint32_t* Watch_FreeAddress() { return reinterpret_cast<uint32_t*>(uintptr_t(0xFFFFFFFFu)); }

void Watch_Reset()
{
    WatchTable& t = table();
    for (WatchSlot& s : t.slots) s = WatchSlot{0, Watch_FreeAddress(), 0, nullptr};
    t.count = 0;
}

uint32_t Watch_Add(uint32_t* address, uint32_t value, void* data)
{
    WatchTable& t = table();
    for (int32_t i = 0; i < k_searched; ++i)
        if (t.slots[i].address == address) return uint32_t(i);
    for (int32_t i = 0; i < k_searched; ++i) {
        WatchSlot& s = t.slots[i];
        if (s.address != Watch_FreeAddress()) continue;
        s = WatchSlot{*address, address, value, data};
        ++t.count;
        return s.current;
    }
    return uint32_t(k_searched);
}

void Watch_Remove(uint32_t* address)
{
    WatchTable& t = table();
    for (WatchSlot& s : t.slots) {
        if (s.address != address || address == Watch_FreeAddress()) continue;
        s = WatchSlot{0, Watch_FreeAddress(), 0, nullptr};
        --t.count;
        return;
    }
}

void Debug_RestoreAllBreakpoints()
{
    for (const WatchSlot& s : table().slots)
        if (s.address != Watch_FreeAddress()) *s.address = s.current;
}

const WatchSlot& Watch_Slot(int32_t index) { return table().slots[index & (k_WatchSlotCount - 1)]; }
int32_t Watch_Count() { return table().count; }
