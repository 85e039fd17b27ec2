// The engine's memory manager: size-class pools, guarded heap blocks, aligned blocks and
// usage figures. Every engine allocation is tagged with the file and line that asks for it.
#pragma once

#include <cstddef>
#include <cstdint>

// Allocates size bytes (zero-filled when clear is set). Size 0 gives null. Requests of
// 1-512 bytes and of exactly 16384 bytes come from the size-class pools once
// MemoryManager_Start has run; everything else from the heap behind a 32-byte header.
void* MemoryManager_Alloc(uint64_t size, const char* file, int line, bool clear);
// An address aligned to alignment (a power of two); never cleared. Freed with MemoryManager_Free.
void* MemoryManager_AllocAligned(uint64_t size, uint64_t alignment, const char* file, int line);
void MemoryManager_Free(void* p);
// Null p allocates (cleared); size 0 frees and gives null; the same size keeps the block.
// On failure gives null and p stays valid.
void* MemoryManager_Realloc(void* p, uint64_t size, const char* file, int line);
// As MemoryManager_Realloc, but bytes past the old size are left as they come (not cleared):
// for callers that fill or clear what they use, such as a growing array's spare room.
void* MemoryManager_Grow(void* p, uint64_t size, const char* file, int line);
void* MemoryManager_ReallocPtr(void** pp, uint64_t size, const char* file, int line);
// True when p is a heap block of the manager, directly or through an aligned marker.
bool MemoryManager_IsBlock(const void* p);
// The bytes usable at p: a pool element's size, or a heap block's recorded size; 0 for a
// pointer the manager did not make (or an aligned block that had to move).
uint64_t MemoryManager_BlockSize(const void* p);
// Computes usage; calls cb with "totalUsed", "free" and "peakUsage" for each non-zero
// figure and, unless quiet, prints the usage lines on the main console.
using MemoryStatsCallback = void (*)(void* user, const char* key, uint64_t value);
void MemoryManager_ReportStats(MemoryStatsCallback cb, void* user, bool quiet);
uint64_t MemoryManager_PooledBytesFree();
// Lets the size-class pools serve requests; start-up calls it once.
void MemoryManager_Start();
// Out-of-line usage figures of the platform heap (total used, free, peak).
void Memory_GetUsage(uint64_t* total_used, uint64_t* free_bytes, uint64_t* peak);

// Counters kept by the manager (general-heap bytes and blocks; pools count as their blocks).
struct MemoryCounters {
    uint64_t current_bytes;
    uint64_t peak_bytes;
    uint32_t block_count;
};
MemoryCounters MemoryManager_Counters();
// The calling thread's heap allocations less its frees since it started (pool blocks not
// included): unlike the global counters, no other thread moves these.
struct MemoryThreadCounters {
    int64_t bytes;
    int64_t blocks;
};
MemoryThreadCounters MemoryManager_ThreadCounters();

// One 16-byte value cell for object members, from the value pool's front cache or the
// value pool. Not cleared. RValue_FreeCell gives a cell back to the front cache (main thread).
void* RValue_Alloc();
void RValue_FreeCell(void* cell);
// Gives back `count` cells linked through their first 8 bytes, first to last, in one move.
void RValue_FreeCellList(void* first, void* last, uint64_t count);
uint64_t RValue_PoolBytesFree();

// Growable byte buffer on the C runtime heap.
struct ByteBuffer {
    uint8_t* data;
    int64_t capacity;
    int64_t used;
};
bool ByteBuffer_Grow(ByteBuffer* buf, int64_t extra);

// Allocation hooks handed to the libraries the engine links.
void* MemoryManager_AllocCount(size_t count, size_t size);
void* MemoryManager_AllocRaw(size_t size);
void* MemoryManager_ResizeBlock(void* p, size_t size);
char* MemoryManager_DupString(const char* text);
void* MemoryManager_AllocTagged(size_t size);
void FreeMemory_4(void* p);
void FreeMemory_3(void* p);

// The lock around shared strings' reference counts (separate from the manager lock).
void LockRefStrings();
void UnlockRefStrings();

// Convenience: allocation tagged with the caller's file and line.
#define KNL_ALLOC(size, clear) MemoryManager_Alloc((size), __FILE__, __LINE__, (clear))
#define KNL_REALLOC(p, size) MemoryManager_Realloc((p), (size), __FILE__, __LINE__)
#define KNL_FREE(p) MemoryManager_Free(p)
