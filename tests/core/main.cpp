// Test entry for the core runtime: makes one block before the memory manager starts (so a test
// can free it through the pools-on path), then starts the manager and runs the tests.
#include <gtest/gtest.h>

#include "engine/core/memory_manager.h"
#include "tests/core/prestart_block.h"

void* g_PreStartBlock = nullptr;

int main(int argc, char** argv) {
    g_PreStartBlock = MemoryManager_Alloc(100, __FILE__, __LINE__, true);
    MemoryManager_Start();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
