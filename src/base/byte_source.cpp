#include "base/byte_source.h"

#include <cstring>

namespace {
bool ReadMemory(void* context, uint32_t offset, void* out, uint32_t count, uint32_t* got) {
  const MemoryBytes* bytes = static_cast<const MemoryBytes*>(context);
  *got = 0;
  if (offset >= bytes->size) return true;  // at or past the end: nothing arrives
  uint32_t available = bytes->size - offset;
  uint32_t n = count < available ? count : available;
  if (n) std::memcpy(out, bytes->data + offset, n);
  *got = n;
  return true;
}
}  // namespace

ByteSource MemorySource(const MemoryBytes* bytes) {
  ByteSource source;
  source.context = const_cast<MemoryBytes*>(bytes);
  source.readAt = ReadMemory;
  source.size = bytes->size;
  return source;
}
