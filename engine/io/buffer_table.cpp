// The buffer table: slots, the reserved marker, creation, look-up and deletion.
#include "engine/io/buffer_table.h"

#include <mutex>
#include <vector>

#include "engine/core/errors.h"
#include "engine/io/buffer.h"

namespace {

// The named lock "Buffer_Alloc"; re-entrant, as the engine's named locks are.
std::recursive_mutex& alloc_lock()
{
    static std::recursive_mutex lock;
    return lock;
}

std::vector<IBuffer*> g_slots;
// A reserved slot holds this marker: not empty, not a buffer.
char g_reserved_marker;
IBuffer* const k_reserved = reinterpret_cast<IBuffer*>(&g_reserved_marker);

bool live(IBuffer* slot) { return slot != nullptr && slot != k_reserved; }

bool known_type(int32_t type) { return type >= 0 && type <= 4; }

void raise_unknown_type()
{
    RaiseError("Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, "
               "buffer_vbuffer");
}

}  // namespace

int32_t Buffer_AllocSlot()
{
    std::lock_guard<std::recursive_mutex> hold(alloc_lock());
    for (size_t i = 0; i < g_slots.size(); ++i) {
        if (g_slots[i] == nullptr) {
            g_slots[i] = k_reserved;
            return int32_t(i);
        }
    }
    const size_t first_new = g_slots.size();
    g_slots.resize(first_new == 0 ? 32 : first_new * 2, nullptr);
    g_slots[first_new] = k_reserved;
    return int32_t(first_new);
}

void Buffer_StoreSlot(int32_t index, IBuffer* buffer)
{
    std::lock_guard<std::recursive_mutex> hold(alloc_lock());
    if (index >= 0 && size_t(index) < g_slots.size()) g_slots[size_t(index)] = buffer;
}

int32_t Buffer_Adopt(IBuffer* buffer)
{
    const int32_t index = Buffer_AllocSlot();
    Buffer_StoreSlot(index, buffer);
    return index;
}

int32_t Buffer_Create(int32_t size, int32_t type, int32_t alignment)
{
    // The type is checked before a slot is reserved, so a raised error leaves none behind.
    if (!known_type(type)) {
        raise_unknown_type();
        return -1;
    }
    const int32_t index = Buffer_AllocSlot();
    IBuffer* buffer = type == int32_t(BufferType::Fast)
                          ? static_cast<IBuffer*>(new Buffer_Fast(size, alignment))
                          : new Buffer_Standard(size, BufferType(type), alignment);
    Buffer_StoreSlot(index, buffer);
    return index;
}

int32_t Buffer_CreateFromData(uint8_t* memory, int32_t size, bool owns_memory, int32_t type, int32_t alignment)
{
    if (!known_type(type)) {
        raise_unknown_type();
        return -1;
    }
    const int32_t index = Buffer_AllocSlot();
    IBuffer* buffer;
    if (type == int32_t(BufferType::Fast)) {
        buffer = new Buffer_Fast(size, alignment);
        buffer->AppendBytes(1, memory, size);
    } else {
        buffer = new Buffer_Standard(memory, size, BufferType(type), alignment, owns_memory);
    }
    buffer->m_used = buffer->m_size;
    Buffer_StoreSlot(index, buffer);
    return index;
}

IBuffer* Buffer_Get(int32_t index)
{
    if (index < 0 || size_t(index) >= g_slots.size()) return nullptr;
    IBuffer* slot = g_slots[size_t(index)];
    return live(slot) ? slot : nullptr;
}

void Buffer_Delete(int32_t index)
{
    std::lock_guard<std::recursive_mutex> hold(alloc_lock());
    if (index < 0 || size_t(index) >= g_slots.size()) return;
    IBuffer* slot = g_slots[size_t(index)];
    g_slots[size_t(index)] = nullptr;
    if (live(slot)) delete slot;
}

int32_t Buffer_DeleteUnlessInUse(int32_t index)
{
    std::lock_guard<std::recursive_mutex> hold(alloc_lock());
    IBuffer* buffer = Buffer_Get(index);
    if (buffer != nullptr && buffer->m_users > 0) return buffer->m_users;
    if (buffer != nullptr) Buffer_Delete(index);
    return 0;
}

void Buffer_FreeAll()
{
    std::lock_guard<std::recursive_mutex> hold(alloc_lock());
    for (IBuffer*& slot : g_slots) {
        if (live(slot)) delete slot;
        slot = nullptr;
    }
    std::vector<IBuffer*>().swap(g_slots);
}

int32_t Buffer_Count(int32_t* highest_index, int32_t* capacity)
{
    int32_t count = 0, highest = -1;
    for (size_t i = 0; i < g_slots.size(); ++i) {
        if (!live(g_slots[i])) continue;
        ++count;
        highest = int32_t(i);
    }
    if (highest_index != nullptr) *highest_index = highest;
    if (capacity != nullptr) *capacity = int32_t(g_slots.size());
    return count;
}

int32_t Buffer_Capacity() { return int32_t(g_slots.size()); }

int32_t Buffer_WriteChecked(int32_t index, int32_t type, const RValue* value)
{
    IBuffer* buffer = Buffer_Get(index);
    if (buffer == nullptr) {
        RaiseError("Illegal Buffer Index %d", index);
        return -1;
    }
    return buffer->Write(BufferDataType(type), value);
}

int32_t Buffer_AppendBytes(int32_t index, const void* bytes, int32_t count)
{
    IBuffer* buffer = Buffer_Get(index);
    if (buffer == nullptr) {
        RaiseError("Illegal Buffer Index %d", index);
        return -1;
    }
    return buffer->AppendBytes(1, bytes, count);
}
