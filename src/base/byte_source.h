// A readable stream of bytes with positioned reads: a file on Windows, a buffer natively.
// Parsers read tables and fixed-size heads through it and then walk them with ByteReader.
#pragma once
#include <cstdint>
#include <vector>

struct ByteSource {
  void* context = nullptr;
  // Reads up to count bytes at offset into out; *got receives how many arrived
  // (fewer at the end of the data). False when the read itself failed.
  bool (*readAt)(void* context, uint32_t offset, void* out, uint32_t count, uint32_t* got) = nullptr;
  uint32_t size = 0;  // total size in bytes (low 32 bits)
};

// True only when exactly count bytes were read at offset.
inline bool ReadExactly(const ByteSource& source, uint32_t offset, void* out, uint32_t count) {
  uint32_t got = 0;
  return source.readAt(source.context, offset, out, count, &got) && got == count;
}

// A source over bytes held in memory (fuzzers, native tests).
struct MemoryBytes {
  const uint8_t* data;
  uint32_t size;
};
ByteSource MemorySource(const MemoryBytes* bytes);
