// The nursery: a per-frame bump allocator for temporary text (string arguments converted from
// other kinds, temporary method values). Everything it hands out lives until Nursery_Reset.
#pragma once

#include <cstddef>

// n bytes of temporary memory (not cleared when they come from the main block).
void* Nursery_Alloc(size_t n);
// Gives p back when it is the most recent allocation; anything else is ignored.
void Nursery_FreeLast(void* p);
// Frees the overflow blocks and rewinds the main block, grown to the largest block needed so far.
void Nursery_Reset();
// Bytes of the main block (its size grows through Nursery_Reset).
size_t Nursery_MainBlockSize();
