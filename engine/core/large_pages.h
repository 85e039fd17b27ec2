// Asking the system to back a block of many megabytes with large pages.
#pragma once

#include <cstddef>

// Marks the whole 2 MB-aligned pages inside [p, p + size) as wanting large pages, so that the
// first touch of a freshly allocated block of many megabytes (the game data file, a decoded
// texture page) costs a handful of page faults instead of one per 4 KB. Only a hint: blocks
// smaller than a large page, and systems without large pages, are left as they are.
void Memory_PreferLargePages(void* p, size_t size);
