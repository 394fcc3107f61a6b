// Heap allocations counted for the whole bench program: linking
// alloc_count.cpp replaces the global operator new and delete with
// counting forms.
#pragma once

#include <cstdint>

// The allocations made since the program started.
uint64_t HeapAllocations();
