#pragma once

// Settles how the C library's allocator serves the editor, before anything
// else runs. Call it first thing in main().
void tuneAllocator();
