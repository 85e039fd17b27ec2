// The memory manager: size-class pools in front of a guarded general heap.
//
// A general-heap block of n bytes takes n + 32 bytes from the C runtime heap; the caller gets
// the address 32 bytes in. The header holds, by offset: 0: eight zero bytes, 8: the requested
// size (low 32 bits), 12: 0xDEADC0DE, 16: 0xBAADB00B, 20: eight zero bytes, 28: unused. A
// pointer p is ours when the words at p - 20 and p - 16 hold the two guards. An aligned block
// that had to move carries 0x1234ABCD at p - 8 and (offset | 0x80000000) at p - 4, the offset
// leading back to the block the header belongs to.
//
// Lock order: address lock, then the manager lock (short steps only, released before a pool
// lock is taken), then a pool lock. The address locks and the manager lock are recursive.
#include "engine/core/memory_manager.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/core/memory_pools.h"

// Under AddressSanitizer or ThreadSanitizer the heap is the sanitizer's own, and mallinfo2()
// reports nothing; the sanitizer runtime tells its own figure instead.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KILNARY_SANITIZER_HEAP 1
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

constexpr uint32_t k_guard_a = 0xDEADC0DE;
constexpr uint32_t k_guard_b = 0xBAADB00B;
constexpr uint32_t k_align_marker = 0x1234ABCD;
constexpr uint64_t k_header = 32;

std::recursive_mutex& manager_lock() {  // "MemoryManagerMutex"
    static std::recursive_mutex lock;
    return lock;
}

std::recursive_mutex& address_lock(const void* p) {  // "MemoryManagerReallocMutex" x 32
    static std::recursive_mutex locks[32];
    uintptr_t v = reinterpret_cast<uintptr_t>(p);
    return locks[(((v >> 8) ^ v) * 7) & 31];
}

// The calling thread's own share of the counters: what it allocated less what it freed, pool
// blocks left out. Tests read it, because other threads (the collector's freeing thread, job
// workers) move the global counters at any time.
thread_local int64_t t_thread_bytes = 0;
thread_local int64_t t_thread_blocks = 0;
thread_local bool t_growing_pool = false;

uint64_t g_current_bytes = 0;
uint64_t g_peak_bytes = 0;
uint32_t g_block_count = 0;

std::atomic<bool> g_started{false};
std::atomic<bool> g_pools_ready{false};

// Block range table: sorted {first, last} byte pairs of the registered pool blocks, on the
// C runtime heap so that growing it never re-enters the manager.
uintptr_t* g_ranges = nullptr;
size_t g_range_count = 0;
size_t g_range_capacity = 0;

// Probing a pointer for our header reads the words just before it, which for a block that
// some other path allocated lie outside that block: the sanitizers are told this is intended.
#define KNL_HEADER_PROBE __attribute__((no_sanitize("address", "undefined", "thread")))

KNL_HEADER_PROBE uint32_t read_u32(const void* at) {
    uint32_t v;
    std::memcpy(&v, at, 4);
    return v;
}

void write_u32(void* at, uint32_t v) { std::memcpy(at, &v, 4); }

KNL_HEADER_PROBE bool has_guards(const uint8_t* p) {
    return read_u32(p - 20) == k_guard_a && read_u32(p - 16) == k_guard_b;
}

// The header start of a manager heap pointer (directly or through an aligned marker), and
// how far the pointer lies past the block's user start; null when p carries neither.
KNL_HEADER_PROBE uint8_t* find_header(const void* ptr, uint64_t* offset) {
    const uint8_t* p = static_cast<const uint8_t*>(ptr);
    if (has_guards(p)) {
        *offset = 0;
        return const_cast<uint8_t*>(p - k_header);
    }
    int32_t word = static_cast<int32_t>(read_u32(p - 4));
    if (word < 0 && read_u32(p - 8) == k_align_marker) {
        uint64_t off = static_cast<uint32_t>(word) & 0x7FFFFFFFu;
        const uint8_t* user = p - off;
        if (has_guards(user)) {
            *offset = off;
            return const_cast<uint8_t*>(user - k_header);
        }
    }
    return nullptr;
}

using Pool8 = CBucket<8, 131072, false>;
using Pool16 = CBucket<16, 262144, false>;
using Pool32 = CBucket<32, 262144, false>;
using Pool64 = CBucket<64, 524288, false>;
using Pool128 = CBucket<128, 524288, false>;
using Pool256 = CBucket<256, 1048576, false>;
using Pool512 = CBucket<512, 2097152, false>;
using Pool16K = CBucket<16384, 262144, false>;

CBucketBase* g_pools[8] = {};

void setup_pools() {
    std::lock_guard<std::recursive_mutex> guard(manager_lock());
    if (g_pools_ready.load(std::memory_order_relaxed)) return;
    if (g_ranges == nullptr) {
        g_range_capacity = 16;
        g_ranges = static_cast<uintptr_t*>(std::malloc(g_range_capacity * 2 * sizeof(uintptr_t)));
        g_range_count = 0;
    }
    // The pools live for the whole process; placement into static storage keeps them off the
    // heap they manage.
    static Pool8 p8;
    static Pool16 p16;
    static Pool32 p32;
    static Pool64 p64;
    static Pool128 p128;
    static Pool256 p256;
    static Pool512 p512;
    static Pool16K p16k;
    CBucketBase* pools[8] = {&p8, &p16, &p32, &p64, &p128, &p256, &p512, &p16k};
    std::copy(pools, pools + 8, g_pools);
    g_pools_ready.store(true, std::memory_order_release);
}

CBucketBase* pool_for_size(uint64_t size) {
    if (size == 16384) return g_pools[7];
    if (size > 512) return nullptr;
    if (size <= 8) return g_pools[0];
    if (size <= 16) return g_pools[1];
    if (size <= 32) return g_pools[2];
    if (size <= 64) return g_pools[3];
    if (size <= 128) return g_pools[4];
    if (size <= 256) return g_pools[5];
    return g_pools[6];
}

void* pool_alloc(uint64_t size, bool clear) {
    if (!g_started.load(std::memory_order_acquire)) return nullptr;
    if (!g_pools_ready.load(std::memory_order_acquire)) setup_pools();
    CBucketBase* pool = pool_for_size(size);
    return pool != nullptr ? pool->Alloc(clear) : nullptr;
}

// The registered pool whose block holds p, or null.
CBucketBase* find_bucket(const void* p) {
    std::lock_guard<std::recursive_mutex> guard(manager_lock());
    if (g_range_count == 0) return nullptr;
    uintptr_t v = reinterpret_cast<uintptr_t>(p);
    uintptr_t* end = g_ranges + 2 * g_range_count;
    size_t pos = static_cast<size_t>(std::lower_bound(g_ranges, end, v) - g_ranges);
    if (pos >= 2 * g_range_count || (pos & 1) == 0) return nullptr;
    // The pool is read from the block's header, at the start of its range.
    auto* block = reinterpret_cast<void* const*>(g_ranges[pos - 1]);
    return static_cast<CBucketBase*>(block[1]);
}

void print_usage_lines() {
    uint64_t used = 0, free_bytes = 0, peak = 0;
    Memory_GetUsage(&used, &free_bytes, &peak);
    const struct {
        const char* format;
        uint64_t value;
    } lines[] = {
        {"Total memory used = %lld (0x%08llx) bytes %.2fMB\n", used},
        {"Free memory = %lld (0x%08llx) bytes %.2fMB\n", free_bytes},
        {"Peak memory used = %lld (0x%08llx) bytes %.2fMB\n", peak},
    };
    for (const auto& line : lines) {
        if (line.value == 0) continue;
        MainConsole().Output(line.format, static_cast<long long>(line.value),
                             static_cast<unsigned long long>(line.value),
                             static_cast<double>(line.value) / 1048576.0);
    }
}

void* heap_alloc(uint64_t size, bool clear) {
    if (size > UINT64_MAX - k_header) return nullptr;
    uint8_t* block = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size + k_header)));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, 8);
    write_u32(block + 8, static_cast<uint32_t>(size));
    write_u32(block + 12, k_guard_a);
    write_u32(block + 16, k_guard_b);
    std::memset(block + 20, 0, 8);
    {
        std::lock_guard<std::recursive_mutex> guard(manager_lock());
        g_current_bytes += size;
        g_peak_bytes = std::max(g_peak_bytes, g_current_bytes);
        ++g_block_count;
    }
    if (!t_growing_pool) {
        t_thread_bytes += static_cast<int64_t>(size);
        ++t_thread_blocks;
    }
    if (clear) std::memset(block + k_header, 0, static_cast<size_t>(size));
    return block + k_header;
}

void* alloc_or_report(uint64_t size, bool clear) {
    void* p = pool_alloc(size, clear);
    if (p == nullptr) p = heap_alloc(size, clear);
    if (p == nullptr) {
        print_usage_lines();
        // Raised outside every lock: the error may unwind through the caller.
        RaiseError("Memory allocation failed: Attempting to allocate %llu bytes\n",
                   static_cast<unsigned long long>(size));
    }
    return p;
}

// Resizes a heap block in the C runtime heap (moving it only when it cannot grow in place):
// null when p is not a plain heap block (a pool element or an aligned block), when the new
// size belongs to a pool, or when the heap has no room (p then stays valid).
void* heap_resize(void* p, uint64_t old_size, uint64_t size) {
    if (size > UINT64_MAX - k_header) return nullptr;
    if (g_started.load(std::memory_order_acquire) && (size <= 512 || size == 16384)) return nullptr;
    if (!has_guards(static_cast<const uint8_t*>(p))) return nullptr;
    uint8_t* header = static_cast<uint8_t*>(p) - k_header;
    auto* block = static_cast<uint8_t*>(std::realloc(header, static_cast<size_t>(size + k_header)));
    if (block == nullptr) return nullptr;
    write_u32(block + 8, static_cast<uint32_t>(size));
    {
        std::lock_guard<std::recursive_mutex> guard(manager_lock());
        g_current_bytes = g_current_bytes - old_size + size;
        g_peak_bytes = std::max(g_peak_bytes, g_current_bytes);
    }
    t_thread_bytes += static_cast<int64_t>(size) - static_cast<int64_t>(old_size);
    if (size > old_size) std::memset(block + k_header + old_size, 0, static_cast<size_t>(size - old_size));
    return block + k_header;
}

// Old size of a block for reallocation; false when the manager did not make it.
bool block_size(void* p, uint64_t* size) {
    if (CBucketBase* pool = find_bucket(p)) {
        *size = pool->ElementSize();
        return true;
    }
    std::lock_guard<std::recursive_mutex> guard(manager_lock());
    uint64_t offset = 0;
    uint8_t* header = find_header(p, &offset);
    if (header == nullptr) return false;
    *size = read_u32(header + 8) - offset;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Pools

int g_MemoryCorruptionFlag = 0;

void BlockRanges_Insert(uintptr_t first, uintptr_t last) {
    std::lock_guard<std::recursive_mutex> guard(manager_lock());
    if (g_range_count + 1 >= g_range_capacity) {
        size_t capacity = g_range_capacity * 3 / 2;
        auto* grown = static_cast<uintptr_t*>(std::realloc(g_ranges, capacity * 2 * sizeof(uintptr_t)));
        if (grown == nullptr) std::abort();
        g_ranges = grown;
        g_range_capacity = capacity;
    }
    uintptr_t* end = g_ranges + 2 * g_range_count;
    uintptr_t* at = std::lower_bound(g_ranges, end, first);
    std::memmove(at + 2, at, static_cast<size_t>(end - at) * sizeof(uintptr_t));
    at[0] = first;
    at[1] = last;
    ++g_range_count;
}

void CBucketBase::InitImpl() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_blocks = nullptr;
    m_free = nullptr;
    m_used = 0;
    m_free_count = 0;
}

bool CBucketBase::AddBlockLocked() {
    size_t bytes;
    uint8_t* start;
    uintptr_t first;
    size_t count;
    if (m_layout == BucketLayout::ValueCells) {
        bytes = m_block_bytes + 32;
        t_growing_pool = true;
        start = static_cast<uint8_t*>(::operator new(bytes, std::nothrow));
        t_growing_pool = false;
        if (start == nullptr) return false;
        first = (reinterpret_cast<uintptr_t>(start) + 32 + 15) & ~uintptr_t(15);
        count = 65535;
    } else {
        bytes = m_block_bytes + m_element + 16;
        t_growing_pool = true;
        start = static_cast<uint8_t*>(MemoryManager_Alloc(bytes, __FILE__, __LINE__, false));
        t_growing_pool = false;
        if (start == nullptr) return false;
        uintptr_t past_header = reinterpret_cast<uintptr_t>(start) + 17;
        first = (past_header + m_element - 1) / m_element * m_element;
        count = m_block_bytes / m_element - 1;
    }
    std::memset(start + 16, 0x78, bytes - 16);
    auto* header = reinterpret_cast<BlockHeader*>(start);
    header->next = m_blocks;
    header->owner = this;
    m_blocks = header;
    // Pushed in address order, so the highest address is handed out first.
    for (size_t i = 0; i < count; ++i) {
        void* element = reinterpret_cast<void*>(first + i * m_element);
        *static_cast<void**>(element) = m_free;
        m_free = element;
    }
    m_free_count += static_cast<int32_t>(count);
    if (!m_checking) {
        BlockRanges_Insert(reinterpret_cast<uintptr_t>(start), reinterpret_cast<uintptr_t>(start) + bytes - 1);
    }
    return true;
}

void* CBucketBase::Alloc(bool clear) {
    void* element;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_free == nullptr && !AddBlockLocked()) return nullptr;
        element = m_free;
        m_free = *static_cast<void**>(element);
        --m_free_count;
        ++m_used;
    }
    if (clear) std::memset(element, 0, m_element);
    return element;
}

bool CBucketBase::ContainsLocked(const void* p) const {
    uintptr_t v = reinterpret_cast<uintptr_t>(p);
    size_t bytes = m_layout == BucketLayout::ValueCells ? m_block_bytes + 32 : m_block_bytes + m_element + 16;
    for (BlockHeader* b = m_blocks; b != nullptr; b = b->next) {
        uintptr_t start = reinterpret_cast<uintptr_t>(b);
        if (v >= start + 16 && v + m_element <= start + bytes) return true;
    }
    return false;
}

bool CBucketBase::Contains(const void* p) {
    std::lock_guard<std::mutex> guard(m_lock);
    return ContainsLocked(p);
}

void CBucketBase::CheckImpl() {
    std::lock_guard<std::mutex> guard(m_lock);
    for (void* e = m_free; e != nullptr; e = *static_cast<void**>(e)) {
        if (!ContainsLocked(e)) {
            if (g_MemoryCorruptionFlag == 0) g_MemoryCorruptionFlag = 1;
            std::abort();
        }
    }
}

bool CBucketBase::FreeImpl(void* p) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_checking && !ContainsLocked(p)) return false;
    *static_cast<void**>(p) = m_free;
    m_free = p;
    ++m_free_count;
    --m_used;
    return true;
}

int32_t CBucketBase::UsedCount() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_used;
}

int32_t CBucketBase::FreeCount() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_free_count;
}

CBucketBase& MemoryManager_StackPool() {
    static CBucket<32768, 1048576, true> pool;
    return pool;
}

CBucketBase& MemoryManager_ValuePool() {
    static CBucket<16, 1048576, true, BucketLayout::ValueCells> pool;
    return pool;
}

// ---------------------------------------------------------------------------------------------
// Allocation

void MemoryManager_Start() {
    { std::lock_guard<std::recursive_mutex> guard(manager_lock()); }
    g_started.store(true, std::memory_order_release);
}

void* MemoryManager_Alloc(uint64_t size, const char* file, int line, bool clear) {
    if (size == 0) return nullptr;
    return alloc_or_report(size, clear);
}

void* MemoryManager_AllocAligned(uint64_t size, uint64_t alignment, const char* file, int line) {
    if (size == 0) return nullptr;
    if (alignment < 1) alignment = 1;
    if (size > UINT64_MAX - alignment) return nullptr;
    uint8_t* block = static_cast<uint8_t*>(alloc_or_report(size + alignment - 1, false));
    if (block == nullptr) return nullptr;
    uintptr_t raw = reinterpret_cast<uintptr_t>(block);
    uintptr_t aligned = (raw + alignment - 1) & ~static_cast<uintptr_t>(alignment - 1);
    if (aligned != raw) {
        auto* p = reinterpret_cast<uint8_t*>(aligned);
        write_u32(p - 8, k_align_marker);
        write_u32(p - 4, static_cast<uint32_t>(aligned - raw) | 0x80000000u);
    }
    return reinterpret_cast<void*>(aligned);
}

void MemoryManager_Free(void* p) {
    if (p == nullptr) return;
    std::lock_guard<std::recursive_mutex> address(address_lock(p));
    if (CBucketBase* pool = find_bucket(p)) {
        if (pool->Free(p)) return;
    }
    uint8_t* release = static_cast<uint8_t*>(p);
    {
        std::lock_guard<std::recursive_mutex> guard(manager_lock());
        uint64_t offset = 0;
        if (uint8_t* header = find_header(p, &offset)) {
            g_current_bytes -= read_u32(header + 8);
            --g_block_count;
            t_thread_bytes -= read_u32(header + 8);
            --t_thread_blocks;
            release = header;
        }
    }
    // A pointer without guard words came from some other path: it goes back unchanged.
    std::free(release);
}

void* MemoryManager_Realloc(void* p, uint64_t size, const char* file, int line) {
    if (p == nullptr) return MemoryManager_Alloc(size, file, line, true);
    std::lock_guard<std::recursive_mutex> address(address_lock(p));
    uint64_t old_size = 0;
    if (!block_size(p, &old_size)) {
        DebugConsole().Output("Why are we reallocing a block that we didn't alloc?!\n");
        std::abort();
    }
    if (size == old_size) return p;
    if (size == 0) {
        MemoryManager_Free(p);
        return nullptr;
    }
    // A heap block that stays a heap block is resized where it lies when the C heap can
    // extend it; only the new tail is cleared.
    if (void* resized = heap_resize(p, old_size, size)) return resized;
    void* fresh = MemoryManager_Alloc(size, file, line, true);
    if (fresh == nullptr) return nullptr;
    std::memcpy(fresh, p, static_cast<size_t>(std::min(size, old_size)));
    MemoryManager_Free(p);
    return fresh;
}

void* MemoryManager_ReallocPtr(void** pp, uint64_t size, const char* file, int line) {
    *pp = MemoryManager_Realloc(*pp, size, file, line);
    return *pp;
}

bool MemoryManager_IsBlock(const void* p) {
    if (p == nullptr) return false;
    if (find_bucket(p) != nullptr) return false;
    std::lock_guard<std::recursive_mutex> guard(manager_lock());
    uint64_t offset = 0;
    return find_header(p, &offset) != nullptr;
}

MemoryThreadCounters MemoryManager_ThreadCounters() { return {t_thread_bytes, t_thread_blocks}; }

MemoryCounters MemoryManager_Counters() {
    std::lock_guard<std::recursive_mutex> guard(manager_lock());
    return {g_current_bytes, g_peak_bytes, g_block_count};
}

uint64_t MemoryManager_PooledBytesFree() {
    uint64_t total = 0;
    if (g_pools_ready.load(std::memory_order_acquire)) {
        for (CBucketBase* pool : g_pools) total += static_cast<uint64_t>(pool->FreeCount()) * pool->ElementSize();
    }
    CBucketBase& stack = MemoryManager_StackPool();
    total += static_cast<uint64_t>(stack.FreeCount()) * stack.ElementSize();
    return total;
}

void Memory_GetUsage(uint64_t* total_used, uint64_t* free_bytes, uint64_t* peak) {
    uint64_t pooled = MemoryManager_PooledBytesFree() + RValue_PoolBytesFree();
#ifdef KILNARY_SANITIZER_HEAP
    uint64_t in_use = static_cast<uint64_t>(__sanitizer_get_current_allocated_bytes());
#else
    struct mallinfo2 info = mallinfo2();
    uint64_t in_use = static_cast<uint64_t>(info.uordblks) + static_cast<uint64_t>(info.hblkhd);
#endif
    *total_used = in_use > pooled ? in_use - pooled : 0;
    *free_bytes = pooled;
    std::lock_guard<std::recursive_mutex> guard(manager_lock());
    *peak = g_peak_bytes;
}

// The figures are read pool by pool under each pool's own lock; the manager lock is never held
// while a pool lock is taken.
void MemoryManager_ReportStats(MemoryStatsCallback cb, void* user, bool quiet) {
    uint64_t used = 0, free_bytes = 0, peak = 0;
    Memory_GetUsage(&used, &free_bytes, &peak);
    if (cb != nullptr) {
        if (used != 0) cb(user, "totalUsed", used);
        if (free_bytes != 0) cb(user, "free", free_bytes);
        if (peak != 0) cb(user, "peakUsage", peak);
    }
    if (!quiet) print_usage_lines();
}

bool ByteBuffer_Grow(ByteBuffer* buf, int64_t extra) {
    int64_t capacity = (buf->capacity != 0 ? buf->capacity : extra) * 3 / 2;
    if (capacity < buf->used + extra) capacity = (buf->used + extra) * 3 / 2;
    auto* data = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(capacity)));
    if (data == nullptr) return false;
    if (buf->data != nullptr) {
        std::memcpy(data, buf->data, static_cast<size_t>(buf->used));
        std::free(buf->data);
    }
    buf->data = data;
    buf->capacity = capacity;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Value cells

namespace {
// Unlocked front cache of free 16-byte cells, linked through their first 8 bytes. Only the
// main thread takes from it and gives back to it.
void* g_cell_cache = nullptr;
uint64_t g_cell_cache_count = 0;
}  // namespace

void* RValue_Alloc() {
    if (g_cell_cache != nullptr) {
        void* cell = g_cell_cache;
        g_cell_cache = *static_cast<void**>(cell);
        --g_cell_cache_count;
        return cell;
    }
    return MemoryManager_ValuePool().Alloc(false);
}

void RValue_FreeCell(void* cell) {
    if (cell == nullptr) return;
    *static_cast<void**>(cell) = g_cell_cache;
    g_cell_cache = cell;
    ++g_cell_cache_count;
}

uint64_t RValue_PoolBytesFree() {
    return 16 * (static_cast<uint64_t>(MemoryManager_ValuePool().FreeCount()) + g_cell_cache_count);
}

// ---------------------------------------------------------------------------------------------
// Library hooks

void* MemoryManager_AllocCount(size_t count, size_t size) {
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    return MemoryManager_Alloc(count * size, __FILE__, __LINE__, true);
}
void* MemoryManager_AllocRaw(size_t size) { return MemoryManager_Alloc(size, __FILE__, __LINE__, false); }
void* MemoryManager_ResizeBlock(void* p, size_t size) { return MemoryManager_Realloc(p, size, __FILE__, __LINE__); }
char* MemoryManager_DupString(const char* text) {
    if (text == nullptr) return nullptr;
    size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(MemoryManager_Alloc(n, __FILE__, __LINE__, true));
    if (copy != nullptr) std::memcpy(copy, text, n);
    return copy;
}
void* MemoryManager_AllocTagged(size_t size) { return MemoryManager_Alloc(size, __FILE__, __LINE__, true); }
void FreeMemory_4(void* p) { MemoryManager_Free(p); }
void FreeMemory_3(void* p) { MemoryManager_Free(p); }

// ---------------------------------------------------------------------------------------------
// The string lock: separate from the manager lock, it guards shared strings' counts.

namespace {
std::recursive_mutex& string_lock() {
    static std::recursive_mutex lock;
    return lock;
}
}  // namespace

void LockRefStrings() { string_lock().lock(); }
void UnlockRefStrings() { string_lock().unlock(); }

// ---------------------------------------------------------------------------------------------
// The global allocation operators route through the manager with the clear flag, so every
// engine object starts zero-filled. A build option leaves them to the C++ runtime (for the
// sanitizer builds); code must therefore never rely on the zero fill.

#ifndef KILNARY_SYSTEM_ALLOCATOR
namespace {
void* operator_new(size_t size) {
    void* p = MemoryManager_Alloc(size != 0 ? size : 1, __FILE__, __LINE__, true);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void* operator_new_aligned(size_t size, std::align_val_t align) {
    void* p = MemoryManager_AllocAligned(size != 0 ? size : 1, static_cast<uint64_t>(align), __FILE__, __LINE__);
    if (p == nullptr) throw std::bad_alloc();
    std::memset(p, 0, size);
    return p;
}
}  // namespace

void* operator new(size_t size) { return operator_new(size); }
void* operator new[](size_t size) { return operator_new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    try {
        return operator_new(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    try {
        return operator_new(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(size_t size, std::align_val_t align) { return operator_new_aligned(size, align); }
void* operator new[](size_t size, std::align_val_t align) { return operator_new_aligned(size, align); }
void operator delete(void* p) noexcept { MemoryManager_Free(p); }
void operator delete[](void* p) noexcept { MemoryManager_Free(p); }
void operator delete(void* p, size_t) noexcept { MemoryManager_Free(p); }
void operator delete[](void* p, size_t) noexcept { MemoryManager_Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { MemoryManager_Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { MemoryManager_Free(p); }
void operator delete(void* p, std::align_val_t) noexcept { MemoryManager_Free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { MemoryManager_Free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { MemoryManager_Free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { MemoryManager_Free(p); }
#endif
