/*
 * Steps through the range one VirtualQuery region at a time and answers false at the first region
 * that fails, so one bad page rejects the whole range.
 */
#include "sys/memory.h"

#include <cstdint>

#include "sys/syscalls.h"

namespace {
constexpr DWORD kWritable = PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
}  // namespace

bool IsWritableMemory(const void* address, size_t size) {
  if (!address) return false;
  uintptr_t at = reinterpret_cast<uintptr_t>(address);
  uintptr_t end = at + size;
  // A sum that wraps is refused; size 0 gives end == at, so a non-null address answers true
  // without a query.
  if (end < at) return false;
  // One region after the other: a range may span several with different protections.
  while (at < end) {
    MEMORY_BASIC_INFORMATION region{};
    if (Sys.VirtualQuery(reinterpret_cast<const void*>(at), &region, sizeof region) == 0) return false;
    if (region.State != MEM_COMMIT || !(region.Protect & kWritable) || (region.Protect & PAGE_GUARD)) return false;
    uintptr_t regionEnd = reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize;
    if (regionEnd <= at) return false;
    at = regionEnd;
  }
  return true;
}
