#include "app/allocator.h"

#include <cstdlib> // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#include <unistd.h>
#endif

namespace {
#if defined(__GLIBC__)
// A sheet of thousands of tables is some hundred megabytes of small items,
// and in 4 KB pages the first touch of each page traps into the kernel: a
// fifth of loading such a sheet in a fresh editor. glibc's allocator asks for
// huge pages when its tunable says so, and a tunable is read only as a
// program starts, so the editor starts itself once more with it set. A
// tunable the user set is left as it is, and if the start fails the editor
// goes on as it is.
void restartWithHugePages(char **argv)
{
    if (getenv("GLIBC_TUNABLES"))
        return;
    setenv("GLIBC_TUNABLES", "glibc.malloc.hugetlb=1", 1);
    execv("/proc/self/exe", argv);
}
#endif
} // namespace

// Closing a large sheet frees every item while the scene's tables shrink step
// by step. glibc keeps small freed blocks in "fast bins" and merges them all
// whenever a larger block is asked for, so each step walked every block freed
// since the last one again: nearly half of the time a close took. Without fast
// bins a block is merged as it is freed; the per-thread cache still serves the
// small blocks that come and go.
void tuneAllocator(char **argv)
{
#if defined(__GLIBC__)
    restartWithHugePages(argv);
    mallopt(M_MXFAST, 0);
#else
    (void)argv;
#endif
}
