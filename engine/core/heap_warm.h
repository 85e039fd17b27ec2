// Heap memory mapped ahead of its use: blocks of the C heap taken by the calling thread, their
// pages touched by a job worker meanwhile, and given back to the heap when the caller asks.
// Later blocks of that thread's heap (a graphics driver's texture stores among them) then come
// from pages already mapped. Mapping fresh memory a page at a time is much of what start-up's
// first frame costs on a virtual machine; done here it overlaps work that waits on something
// else (start-up's wait for its window).
#pragma once

#include <cstdint>

class JobManager;

// Takes bytes of heap, up to 256 MiB (in blocks the heap serves itself rather than mapping them one by one,
// so MemoryManager_Start must have run) and has the manager's workers touch their pages.
// Without a manager of at least two workers, or while an earlier warm-up is out, does nothing.
void HeapWarm_Begin(uint64_t bytes, JobManager* jobs);
// Stops the touching where it has got to (a worker in the middle of a block stops at its next
// step and is waited for; a job not yet begun touches nothing), and frees the blocks. Does
// nothing when no warm-up is out.
void HeapWarm_End();
// The bytes the workers have touched in the last warm-up: at most what HeapWarm_Begin took.
uint64_t HeapWarm_TouchedBytes();
