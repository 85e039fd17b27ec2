// The process-wide buffer table: script handles are indices into it. Slots are taken lowest
// first; the table starts with 32 slots and doubles. "Buffer_Alloc" (a recursive lock) guards
// reservation, enlargement and deletion; look-ups take no lock and run on the thread that
// owns the buffer.
#pragma once

#include <cstdint>

#include "engine/core/ibuffer.h"

struct RValue;

// The lowest empty slot, now reserved (neither empty nor a usable buffer) for a buffer that
// is being built.
int32_t Buffer_AllocSlot();
// Stores a buffer into a slot reserved by Buffer_AllocSlot; a null buffer empties it again.
void Buffer_StoreSlot(int32_t index, IBuffer* buffer);
// A new buffer's index: a fast buffer for type 3, a standard one for 0, 1, 2 and 4. Any other
// type raises "Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap,
// buffer_fast, buffer_vbuffer" and answers -1 with no slot taken.
int32_t Buffer_Create(int32_t size, int32_t type, int32_t alignment);
// A buffer over memory with used size = size: a fast buffer copies the bytes (the caller keeps
// its memory); any other type uses the memory itself with the given ownership. -1 for an
// unknown type (raised as for Buffer_Create).
int32_t Buffer_CreateFromData(uint8_t* memory, int32_t size, bool owns_memory, int32_t type, int32_t alignment);
// Gives a built buffer a slot: its index.
int32_t Buffer_Adopt(IBuffer* buffer);
// The buffer in a slot; null outside the table, for an empty slot and for a reserved one.
IBuffer* Buffer_Get(int32_t index);
// Destroys the buffer of a slot (whatever its users) and empties the slot.
void Buffer_Delete(int32_t index);
// The script deletion, under the lock: a buffer with users is kept and its users count is
// answered; otherwise the buffer (if any) is destroyed, the slot emptied and 0 answered.
int32_t Buffer_DeleteUnlessInUse(int32_t index);
// Destroys every buffer and gives the table back: the next buffer finds an empty table of
// capacity 0, as at start-up (engine shutdown and game restart).
void Buffer_FreeAll();
// Occupied slots; the highest occupied index (-1 when none) and the capacity.
int32_t Buffer_Count(int32_t* highest_index, int32_t* capacity);
int32_t Buffer_Capacity();
// The typed write of compiled scripts: "Illegal Buffer Index %d" and -1 for an index that is
// not a live buffer, else the code of IBuffer::Write.
int32_t Buffer_WriteChecked(int32_t index, int32_t type, const RValue* value);
// AppendBytes (mode 1) on a buffer by index; "Illegal Buffer Index %d" and -1 when not live.
int32_t Buffer_AppendBytes(int32_t index, const void* bytes, int32_t count);
