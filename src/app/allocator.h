#pragma once

// Settles how the C library's allocator serves the editor, before anything
// else runs: call it first thing in main() (see allocator.cpp).
void tuneAllocator();
