// The nursery of temporary allocations: one main block that grows to the largest frame's need,
// and a chain of overflow blocks that lives until the next reset.
#include "engine/core/nursery.h"

#include <cstdint>
#include <mutex>

#include "engine/core/memory_manager.h"

namespace {

struct Nursery {
    uint8_t* main = nullptr;
    size_t main_size = 0;
    uint8_t* cursor = nullptr;
    size_t left = 0;
    uint8_t* last = nullptr;
    size_t block_size = 0;
    void* overflow = nullptr;  // each overflow block starts with the link to the next one
};

Nursery g_nursery;

std::recursive_mutex& nursery_mutex() {
    static std::recursive_mutex mutex;  // "NurseryMutex"
    return mutex;
}

}  // namespace

void* Nursery_Alloc(size_t n) {
    std::lock_guard<std::recursive_mutex> guard(nursery_mutex());
    Nursery& s = g_nursery;
    // Every piece keeps 16-byte alignment, so values and pointers can live in it.
    n = (n + 15) & ~static_cast<size_t>(15);
    if (s.left < n) {
        s.block_size = s.block_size + s.block_size / 2;
        if (s.block_size < n) s.block_size = n + n / 2;
        auto* block = static_cast<uint8_t*>(MemoryManager_Alloc(s.block_size + 16, __FILE__, __LINE__, true));
        if (block == nullptr) return nullptr;
        *reinterpret_cast<void**>(block) = s.overflow;
        s.overflow = block;
        s.cursor = block + 16;
        s.left = s.block_size;
    }
    uint8_t* result = s.cursor;
    s.last = result;
    s.cursor += n;
    s.left -= n;
    return result;
}

void Nursery_FreeLast(void* p) {
    std::lock_guard<std::recursive_mutex> guard(nursery_mutex());
    Nursery& s = g_nursery;
    if (p == nullptr || p != s.last) return;
    s.left += static_cast<size_t>(s.cursor - s.last);
    s.cursor = s.last;
    s.last = nullptr;
}

void Nursery_Reset() {
    std::lock_guard<std::recursive_mutex> guard(nursery_mutex());
    Nursery& s = g_nursery;
    while (s.overflow != nullptr) {
        void* next = *static_cast<void**>(s.overflow);
        MemoryManager_Free(s.overflow);
        s.overflow = next;
    }
    if (s.block_size != s.main_size) {
        void* grown = MemoryManager_Realloc(s.main, s.block_size, __FILE__, __LINE__);
        if (grown != nullptr || s.block_size == 0) {
            s.main = static_cast<uint8_t*>(grown);
            s.main_size = s.block_size;
        } else {
            s.block_size = s.main_size;
        }
    }
    s.cursor = s.main;
    s.left = s.main_size;
    s.last = nullptr;
}

size_t Nursery_MainBlockSize() {
    std::lock_guard<std::recursive_mutex> guard(nursery_mutex());
    return g_nursery.main_size;
}
