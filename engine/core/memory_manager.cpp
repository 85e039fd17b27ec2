// The memory manager: size-class pools in front of a guarded general heap.
//
// A general-heap block of n bytes takes n + 32 bytes from the C runtime heap; the caller gets
// the address 32 bytes in. The header holds, by offset: 0: eight zero bytes, 8: the requested
// size (low 32 bits), 12: 0xDEADC0DE, 16: 0xBAADB00B, 20: twelve zero bytes. A
// pointer p is ours when the words at p - 20 and p - 16 hold the two guards. An aligned block
// that had to move carries 0x1234ABCD at p - 8 and (offset | 0x80000000) at p - 4, the offset
// leading back to the block the header belongs to; the bytes it skipped hold zeros.
//
// The hot path takes no lock. Every thread keeps a small cache of free elements per size
// class in front of the eight size-class pools: an allocation pops the calling thread's cache
// and a free pushes onto it, whichever thread allocated the element (the collector's thread
// frees what the main thread made). A cache that runs dry takes a batch from its pool under
// the pool's lock; one that grows past two batches gives a batch back the same way; a thread
// that ends gives everything back. Elements in a cache count as used in their pool's figures.
// Which pool a pointer belongs to is read from the block range table without a lock: the
// table is changed only under the manager lock, its readers check a sequence number and look
// again when an insertion ran meanwhile, and a table that grows keeps its old array alive so
// that a reader still searching it reads valid memory. The heap counters are atomic.
//
// Lock order: address lock (heap frees and reallocations only), then the manager lock (short
// steps only, released before a pool lock is taken), then a pool lock. The address locks and
// the manager lock are recursive.
#include "engine/core/memory_manager.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include <pthread.h>

#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/core/memory_pools.h"

// Under AddressSanitizer or ThreadSanitizer the heap is the sanitizer's own, and mallinfo2()
// reports nothing; the sanitizer runtime tells its own figure instead. GCC marks such a build
// with a macro; older clang only answers the feature test.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KILNARY_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KILNARY_SANITIZER_HEAP 1
#endif
#endif
#ifdef KILNARY_SANITIZER_HEAP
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

std::atomic<uint64_t> g_current_bytes{0};
std::atomic<uint64_t> g_peak_bytes{0};
std::atomic<uint32_t> g_block_count{0};

std::atomic<bool> g_started{false};
std::atomic<bool> g_pools_ready{false};

// Block range table: sorted {first, last} byte pairs of the registered pool blocks, on the
// C runtime heap so that growing it never re-enters the manager. Written under the manager
// lock only; read without a lock (see find_bucket). The sequence number is odd while an
// insertion runs. Arrays outgrown are kept, never freed: a reader may still be searching one.
// Each array holds one word past its 2 x capacity addresses: the array it replaced, so every
// array stays reachable (the leak checker counts an array no pointer reaches as lost).
std::atomic<std::atomic<uintptr_t>*> g_ranges{nullptr};
std::atomic<size_t> g_range_count{0};
size_t g_range_capacity = 0;
std::atomic<uint64_t> g_range_sequence{0};

void count_heap_block(int64_t bytes, int32_t blocks) {
    uint64_t current = g_current_bytes.fetch_add(static_cast<uint64_t>(bytes), std::memory_order_relaxed) +
                       static_cast<uint64_t>(bytes);
    if (blocks != 0) g_block_count.fetch_add(static_cast<uint32_t>(blocks), std::memory_order_relaxed);
    uint64_t peak = g_peak_bytes.load(std::memory_order_relaxed);
    while (bytes > 0 && current > peak &&
           !g_peak_bytes.compare_exchange_weak(peak, current, std::memory_order_relaxed)) {
    }
}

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

// One object of T made in static storage and never destroyed.
template <typename T> T* lasting()
{
    alignas(T) static unsigned char storage[sizeof(T)];
    return new (storage) T();
}

// The first block range array, made once under the manager lock. Both the pools' setup and
// a range inserted before any pool exists come here, so an insertion never writes into an
// array of no capacity.
void setup_ranges() {
    if (g_ranges.load(std::memory_order_relaxed) != nullptr) return;
    g_range_capacity = 16;
    auto* ranges = static_cast<std::atomic<uintptr_t>*>(std::calloc(g_range_capacity * 2 + 1, sizeof(uintptr_t)));
    if (ranges == nullptr) std::abort();
    g_ranges.store(ranges, std::memory_order_release);
}

// Out of line, as are the refill and the heap below: the pooled allocation they sit beside is
// the allocator's hot path, and inlined there they would make it save and restore registers
// on every call for work it does once in a thousand.
[[gnu::noinline]] void setup_pools() {
    std::lock_guard<std::recursive_mutex> guard(manager_lock());
    if (g_pools_ready.load(std::memory_order_relaxed)) return;
    setup_ranges();
    // The pools live for the whole process; placement into static storage keeps them off the
    // heap they manage. They are never destroyed: a value that a static object still holds
    // at exit is freed into them after every function-local static has gone.
    CBucketBase* pools[8] = {lasting<Pool8>(), lasting<Pool16>(), lasting<Pool32>(), lasting<Pool64>(),
                             lasting<Pool128>(), lasting<Pool256>(), lasting<Pool512>(), lasting<Pool16K>()};
    std::copy(pools, pools + 8, g_pools);
    g_pools_ready.store(true, std::memory_order_release);
}

// The size class of a pooled request (0: 8 bytes ... 6: 512 bytes, 7: 16 KiB), or -1.
int class_for_size(uint64_t size) {
    if (size == 16384) return 7;
    if (size > 512) return -1;
    if (size <= 8) return 0;
    return 61 - __builtin_clzll(size - 1);  // 9-16 bytes: 1, 17-32: 2, ..., 257-512: 6
}

// The calling thread's cache of free elements, one list per size class, linked through the
// elements' first 8 bytes. Plain thread storage (no constructor), so that reaching it costs
// one load; the key's destructor gives it back when the thread ends.
struct ThreadCache {
    void* head[8];
    int32_t count[8];
    bool registered;
    bool closed;  // the thread is ending: frees go straight to the pools
};
thread_local ThreadCache t_cache;

// Elements moved between a cache and its pool at a time: 64 of the small classes, fewer of
// the large ones, so that a cache never holds more than about 64 KiB of a class.
int32_t batch_of(int c) { return c == 7 ? 2 : (c == 6 ? 32 : 64); }

pthread_key_t g_cache_key;
std::once_flag g_cache_key_once;

void cache_give_back(ThreadCache& cache, int c, int32_t n) {
    void* first = cache.head[c];
    void* last = first;
    for (int32_t i = 1; i < n; ++i) last = *static_cast<void**>(last);
    cache.head[c] = *static_cast<void**>(last);
    cache.count[c] -= n;
    g_pools[c]->PutBatch(first, last, n);
}

void cache_close(void* cache_ptr) {
    auto& cache = *static_cast<ThreadCache*>(cache_ptr);
    cache.closed = true;
    for (int c = 0; c < 8; ++c)
        if (cache.count[c] > 0) cache_give_back(cache, c, cache.count[c]);
}

[[gnu::noinline]] void* cache_refill(ThreadCache& cache, int c) {
    if (!cache.registered) {
        cache.registered = true;
        std::call_once(g_cache_key_once, [] { pthread_key_create(&g_cache_key, cache_close); });
        pthread_setspecific(g_cache_key, &cache);
    }
    int32_t n = g_pools[c]->TakeBatch(batch_of(c), &cache.head[c]);
    cache.count[c] += n;
    return cache.head[c];
}

// The whole pooled allocation: the pools set up on first use, the thread's cache refilled
// from its pool when empty, straight from the pool once the thread is ending.
void* pool_alloc(uint64_t size, bool clear) {
    if (!g_started.load(std::memory_order_acquire)) return nullptr;
    if (!g_pools_ready.load(std::memory_order_acquire)) setup_pools();
    int c = class_for_size(size);
    if (c < 0) return nullptr;
    ThreadCache& cache = t_cache;
    if (cache.closed) return g_pools[c]->Alloc(clear);
    void* element = cache.head[c];
    if (element == nullptr && (element = cache_refill(cache, c)) == nullptr) return nullptr;
    cache.head[c] = *static_cast<void**>(element);
    --cache.count[c];
    if (clear) std::memset(element, 0, g_pools[c]->ElementSize());
    return element;
}

// Gives a pool element back through the calling thread's cache.
void pool_free(CBucketBase* pool, void* p) {
    ThreadCache& cache = t_cache;
    int c = class_for_size(pool->ElementSize());
    if (cache.closed || c < 0 || g_pools[c] != pool) {
        pool->Free(p);
        return;
    }
    *static_cast<void**>(p) = cache.head[c];
    cache.head[c] = p;
    if (++cache.count[c] > 2 * batch_of(c)) cache_give_back(cache, c, batch_of(c));
}

// The registered pool whose block holds p, or null. Takes no lock: the search runs again
// when an insertion into the table ran meanwhile.
//
// Each thread remembers the last few blocks its searches found. Pool blocks are never given
// back and the table only grows, so a block found once holds the same addresses and the same
// pool for good, and a pointer inside one needs no search: a string's frees (its record, then
// its text) and a structure's go to a few blocks of two or three sizes in turn, and the binary
// search was most of what a free cost.
struct FoundBlock {
    uintptr_t first, last;
    CBucketBase* pool;
};
constexpr unsigned k_found_blocks = 4;
thread_local FoundBlock t_found[k_found_blocks];
thread_local unsigned t_found_next;

CBucketBase* find_bucket(const void* p) {
    uintptr_t v = reinterpret_cast<uintptr_t>(p);
    // An entry not yet filled is {0, 0, null}: only a null pointer lies in it, and null is
    // what the search would answer for it.
    for (const FoundBlock& found : t_found)
        if (v >= found.first && v <= found.last) return found.pool;
    for (;;) {
        uint64_t sequence = g_range_sequence.load(std::memory_order_acquire);
        if ((sequence & 1) != 0) continue;
        size_t count = g_range_count.load(std::memory_order_acquire);
        std::atomic<uintptr_t>* ranges = g_ranges.load(std::memory_order_acquire);
        uintptr_t block_start = 0, block_last = 0;
        if (count != 0 && ranges != nullptr) {
            // Lower bound of v among the 2 x count sorted addresses.
            size_t lo = 0, hi = 2 * count;
            while (lo < hi) {
                size_t mid = lo + (hi - lo) / 2;
                if (ranges[mid].load(std::memory_order_relaxed) < v) lo = mid + 1;
                else hi = mid;
            }
            if (lo < 2 * count && (lo & 1) != 0) {
                block_start = ranges[lo - 1].load(std::memory_order_relaxed);
                block_last = ranges[lo].load(std::memory_order_relaxed);
            }
        }
        std::atomic_thread_fence(std::memory_order_acquire);
        if (g_range_sequence.load(std::memory_order_relaxed) != sequence) continue;
        if (block_start == 0) return nullptr;
        // The pool is read from the block's header, at the start of its range.
        auto* block = reinterpret_cast<void* const*>(block_start);
        auto* pool = static_cast<CBucketBase*>(block[1]);
        t_found[t_found_next++ % k_found_blocks] = FoundBlock{block_start, block_last, pool};
        return pool;
    }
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

[[gnu::noinline]] void* heap_alloc(uint64_t size, bool clear) {
    if (size > UINT64_MAX - k_header) return nullptr;
    uint8_t* block = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size + k_header)));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, 8);
    write_u32(block + 8, static_cast<uint32_t>(size));
    write_u32(block + 12, k_guard_a);
    write_u32(block + 16, k_guard_b);
    // Bytes 20 to 31 are cleared, the unused word too: an aligned block moved 16 bytes up
    // looks for guards at 28, where a block freed earlier may have left them.
    std::memset(block + 20, 0, 12);
    count_heap_block(static_cast<int64_t>(size), 1);
    if (!t_growing_pool) {
        t_thread_bytes += static_cast<int64_t>(size);
        ++t_thread_blocks;
    }
    if (clear) std::memset(block + k_header, 0, static_cast<size_t>(size));
    return block + k_header;
}

// Every allocation but an element off the thread's cache (see alloc_or_report).
[[gnu::noinline]] void* alloc_slow(uint64_t size, bool clear) {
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

[[gnu::noinline]] void* cleared(int c, void* element) {
    std::memset(element, 0, g_pools[c]->ElementSize());
    return element;
}

// The common case, an element taken off the calling thread's cache of its size class, is
// done here; everything else in calls made last (tail calls), so that this path keeps no
// value across a call and saves no register.
void* alloc_or_report(uint64_t size, bool clear) {
    if (g_started.load(std::memory_order_acquire) && g_pools_ready.load(std::memory_order_acquire)) {
        const int c = class_for_size(size);
        ThreadCache& cache = t_cache;
        if (c >= 0 && !cache.closed && cache.head[c] != nullptr) {
            void* element = cache.head[c];
            cache.head[c] = *static_cast<void**>(element);
            --cache.count[c];
            if (clear) return cleared(c, element);
            return element;
        }
    }
    return alloc_slow(size, clear);
}

// Resizes a heap block in the C runtime heap (moving it only when it cannot grow in place):
// null when p is not a plain heap block (an aligned block), when the new size belongs to a
// pool, or when the heap has no room (p then stays valid). Never given a pool element: the
// bytes in front of one are its neighbour's, which may hold anything, the guard words too.
void* heap_resize(void* p, uint64_t old_size, uint64_t size, bool clear) {
    if (size > UINT64_MAX - k_header) return nullptr;
    if (g_started.load(std::memory_order_acquire) && (size <= 512 || size == 16384)) return nullptr;
    if (!has_guards(static_cast<const uint8_t*>(p))) return nullptr;
    uint8_t* header = static_cast<uint8_t*>(p) - k_header;
    auto* block = static_cast<uint8_t*>(std::realloc(header, static_cast<size_t>(size + k_header)));
    if (block == nullptr) return nullptr;
    write_u32(block + 8, static_cast<uint32_t>(size));
    count_heap_block(static_cast<int64_t>(size) - static_cast<int64_t>(old_size), 0);
    t_thread_bytes += static_cast<int64_t>(size) - static_cast<int64_t>(old_size);
    if (clear && size > old_size) std::memset(block + k_header + old_size, 0, static_cast<size_t>(size - old_size));
    return block + k_header;
}

// Old size of a block for reallocation, and whether it is a pool element; false when the
// manager did not make it.
bool block_size(void* p, uint64_t* size, bool* pooled) {
    *pooled = false;
    if (CBucketBase* pool = find_bucket(p)) {
        *size = pool->ElementSize();
        *pooled = true;
        return true;
    }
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
    setup_ranges();
    std::atomic<uintptr_t>* ranges = g_ranges.load(std::memory_order_relaxed);
    size_t count = g_range_count.load(std::memory_order_relaxed);
    if (count + 1 >= g_range_capacity) {
        // A new array, filled before it is published; the old one stays for readers.
        size_t capacity = g_range_capacity * 3 / 2;
        auto* grown = static_cast<std::atomic<uintptr_t>*>(std::calloc(capacity * 2 + 1, sizeof(uintptr_t)));
        if (grown == nullptr) std::abort();
        grown[capacity * 2].store(reinterpret_cast<uintptr_t>(ranges), std::memory_order_relaxed);
        for (size_t i = 0; i < 2 * count; ++i)
            grown[i].store(ranges[i].load(std::memory_order_relaxed), std::memory_order_relaxed);
        g_ranges.store(grown, std::memory_order_release);
        g_range_capacity = capacity;
        ranges = grown;
    }
    size_t at = 0;
    while (at < 2 * count && ranges[at].load(std::memory_order_relaxed) < first) ++at;
    g_range_sequence.fetch_add(1, std::memory_order_acq_rel);
    for (size_t i = 2 * count; i > at; --i)
        ranges[i + 1].store(ranges[i - 1].load(std::memory_order_relaxed), std::memory_order_relaxed);
    ranges[at].store(first, std::memory_order_relaxed);
    ranges[at + 1].store(last, std::memory_order_relaxed);
    g_range_count.store(count + 1, std::memory_order_release);
    g_range_sequence.fetch_add(1, std::memory_order_release);
}

int32_t CBucketBase::TakeBatch(int32_t n, void** out) {
    std::lock_guard<std::mutex> guard(m_lock);
    int32_t taken = 0;
    void* head = nullptr;
    void* tail = nullptr;
    while (taken < n) {
        void* element = PopLocked();
        if (element == nullptr) break;
        if (tail == nullptr) head = element;
        else *static_cast<void**>(tail) = element;
        tail = element;
        ++taken;
    }
    if (tail != nullptr) *static_cast<void**>(tail) = *out;
    if (head != nullptr) *out = head;
    m_free_count -= taken;
    m_used += taken;
    return taken;
}

void CBucketBase::PutBatch(void* first, void* last, int32_t n) {
    std::lock_guard<std::mutex> guard(m_lock);
    *static_cast<void**>(last) = m_free;
    m_free = first;
    m_free_count += n;
    m_used -= n;
}

void CBucketBase::InitImpl() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_blocks = nullptr;
    m_free = nullptr;
    m_fresh_low = 0;
    m_fresh_count = 0;
    m_used = 0;
    m_free_count = 0;
}

void* CBucketBase::PopLocked() {
    if (m_free != nullptr) {
        void* element = m_free;
        m_free = *static_cast<void**>(element);
        return element;
    }
    if (m_fresh_count == 0 && !AddBlockLocked()) return nullptr;
    --m_fresh_count;
    return reinterpret_cast<void*>(m_fresh_low + m_fresh_count * m_element);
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
    auto* header = reinterpret_cast<BlockHeader*>(start);
    header->next = m_blocks;
    header->owner = this;
    m_blocks = header;
    // Handed out from the highest address down, as they are taken (see PopLocked): a block of
    // up to two megabytes filled or linked at once cost a page fault for every page of it
    // on the thread that first asked for its size.
    m_fresh_low = first;
    m_fresh_count = count;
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
        element = PopLocked();
        if (element == nullptr) return nullptr;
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
    // The C heap keeps what the game frees for its next allocations. By default it maps each
    // large block afresh and hands freed tops back to the system, so a game that builds and
    // drops a big array every so often pays a page fault per page each time (on a busy
    // virtual machine that alone is hundreds of milliseconds for a million-element array).
    // Blocks up to 32 MiB come from the heap proper, and up to 256 MiB of free top stays.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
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
        // The heap hands out 16-byte aligned blocks, so a moved block lies at least 16 bytes
        // up. The bytes it skips are cleared: a free checks for the guard words 20 and 16
        // bytes in front of a pointer before it looks for the marker, and stale guards left
        // there by an earlier block would send the free to a header that is not one.
        std::memset(block, 0, static_cast<size_t>(aligned - raw) - 8);
        write_u32(p - 8, k_align_marker);
        write_u32(p - 4, static_cast<uint32_t>(aligned - raw) | 0x80000000u);
    }
    return reinterpret_cast<void*>(aligned);
}

void MemoryManager_Free(void* p) {
    if (p == nullptr) return;
    // A pool element goes back through the calling thread's cache, without a lock.
    if (CBucketBase* pool = find_bucket(p)) {
        pool_free(pool, p);
        return;
    }
    std::lock_guard<std::recursive_mutex> address(address_lock(p));
    uint8_t* release = static_cast<uint8_t*>(p);
    uint64_t offset = 0;
    if (uint8_t* header = find_header(p, &offset)) {
        uint32_t size = read_u32(header + 8);
        g_current_bytes.fetch_sub(size, std::memory_order_relaxed);
        g_block_count.fetch_sub(1, std::memory_order_relaxed);
        t_thread_bytes -= size;
        --t_thread_blocks;
        release = header;
    }
    // A pointer without guard words came from some other path: it goes back unchanged.
    std::free(release);
}

namespace {

void* resize_block(void* p, uint64_t size, const char* file, int line, bool clear) {
    if (p == nullptr) return MemoryManager_Alloc(size, file, line, clear);
    std::lock_guard<std::recursive_mutex> address(address_lock(p));
    uint64_t old_size = 0;
    bool pooled = false;
    if (!block_size(p, &old_size, &pooled)) {
        DebugConsole().Output("Why are we reallocing a block that we didn't alloc?!\n");
        std::abort();
    }
    if (size == old_size) return p;
    if (size == 0) {
        MemoryManager_Free(p);
        return nullptr;
    }
    // A heap block that stays a heap block is resized where it lies when the C heap can
    // extend it; only the new tail is cleared, and only when asked.
    if (!pooled) {
        if (void* resized = heap_resize(p, old_size, size, clear)) return resized;
    }
    // A pool element's old size is its class's size, which may exceed what was asked for:
    // its bytes past the request are copied as they are, so a cleared block is cleared first.
    void* fresh = MemoryManager_Alloc(size, file, line, clear);
    if (fresh == nullptr) return nullptr;
    std::memcpy(fresh, p, static_cast<size_t>(std::min(size, old_size)));
    MemoryManager_Free(p);
    return fresh;
}

}  // namespace

void* MemoryManager_Realloc(void* p, uint64_t size, const char* file, int line) {
    return resize_block(p, size, file, line, true);
}

void* MemoryManager_Grow(void* p, uint64_t size, const char* file, int line) {
    return resize_block(p, size, file, line, false);
}

void* MemoryManager_ReallocPtr(void** pp, uint64_t size, const char* file, int line) {
    *pp = MemoryManager_Realloc(*pp, size, file, line);
    return *pp;
}

bool MemoryManager_IsBlock(const void* p) {
    if (p == nullptr) return false;
    if (find_bucket(p) != nullptr) return false;
    uint64_t offset = 0;
    return find_header(p, &offset) != nullptr;
}

uint64_t MemoryManager_BlockSize(const void* p) {
    if (p == nullptr) return 0;
    if (CBucketBase* pool = find_bucket(p)) return pool->ElementSize();
    if (!has_guards(static_cast<const uint8_t*>(p))) return 0;
    return read_u32(static_cast<const uint8_t*>(p) - k_header + 8);
}

MemoryThreadCounters MemoryManager_ThreadCounters() { return {t_thread_bytes, t_thread_blocks}; }

MemoryCounters MemoryManager_Counters() {
    return {g_current_bytes.load(std::memory_order_relaxed), g_peak_bytes.load(std::memory_order_relaxed),
            g_block_count.load(std::memory_order_relaxed)};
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
    *peak = g_peak_bytes.load(std::memory_order_relaxed);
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
    if (g_cell_cache == nullptr) {
        // Refilled a batch at a time, so the pool's lock is taken once per 64 cells.
        g_cell_cache_count += static_cast<uint64_t>(MemoryManager_ValuePool().TakeBatch(64, &g_cell_cache));
        if (g_cell_cache == nullptr) return nullptr;
    }
    void* cell = g_cell_cache;
    g_cell_cache = *static_cast<void**>(cell);
    --g_cell_cache_count;
    return cell;
}

void RValue_FreeCell(void* cell) {
    if (cell == nullptr) return;
    *static_cast<void**>(cell) = g_cell_cache;
    g_cell_cache = cell;
    ++g_cell_cache_count;
}

void RValue_FreeCellList(void* first, void* last, uint64_t count) {
    if (first == nullptr) return;
    *static_cast<void**>(last) = g_cell_cache;
    g_cell_cache = first;
    g_cell_cache_count += count;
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
// The global allocation operators route through the manager without clearing: an object's
// constructor sets what it needs, as it must under the build option that leaves the operators
// to the C++ runtime (the sanitizer builds). Code must never rely on a zero fill.

#ifndef KILNARY_SYSTEM_ALLOCATOR
namespace {
void* operator_new(size_t size) {
    void* p = MemoryManager_Alloc(size != 0 ? size : 1, __FILE__, __LINE__, false);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void* operator_new_aligned(size_t size, std::align_val_t align) {
    void* p = MemoryManager_AllocAligned(size != 0 ? size : 1, static_cast<uint64_t>(align), __FILE__, __LINE__);
    if (p == nullptr) throw std::bad_alloc();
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
