// Memory manager: size classes, heap headers, reallocation, aligned blocks and counters.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/memory_manager.h"
#include "engine/core/memory_pools.h"
#include "tests/core/prestart_block.h"

namespace {

uint32_t word_at(const void* p, int offset) {
    uint32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(p) + offset, 4);
    return v;
}

void* alloc(uint64_t n, bool clear = false) { return MemoryManager_Alloc(n, __FILE__, __LINE__, clear); }

#if defined(__SANITIZE_ADDRESS__)
constexpr bool k_address_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool k_address_sanitizer = true;
#else
constexpr bool k_address_sanitizer = false;
#endif
#else
constexpr bool k_address_sanitizer = false;
#endif

}  // namespace

TEST(MemoryManager, ZeroBytesGivesNull) { EXPECT_EQ(alloc(0), nullptr); }

// Sizes that land in a pool are never manager heap blocks; the others carry a header whose
// recorded size is the request.
TEST(MemoryManager, SizeClassBoundaries) {
    struct Case {
        uint64_t size;
        bool pooled;
    };
    const Case cases[] = {{1, true},     {8, true},      {9, true},      {16, true},     {256, true},
                          {512, true},   {513, false},   {1000, false},  {16383, false}, {16384, true},
                          {16385, false}, {100000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        void* p = alloc(c.size, true);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(MemoryManager_IsBlock(p), !c.pooled);
        if (!c.pooled) {
            EXPECT_EQ(word_at(p, -24), static_cast<uint32_t>(c.size));
            EXPECT_EQ(word_at(p, -20), 0xDEADC0DEu);
            EXPECT_EQ(word_at(p, -16), 0xBAADB00Bu);
        }
        // The whole request is usable and cleared.
        auto* bytes = static_cast<uint8_t*>(p);
        for (uint64_t i = 0; i < c.size; ++i) ASSERT_EQ(bytes[i], 0) << i;
        std::memset(p, 0xAB, c.size);
        MemoryManager_Free(p);
    }
}

// A pooled request reallocated to exactly its element size keeps its block; smaller or larger
// sizes move to a new cleared block that keeps the old bytes.
TEST(MemoryManager, ReallocKeepsOrMoves) {
    auto* p = static_cast<uint8_t*>(alloc(10));
    std::memcpy(p, "0123456789", 10);
    EXPECT_EQ(MemoryManager_Realloc(p, 16, __FILE__, __LINE__), p);

    auto* q = static_cast<uint8_t*>(MemoryManager_Realloc(p, 12, __FILE__, __LINE__));
    ASSERT_NE(q, nullptr);
    EXPECT_NE(q, p);
    EXPECT_EQ(std::memcmp(q, "0123456789", 10), 0);

    auto* r = static_cast<uint8_t*>(MemoryManager_Realloc(q, 4000, __FILE__, __LINE__));
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(MemoryManager_IsBlock(r));
    EXPECT_EQ(std::memcmp(r, "0123456789", 10), 0);
    for (int i = 12; i < 4000; ++i) ASSERT_EQ(r[i], 0) << i;

    EXPECT_EQ(MemoryManager_Realloc(r, 0, __FILE__, __LINE__), nullptr);

    auto* fresh = static_cast<uint8_t*>(MemoryManager_Realloc(nullptr, 700, __FILE__, __LINE__));
    ASSERT_NE(fresh, nullptr);
    for (int i = 0; i < 700; ++i) ASSERT_EQ(fresh[i], 0) << i;
    MemoryManager_Free(fresh);
}

// A pooled block that outgrows its class always moves, so the variable must change.
TEST(MemoryManager, ReallocPtrStoresTheNewAddress) {
    void* p = alloc(100);
    std::memcpy(p, "kept", 5);
    void* old = p;
    void* got = MemoryManager_ReallocPtr(&p, 2000, __FILE__, __LINE__);
    EXPECT_EQ(got, p);
    EXPECT_NE(p, old);
    EXPECT_STREQ(static_cast<char*>(p), "kept");
    MemoryManager_Free(p);
}

// A heap block resized in the C heap keeps its bytes, clears only the new tail, records its
// new size in the header and moves the counters by the difference; shrinking into a pool's
// size class leaves the heap.
TEST(MemoryManager, HeapReallocResizesTheBlock) {
    MemoryThreadCounters before = MemoryManager_ThreadCounters();
    auto* p = static_cast<uint8_t*>(alloc(1000));
    std::memset(p, 0x5A, 1000);
    auto* q = static_cast<uint8_t*>(MemoryManager_Realloc(p, 300000, __FILE__, __LINE__));
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(MemoryManager_IsBlock(q));
    EXPECT_EQ(word_at(q, -24), 300000u);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(q[i], 0x5A) << i;
    for (int i = 1000; i < 300000; ++i) ASSERT_EQ(q[i], 0) << i;
    MemoryThreadCounters during = MemoryManager_ThreadCounters();
    EXPECT_EQ(during.bytes, before.bytes + 300000);
    EXPECT_EQ(during.blocks, before.blocks + 1);

    auto* r = static_cast<uint8_t*>(MemoryManager_Realloc(q, 2000, __FILE__, __LINE__));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(word_at(r, -24), 2000u);
    EXPECT_EQ(r[1999], 0);
    EXPECT_EQ(r[999], 0x5A);
    auto* s = static_cast<uint8_t*>(MemoryManager_Realloc(r, 64, __FILE__, __LINE__));
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(MemoryManager_IsBlock(s));  // a 64-byte pool element now
    EXPECT_EQ(s[63], 0x5A);
    MemoryManager_Free(s);
    MemoryThreadCounters after = MemoryManager_ThreadCounters();
    EXPECT_EQ(after.bytes, before.bytes);
    EXPECT_EQ(after.blocks, before.blocks);
}

// Growing without clearing keeps the old bytes whether the block moves out of a pool, grows
// in the C heap or starts from null, and records its size like a reallocation does.
TEST(MemoryManager, GrowKeepsBytesAndRecordsTheSize) {
    MemoryThreadCounters before = MemoryManager_ThreadCounters();
    auto* p = static_cast<uint8_t*>(MemoryManager_Grow(nullptr, 48, __FILE__, __LINE__));
    ASSERT_NE(p, nullptr);
    std::memset(p, 0x3C, 48);
    const struct {
        uint64_t size;
        bool heap;
    } steps[] = {{96, false}, {5000, true}, {5000 * 64, true}, {5000 * 4096, true}, {700, true}};
    uint64_t kept = 48;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.size);
        auto* q = static_cast<uint8_t*>(MemoryManager_Grow(p, step.size, __FILE__, __LINE__));
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(MemoryManager_IsBlock(q), step.heap);
        if (step.heap) {
            EXPECT_EQ(word_at(q, -24), static_cast<uint32_t>(step.size));
        }
        for (uint64_t i = 0; i < std::min(kept, step.size); ++i) ASSERT_EQ(q[i], 0x3C) << i;
        std::memset(q, 0x3C, static_cast<size_t>(step.size));
        kept = step.size;
        p = q;
    }
    MemoryManager_Free(p);
    MemoryThreadCounters after = MemoryManager_ThreadCounters();
    EXPECT_EQ(after.bytes, before.bytes);
    EXPECT_EQ(after.blocks, before.blocks);
}

TEST(MemoryManager, AlignedFromPoolDoesNotMove) {
    void* p = MemoryManager_AllocAligned(100, 64, __FILE__, __LINE__);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
    EXPECT_FALSE(MemoryManager_IsBlock(p));  // a 256-byte pool element
    MemoryManager_Free(p);
}

TEST(MemoryManager, AlignedFromHeapCarriesMarker) {
    MemoryThreadCounters before = MemoryManager_ThreadCounters();
    // Several tries: the heap may hand out an already aligned address, which needs no marker.
    for (uint64_t align : {64u, 128u, 4096u}) {
        SCOPED_TRACE(align);
        void* p = MemoryManager_AllocAligned(600, align, __FILE__, __LINE__);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % align, 0u);
        EXPECT_TRUE(MemoryManager_IsBlock(p));
        if (word_at(p, -8) == 0x1234ABCDu) {
            EXPECT_NE(word_at(p, -4) & 0x80000000u, 0u);
            EXPECT_LT(word_at(p, -4) & 0x7FFFFFFFu, align);
        }
        std::memset(p, 0x5A, 600);
        MemoryManager_Free(p);
    }
    MemoryThreadCounters after = MemoryManager_ThreadCounters();
    EXPECT_EQ(after.bytes, before.bytes);
    EXPECT_EQ(after.blocks, before.blocks);
}

TEST(MemoryManager, HeapCountersFollowAllocations) {
    MemoryThreadCounters before = MemoryManager_ThreadCounters();
    void* p = alloc(5000);
    MemoryThreadCounters during = MemoryManager_ThreadCounters();
    EXPECT_EQ(during.bytes, before.bytes + 5000);
    EXPECT_EQ(during.blocks, before.blocks + 1);
    MemoryCounters global = MemoryManager_Counters();
    EXPECT_GE(global.peak_bytes, global.current_bytes);
    EXPECT_GE(global.current_bytes, 5000u);
    MemoryManager_Free(p);
    MemoryThreadCounters after = MemoryManager_ThreadCounters();
    EXPECT_EQ(after.bytes, before.bytes);
    EXPECT_EQ(after.blocks, before.blocks);
}

// The block made before the start came from the heap; freeing it now finds it by its header.
TEST(MemoryManager, BlockFromBeforeStartFreesThroughHeader) {
    ASSERT_NE(g_PreStartBlock, nullptr);
    EXPECT_TRUE(MemoryManager_IsBlock(g_PreStartBlock));
    MemoryThreadCounters before = MemoryManager_ThreadCounters();
    MemoryManager_Free(g_PreStartBlock);
    g_PreStartBlock = nullptr;
    MemoryThreadCounters after = MemoryManager_ThreadCounters();
    EXPECT_EQ(after.bytes + 100, before.bytes);
}

// Block ranges registered before the pools exist go into a range table made for them: the
// table was first made by the pools' setup, and an insertion before it wrote past an array of
// no capacity (a fresh process, since this one's pools exist already).
TEST(MemoryManager, RangesRegisteredBeforeThePoolsExistFitTheirTable) {
    const std::string command = "/proc/" + std::to_string(::getpid()) + "/exe --ranges-before-pools";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(MemoryManager, ForeignPointerGoesBackToTheCHeap) {
    void* p = std::malloc(64);
    std::memset(p, 0, 64);
    EXPECT_FALSE(MemoryManager_IsBlock(p));
    MemoryManager_Free(p);  // must not crash or touch the counters
    MemoryManager_Free(nullptr);
}

// The pool hands out the highest address of a new block first, and a freed element is reused.
TEST(MemoryManager, PoolReusesFreedElements) {
    void* a = alloc(40);
    MemoryManager_Free(a);
    void* b = alloc(33);
    EXPECT_EQ(a, b);
    MemoryManager_Free(b);
}

// Frees and sizes find a pointer's pool from the few blocks the thread remembers, or by the
// search when its block is not among them: with more size classes in turn than blocks
// remembered, every pointer still reports its own class's size, and each free goes back to its
// own pool, whose next element of that size is the one freed.
TEST(MemoryManager, EveryPointerFindsItsOwnPoolWhicheverBlocksWereLastFound) {
    const uint64_t sizes[] = {8, 16, 32, 64, 128, 256, 512, 16384};
    for (int round = 0; round < 3; ++round) {
        std::vector<void*> taken;
        for (uint64_t size : sizes) taken.push_back(alloc(size));
        for (size_t i = 0; i < taken.size(); ++i) {
            SCOPED_TRACE(sizes[i]);
            EXPECT_EQ(MemoryManager_BlockSize(taken[i]), sizes[i]);
        }
        // Freed from the last class to the first and taken again in the same order: each size
        // gets back the element it gave.
        for (size_t i = taken.size(); i-- > 0;) MemoryManager_Free(taken[i]);
        for (size_t i = 0; i < taken.size(); ++i) {
            SCOPED_TRACE(sizes[i]);
            void* again = alloc(sizes[i]);
            EXPECT_EQ(again, taken[i]);
            MemoryManager_Free(again);
        }
    }
}

// A new block is handed out from its highest element down as elements are taken, one at a
// time or in batches, a freed element coming back first; its other pages are never touched,
// so a thread taking a few elements of a fresh two-megabyte block takes a few page faults,
// not one for every page. (A checking pool keeps its blocks out of the manager's ranges.)
TEST(MemoryManager, FreshPoolBlockIsTouchedOnlyWhereTaken) {
    static CBucket<512, 2097152, true> pool;
    auto faults = [] {
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        return usage.ru_minflt + usage.ru_majflt;
    };
    const long before = faults();
    auto* first = static_cast<uint8_t*>(pool.Alloc(false));
    const long after = faults();
    ASSERT_NE(first, nullptr);
    // Touching the whole block would fault its 512 pages. Under AddressSanitizer the heap marks
    // a new block in its shadow memory, one byte for eight: 64 pages more for these 2 MiB.
    const long shadow_pages = k_address_sanitizer ? 2097152 / 8 / 4096 : 0;
    EXPECT_LT(after - before, 64 + shadow_pages) << "the block's pages were touched as it was made";
    const int32_t capacity = pool.FreeCount() + pool.UsedCount();
    EXPECT_EQ(capacity, 2097152 / 512 - 1);

    auto* second = static_cast<uint8_t*>(pool.Alloc(true));
    EXPECT_EQ(second, first - 512);
    EXPECT_EQ(std::count(second, second + 512, 0), 512);
    void* batch = nullptr;
    ASSERT_EQ(pool.TakeBatch(3, &batch), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(batch, first - 512 * (2 + i)) << i;
        batch = *static_cast<void**>(batch);
    }
    EXPECT_EQ(batch, nullptr);
    EXPECT_EQ(pool.UsedCount(), 5);
    EXPECT_EQ(pool.FreeCount(), capacity - 5);
    EXPECT_TRUE(pool.Contains(first - 512 * (capacity - 1)));

    EXPECT_TRUE(pool.Free(second));
    EXPECT_EQ(pool.Alloc(false), second);
    EXPECT_EQ(pool.Alloc(false), first - 512 * 5);
    EXPECT_EQ(pool.FreeCount() + pool.UsedCount(), capacity);
}

// Every element of a block is handed out once before the pool makes another block.
TEST(MemoryManager, PoolHandsOutAWholeBlockBeforeTheNext) {
    static CBucket<16384, 262144, true> pool;
    std::vector<uint8_t*> taken;
    const int32_t per_block = 262144 / 16384 - 1;
    for (int32_t i = 0; i < per_block + 1; ++i) taken.push_back(static_cast<uint8_t*>(pool.Alloc(false)));
    std::vector<uint8_t*> first_block(taken.begin(), taken.begin() + per_block);
    std::sort(first_block.begin(), first_block.end());
    EXPECT_TRUE(std::adjacent_find(first_block.begin(), first_block.end()) == first_block.end());
    EXPECT_EQ(first_block.back() - first_block.front(), 16384 * (per_block - 1));
    EXPECT_TRUE(taken.back() < first_block.front() || taken.back() > first_block.back());
    EXPECT_EQ(pool.UsedCount(), per_block + 1);
    EXPECT_EQ(pool.FreeCount(), per_block - 1);
}

TEST(MemoryManager, PoolsSurviveManyThreads) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            std::vector<void*> blocks;
            for (int i = 0; i < 5000; ++i) {
                uint64_t size = 1 + static_cast<uint64_t>((i * 37 + t) % 700);
                auto* p = static_cast<uint8_t*>(MemoryManager_Alloc(size, __FILE__, __LINE__, false));
                p[0] = static_cast<uint8_t>(t);
                p[size - 1] = static_cast<uint8_t>(t);
                blocks.push_back(p);
                if (i % 3 == 0) {
                    MemoryManager_Free(blocks.front());
                    blocks.erase(blocks.begin());
                }
            }
            for (void* p : blocks) MemoryManager_Free(p);
        });
    }
    for (auto& th : threads) th.join();
    SUCCEED();
}

TEST(MemoryManager, ValueCellsComeBackThroughTheFrontCache) {
    RValue_FreeCell(RValue_Alloc());  // makes sure the pool has a block
    uint64_t free_before = RValue_PoolBytesFree();
    void* cell = RValue_Alloc();
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(RValue_PoolBytesFree(), free_before - 16);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(cell) % 16, 0u);
    RValue_FreeCell(cell);
    EXPECT_EQ(RValue_PoolBytesFree(), free_before);
    EXPECT_EQ(RValue_Alloc(), cell);
    RValue_FreeCell(cell);
}

TEST(MemoryManager, CheckingPoolRefusesForeignPointers) {
    CBucketBase& stack = MemoryManager_StackPool();
    void* own = stack.Alloc(true);
    ASSERT_NE(own, nullptr);
    int foreign = 0;
    EXPECT_FALSE(stack.Free(&foreign));
    EXPECT_TRUE(stack.Free(own));
    stack.Check();  // every free entry lies inside the pool's blocks
}

TEST(MemoryManager, ReportStatsNamesItsFigures) {
    std::vector<std::string> keys;
    MemoryManager_ReportStats(
        [](void* user, const char* key, uint64_t value) {
            static_cast<std::vector<std::string>*>(user)->push_back(key);
            EXPECT_NE(value, 0u);
        },
        &keys, true);
    // Only non-zero figures are reported, in this order; the peak is never zero once the heap
    // has served a block (the platform heap's figure may read 0 under a sanitizer).
    void* block = alloc(5000);
    MemoryManager_Free(block);
    keys.clear();
    MemoryManager_ReportStats(
        [](void* user, const char* key, uint64_t) { static_cast<std::vector<std::string>*>(user)->push_back(key); },
        &keys, true);
    const std::vector<std::string> order = {"totalUsed", "free", "peakUsage"};
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys.back(), "peakUsage");
    size_t at = 0;
    for (const std::string& key : keys) {
        while (at < order.size() && order[at] != key) ++at;
        EXPECT_LT(at, order.size()) << key << " out of order";
    }
}

// The figures come from the heap itself: a large block shows in the bytes in use, and the
// pooled figure is what the pools hold free.
TEST(MemoryManager, UsageFiguresFollowTheHeap) {
    uint64_t used_before = 0, pooled = 0, peak = 0;
    Memory_GetUsage(&used_before, &pooled, &peak);
    EXPECT_EQ(pooled, MemoryManager_PooledBytesFree() + RValue_PoolBytesFree());
    void* block = alloc(8 << 20);
    ASSERT_NE(block, nullptr);
    uint64_t used_during = 0;
    Memory_GetUsage(&used_during, &pooled, &peak);
    MemoryManager_Free(block);
    EXPECT_GE(used_during, used_before + (8u << 20) - (1u << 20));
    EXPECT_GE(peak, 8u << 20);
}

TEST(MemoryManager, ByteBufferGrowsByHalf) {
    ByteBuffer buf{nullptr, 0, 0};
    ASSERT_TRUE(ByteBuffer_Grow(&buf, 10));
    EXPECT_EQ(buf.capacity, 15);
    buf.used = 15;
    std::memset(buf.data, 7, 15);
    ASSERT_TRUE(ByteBuffer_Grow(&buf, 100));
    EXPECT_EQ(buf.capacity, (15 + 100) * 3 / 2);
    EXPECT_EQ(buf.data[14], 7);
    std::free(buf.data);
}

namespace {

// Types laid out on cache lines, as the engine's instances are; a destructor that is not
// trivial gives an array of them a count in front, which moves the pointer delete[] gets.
template <size_t Size> struct alignas(64) CacheLined {
    unsigned char bytes[Size];
};
template <size_t Size> struct alignas(64) CacheLinedWithEnd {
    unsigned char bytes[Size];
    ~CacheLinedWithEnd() { std::memset(bytes, 0xEE, Size); }
};
template <size_t Size> struct alignas(4096) PageLined {
    unsigned char bytes[Size];
};

// Leaves the C heap's next blocks of a size full of the header's guard words, as blocks freed
// earlier can leave them: every 16 bytes the first guard at offset 12 and the second at 0,
// where a block moved up by 16, 32 or 48 bytes for its alignment looks for them in front of
// itself. The C heap hands the most recently freed blocks of a size out first.
void leave_guard_words_behind(size_t bytes) {
    void* blocks[8];
    for (void*& block : blocks) {
        block = std::malloc(bytes);
        auto* words = static_cast<uint8_t*>(block);
        for (size_t at = 0; at + 16 <= bytes; at += 16) {
            uint32_t a = 0xDEADC0DE, b = 0xBAADB00B;
            std::memcpy(words + at, &b, 4);
            std::memcpy(words + at + 12, &a, 4);
        }
    }
    for (void* block : blocks) std::free(block);
}

// News and deletes one over-aligned object, an array of them and nothrow ones, filling each
// to its last byte, each round over heap memory that earlier blocks left guard words in: a
// delete that takes the aligned address for the start of a block aborts ("free(): invalid
// pointer") or corrupts the heap, and the counters show a block not given back.
template <typename T> void new_and_delete_aligned() {
    MemoryThreadCounters before = MemoryManager_ThreadCounters();
    for (int round = 0; round < 50; ++round) {
        leave_guard_words_behind(sizeof(T) + alignof(T) - 1 + 32);
        T* one = new T;
        ASSERT_EQ(reinterpret_cast<uintptr_t>(one) % alignof(T), 0u);
        std::memset(one->bytes, 0x5A, sizeof(one->bytes));
        T* quiet = new (std::nothrow) T;
        ASSERT_NE(quiet, nullptr);
        ASSERT_EQ(reinterpret_cast<uintptr_t>(quiet) % alignof(T), 0u);
        std::memset(quiet->bytes, 0x5A, sizeof(quiet->bytes));
        T* many = new T[3];
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(reinterpret_cast<uintptr_t>(&many[i]) % alignof(T), 0u);
            std::memset(many[i].bytes, 0x5A, sizeof(many[i].bytes));
        }
        T* quiet_many = new (std::nothrow) T[2];
        ASSERT_NE(quiet_many, nullptr);
        delete one;
        delete quiet;
        delete[] many;
        delete[] quiet_many;
    }
    MemoryThreadCounters after = MemoryManager_ThreadCounters();
    EXPECT_EQ(after.bytes, before.bytes);
    EXPECT_EQ(after.blocks, before.blocks);
}

}  // namespace

// Over-aligned types newed and deleted through the global operators, from the pools (small
// ones) and from the heap (large ones, whose aligned address lies inside the block). Run in a
// child, since the fault is an abort.
TEST(MemoryManager, OverAlignedTypesComeBackThroughTheirDelete) {
    EXPECT_EXIT(
        {
            new_and_delete_aligned<CacheLined<64>>();
            new_and_delete_aligned<CacheLined<192>>();
            new_and_delete_aligned<CacheLined<576>>();
            new_and_delete_aligned<CacheLined<608>>();
            new_and_delete_aligned<CacheLinedWithEnd<64>>();
            new_and_delete_aligned<CacheLinedWithEnd<640>>();
            new_and_delete_aligned<CacheLinedWithEnd<20000>>();
            new_and_delete_aligned<PageLined<100>>();
            new_and_delete_aligned<PageLined<8192>>();
            std::exit(testing::Test::HasFailure() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

namespace {

// Grows pool elements of the size whose neighbour holds the heap's guard words just before
// them, checking their bytes came along; exits with a code other than 0 on a wrong result.
int grow_elements_after_guard_words(uint64_t element)
{
    int grown = 0;
    std::vector<uint8_t*> taken;
    for (int i = 0; i < 64; ++i) taken.push_back(static_cast<uint8_t*>(alloc(element)));
    std::sort(taken.begin(), taken.end());
    for (size_t i = 0; i + 1 < taken.size(); ++i) {
        uint8_t* before = taken[i];
        uint8_t* p = taken[i + 1];
        if (before == nullptr || p != before + element) continue;
        // The neighbour's own data: the guard words, where a header's would lie.
        const uint32_t a = 0xDEADC0DE, b = 0xBAADB00B;
        std::memcpy(p - 20, &a, 4);
        std::memcpy(p - 16, &b, 4);
        for (uint64_t k = 0; k < element; ++k) p[k] = uint8_t(k * 7);
        // Both ways of growing: cleared past the old size, and not.
        auto* q = static_cast<uint8_t*>(grown % 2 == 0 ? MemoryManager_Realloc(p, 3000, __FILE__, __LINE__)
                                                       : MemoryManager_Grow(p, 3000, __FILE__, __LINE__));
        if (q == nullptr || MemoryManager_BlockSize(q) != 3000) std::exit(2);
        for (uint64_t k = 0; k < element; ++k)
            if (q[k] != uint8_t(k * 7)) std::exit(3);
        MemoryManager_Free(q);
        taken[i + 1] = nullptr;
        ++grown;
    }
    for (uint8_t* e : taken) MemoryManager_Free(e);
    return grown;
}

}  // namespace

// A pool element grown past the pools' sizes moves to the heap with its bytes, whatever the
// element before it holds: the bytes just before an element belong to its neighbour (or are
// left over from memory the pool block reused), and words there that read as a heap block's
// guards sent the resize to the C heap's realloc with an address the heap never gave out (an
// abort, or a heap quietly corrupted). Run in a child, since the fault is an abort.
TEST(MemoryManager, APoolElementGrowsOutOfThePoolWhateverItsNeighbourHolds)
{
    EXPECT_EXIT(std::exit(grow_elements_after_guard_words(64) >= 2 && grow_elements_after_guard_words(256) >= 2 ? 0 : 4),
                testing::ExitedWithCode(0), "");
}
