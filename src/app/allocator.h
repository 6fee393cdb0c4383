#pragma once

// Settles how the C library's allocator serves the editor, before anything
// else runs: call it first thing in main(), with main's arguments. On Linux it
// may start the program once more (see allocator.cpp).
void tuneAllocator(char **argv);
