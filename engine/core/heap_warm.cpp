// Heap memory mapped ahead of its use (see the header).
#include "engine/core/heap_warm.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>

#include "engine/core/job_manager.h"
#include "engine/core/large_pages.h"

namespace {

// Blocks below the heap's own threshold for mapping a block by itself (MemoryManager_Start
// sets 32 MiB), so that freed they stay in the heap.
constexpr uint64_t k_block_bytes = uint64_t(16) << 20;
// At most this many blocks (256 MiB) are taken.
constexpr size_t k_max_blocks = 16;
// The workers look at the stop request between steps of this many bytes.
constexpr uint64_t k_step_bytes = uint64_t(2) << 20;
// Workers touching at once: page faults of one process are taken side by side, and the
// blocks are taken lowest first, which the heap then hands out first. A manager with fewer
// workers (a machine of three cores or fewer) gets no warm-up: the touching would take a core
// from the work it is meant to overlap.
constexpr int32_t k_touchers = 2;

struct WarmState {
    std::mutex lock;
    std::condition_variable changed;
    bool out = false;      // blocks taken and not yet freed
    int32_t running = 0;   // jobs touching the blocks now
    std::array<void*, k_max_blocks> blocks{};
    std::array<uint64_t, k_max_blocks> sizes{};
    size_t count = 0;
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> touched{0};
};

// Never destroyed: a worker may still be touching while the process exits. Kept out of the
// engine's allocator, whose pools would set up a block for it on start-up's thread.
WarmState& State() {
    alignas(WarmState) static unsigned char storage[sizeof(WarmState)];
    static WarmState& state = *new (storage) WarmState();
    return state;
}

void touch_pages(void*) {
    WarmState& s = State();
    {
        // A job that begins after the end (or finds no blocks out) touches nothing: the blocks
        // may be freed already. A job left over from an earlier warm-up may help a later one.
        std::lock_guard<std::mutex> guard(s.lock);
        if (!s.out || s.stop.load()) return;
        ++s.running;
    }
    const long page = ::sysconf(_SC_PAGESIZE);
    const uint64_t step = page > 0 ? uint64_t(page) : 4096u;
    for (size_t i = s.next.fetch_add(1); i < s.count && !s.stop.load(); i = s.next.fetch_add(1)) {
        auto* bytes = static_cast<volatile uint8_t*>(s.blocks[i]);
        const uint64_t size = s.sizes[i];
        // Asked for here rather than where the blocks are taken, which is start-up's thread.
        Memory_PreferLargePages(s.blocks[i], size_t(size));
        for (uint64_t at = 0; at < size && !s.stop.load(std::memory_order_relaxed); at += k_step_bytes) {
            const uint64_t end = std::min(at + k_step_bytes, size);
            // A write maps the page (a read would map the shared zero page); what the heap's
            // caller finds in a fresh block is unspecified anyway.
            for (uint64_t p = at; p < end; p += step) bytes[p] = 0;
            s.touched.fetch_add(end - at, std::memory_order_relaxed);
        }
    }
    std::lock_guard<std::mutex> guard(s.lock);
    --s.running;
    s.changed.notify_all();
}

}  // namespace

void HeapWarm_Begin(uint64_t bytes, JobManager* jobs) {
    WarmState& s = State();
    if (bytes == 0 || jobs == nullptr || jobs->WorkerCount() < k_touchers) return;
    std::unique_lock<std::mutex> guard(s.lock);
    if (s.out) return;
    s.count = 0;
    s.next.store(0);
    s.stop.store(false);
    s.touched.store(0);
    for (uint64_t left = bytes; left > 0 && s.count < k_max_blocks;) {
        const uint64_t size = std::min(left, k_block_bytes);
        void* block = std::malloc(size_t(size));
        if (block == nullptr) break;
        s.blocks[s.count] = block;
        s.sizes[s.count] = size;
        ++s.count;
        left -= size;
    }
    if (s.count == 0) return;
    s.out = true;
    guard.unlock();
    for (int32_t i = 0; i < k_touchers; ++i) jobs->Submit(touch_pages, nullptr, -1, nullptr, 0, false);
}

void HeapWarm_End() {
    WarmState& s = State();
    std::unique_lock<std::mutex> guard(s.lock);
    if (!s.out) return;
    // Jobs not yet begun never touch; one under way stops at its next step.
    s.stop.store(true);
    s.changed.wait(guard, [&s] { return s.running == 0; });
    for (size_t i = 0; i < s.count; ++i) std::free(s.blocks[i]);
    s.count = 0;
    s.out = false;
}

uint64_t HeapWarm_TouchedBytes() { return State().touched.load(); }
