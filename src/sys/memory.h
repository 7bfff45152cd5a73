// Questions about the process's own memory.
#pragma once
#include <cstddef>

// True when all size bytes from address are committed, writable and not guard pages.
bool IsWritableMemory(const void* address, size_t size);
