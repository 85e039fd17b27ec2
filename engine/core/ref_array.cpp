// Array records: creation and growth.
#include "engine/core/ref_array.h"

#include <cstring>

#include "engine/core/memory_manager.h"

uint64_t g_ArrayCurrentOwner = 0;
bool g_ArrayCopyOnWrite = true;

RefArray* RefArray_Create() {
    auto* array = static_cast<RefArray*>(MemoryManager_Alloc(sizeof(RefArray), __FILE__, __LINE__, true));
    if (array == nullptr) return nullptr;
    array->m_count = 1;
    return array;
}

bool RefArray_EnsureLength(RefArray* array, int32_t length) {
    if (length <= array->m_length) return true;
    void* items = MemoryManager_Realloc(array->m_items, static_cast<uint64_t>(length) * sizeof(RValue), __FILE__,
                                        __LINE__);
    if (items == nullptr) return false;
    // Reallocation clears the new tail only when the block moves; clear it here in every case.
    std::memset(static_cast<RValue*>(items) + array->m_length, 0,
                static_cast<size_t>(length - array->m_length) * sizeof(RValue));
    array->m_items = static_cast<RValue*>(items);
    array->m_length = length;
    return true;
}
