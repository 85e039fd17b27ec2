// Size-class pools (CBucket) of the memory manager. Internal to engine/core.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

// The heap-corruption flag that CBucket::Check sets before stopping the process.
extern int g_MemoryCorruptionFlag;

// How a pool lays out its blocks.
enum class BucketLayout {
    // General pools: one manager heap block of (block bytes + element + 16) bytes; a 16-byte
    // header {next, owner}; elements from the first multiple of the element size more than
    // 16 bytes past the start; block bytes / element - 1 of them.
    Sized,
    // The value pool: 1 MiB + 32 bytes from the global allocation operator; 65535 cells of
    // 16 bytes from the first 16-aligned address 32 bytes or more past the start.
    ValueCells,
};

class CBucketBase {
public:
    virtual void Init() = 0;
    virtual void Check() = 0;
    // Read on every pooled free, so not a virtual call: every pool's size is the one it was
    // made with.
    size_t ElementSize() const { return m_element; }
    virtual bool Free(void* p) = 0;
    virtual ~CBucketBase() = default;

    // Takes one element (null when a new block could not be made); clear zero-fills it.
    void* Alloc(bool clear);
    // Takes up to n elements under one lock and pushes them, linked through their first
    // bytes, in front of the list *head; answers how many (fewer only when a block could not
    // be made). They count as used.
    int32_t TakeBatch(int32_t n, void** head);
    // Gives back n elements linked from first to last under one lock.
    void PutBatch(void* first, void* last, int32_t n);
    int32_t UsedCount();
    int32_t FreeCount();
    bool Contains(const void* p);

protected:
    CBucketBase(size_t element, size_t block_bytes, bool checking, BucketLayout layout)
        : m_element(element), m_block_bytes(block_bytes), m_checking(checking), m_layout(layout) {}
    void InitImpl();
    void CheckImpl();
    bool FreeImpl(void* p);
    bool ContainsLocked(const void* p) const;
    bool AddBlockLocked();
    // The next free element: the free list's first, else the highest element of the newest
    // block not handed out yet; null when both are empty.
    void* PopLocked();

    struct BlockHeader {
        BlockHeader* next;
        CBucketBase* owner;
    };

    BlockHeader* m_blocks = nullptr;
    void* m_free = nullptr;
    // The elements of the newest block never handed out, from m_fresh_low upwards: a new block
    // is not walked to link its elements (nor cleared), so only the pages of the elements
    // taken are ever touched. They count in m_free_count.
    uintptr_t m_fresh_low = 0;
    size_t m_fresh_count = 0;
    int32_t m_used = 0;
    int32_t m_free_count = 0;
    std::mutex m_lock;  // "BucketMutex"
    const size_t m_element;
    const size_t m_block_bytes;
    const bool m_checking;
    const BucketLayout m_layout;
};

template <size_t Element, size_t BlockBytes, bool Checking, BucketLayout Layout = BucketLayout::Sized>
class CBucket final : public CBucketBase {
public:
    CBucket() : CBucketBase(Element, BlockBytes, Checking, Layout) { InitImpl(); }
    void Init() override { InitImpl(); }
    // Walks the free list; an entry outside every block is heap corruption: the corruption
    // flag is set and the process stops at once.
    void Check() override { CheckImpl(); }
    // Pushes p on the free list; a checking pool answers false for a foreign pointer.
    bool Free(void* p) override { return FreeImpl(p); }
};

// The 32 KiB pool the interpreted-code executor takes its value stacks from.
CBucketBase& MemoryManager_StackPool();
// The value pool behind RValue_Alloc.
CBucketBase& MemoryManager_ValuePool();
