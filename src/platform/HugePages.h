#pragma once
// Large buffers that are filled soon after they are made (a ring of the live
// chain, a recording read whole) cost a page fault per 4 KB, and a fault is
// dear on a virtual machine. Offered as transparent huge pages, their whole
// 2 MB stretches cost one fault each.

#include <cstddef>

// Advice only: where the kernel has no transparent huge pages the pages stay small. The memory must be an
// anonymous mapping's (malloc's for a large block).
void offerHugePages(void* start, std::size_t bytes);
