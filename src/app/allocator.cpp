#include "app/allocator.h"

#include <cstdlib> // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// Closing a large sheet frees every item while the scene's tables shrink step
// by step. glibc keeps small freed blocks in "fast bins" and merges them all
// whenever a larger block is asked for, so each step walked every block freed
// since the last one again: nearly half of the time a close took. Without fast
// bins a block is merged as it is freed; the per-thread cache still serves the
// small blocks that come and go.
void tuneAllocator()
{
#if defined(__GLIBC__)
    mallopt(M_MXFAST, 0);
#endif
}
