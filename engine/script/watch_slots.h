// The debugger's watch slots: 256 watched 32-bit words, used by the interpreted-code path as
// breakpoints (the slot keeps the instruction word the breakpoint replaced).
#pragma once

#include <cstdint>

constexpr int32_t k_WatchSlotCount = 256;

struct WatchSlot {
    uint32_t current;   // the word at the address when the slot was filled
    uint32_t* address;  // Watch_FreeAddress() when the slot is free
    uint32_t value;
    void* data;
};

// The address a free slot holds.
uint32_t* Watch_FreeAddress();
// Every slot free (current value 0) and the count 0.
void Watch_Reset();
// The slot index when a slot already watches address; otherwise fills the first free slot
// of the first 255 and answers the word at the address; with none free, the number of
// slots searched.
uint32_t Watch_Add(uint32_t* address, uint32_t value, void* data);
// Frees the slot watching address (nothing when none does).
void Watch_Remove(uint32_t* address);
// Writes every used slot's saved word back to its address.
void Debug_RestoreAllBreakpoints();
const WatchSlot& Watch_Slot(int32_t index);
int32_t Watch_Count();
