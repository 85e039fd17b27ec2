// Test entry for the runner: starts the memory manager, as the process entry would, then runs.
#include <gtest/gtest.h>

#include "engine/core/memory_manager.h"

int main(int argc, char** argv) {
    MemoryManager_Start();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
