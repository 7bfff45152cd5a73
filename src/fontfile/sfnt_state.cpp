#include "fontfile/sfnt_state.h"

#include <new>

bool ReadWholeTable(const ByteSource& file, uint32_t offset, uint32_t length, HeldBytes* bytes) {
  // A table that reaches past the end of the data could never be read fully.
  if (uint64_t(offset) + length > file.size) return false;
  try {
    return bytes->Read(file, offset, length);
  } catch (const std::bad_alloc&) {
    return false;
  }
}
