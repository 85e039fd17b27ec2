// Test entry for the core runtime: makes one block before the memory manager starts (so a test
// can free it through the pools-on path), then starts the manager and runs the tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "engine/core/memory_manager.h"
#include "tests/core/prestart_block.h"

void* g_PreStartBlock = nullptr;

void BlockRanges_Insert(uintptr_t first, uintptr_t last);

// With "--ranges-before-pools" the program only registers block ranges before the manager has
// made its pools (growing the range table several times), then starts the manager, allocates
// and frees, and ends with 0: a child run of the memory manager tests.
static int ranges_before_pools() {
    static char blocks[64][64];
    for (auto& block : blocks)
        BlockRanges_Insert(reinterpret_cast<uintptr_t>(block), reinterpret_cast<uintptr_t>(block) + sizeof(block) - 1);
    MemoryManager_Start();
    for (int i = 0; i < 1000; ++i) MemoryManager_Free(MemoryManager_Alloc(uint64_t(1 + i % 600), __FILE__, __LINE__, true));
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--ranges-before-pools") == 0) return ranges_before_pools();
    g_PreStartBlock = MemoryManager_Alloc(100, __FILE__, __LINE__, true);
    MemoryManager_Start();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
