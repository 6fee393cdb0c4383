#include "app/allocator.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// A large sheet is some hundred thousand small items. glibc keeps freed small
// blocks in "fast bins" and merges them all whenever a larger block is asked
// for; closing such a sheet frees every item while the scene's tables shrink
// step by step, each step asking for a larger block and so walking every
// block freed since the last one again: nearly half of the time a close took.
// Without fast bins a block is merged as it is freed; the per-thread cache
// still serves the small blocks that come and go.
void tuneAllocator()
{
#if defined(__GLIBC__)
    mallopt(M_MXFAST, 0);
#endif
}
