// Large-page hints for big blocks (see the header).
#include "engine/core/large_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace {
constexpr uintptr_t k_large_page = uintptr_t(2) << 20;
}  // namespace

void Memory_PreferLargePages(void* p, size_t size) {
#ifdef MADV_HUGEPAGE
    const uintptr_t start = reinterpret_cast<uintptr_t>(p);
    if (p == nullptr || size < k_large_page || start > UINTPTR_MAX - size) return;
    const uintptr_t first = (start + k_large_page - 1) & ~(k_large_page - 1);
    const uintptr_t last = (start + size) & ~(k_large_page - 1);
    if (first >= last) return;
    // A refusal (no large pages here) leaves the block as it was; nothing else depends on it.
    (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)p;
    (void)size;
#endif
}
