// A block the core test entry allocates before the memory manager starts.
#pragma once

extern void* g_PreStartBlock;
