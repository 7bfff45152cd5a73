// A readable stream of bytes with positioned reads: a file on Windows, a buffer natively.
// Parsers read tables and fixed-size heads through it and then walk them with ByteReader.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct ByteSource {
  void* context = nullptr;
  // Reads up to count bytes at offset into out; *got receives how many arrived
  // (fewer at the end of the data). False when the read itself failed.
  bool (*readAt)(void* context, uint32_t offset, void* out, uint32_t count, uint32_t* got) = nullptr;
  uint32_t size = 0;  // total size in bytes (low 32 bits)
  // Optional: the count bytes at offset when the source holds all of them in memory,
  // else null. A view lives as long as the source.
  const uint8_t* (*viewAt)(void* context, uint32_t offset, uint32_t count) = nullptr;
};

// True only when exactly count bytes were read at offset.
[[nodiscard]] inline bool ReadExactly(const ByteSource& source, uint32_t offset, void* out, uint32_t count) {
  uint32_t got = 0;
  return source.readAt(source.context, offset, out, count, &got) && got == count;
}

// Exactly count bytes at offset: seen in place when the source holds them, else read into
// a buffer of its own (so no copy is made of what is in memory already).
class HeldBytes {
 public:
  // False when fewer than count bytes could be read; raises std::bad_alloc when the buffer
  // cannot be had.
  [[nodiscard]] bool Read(const ByteSource& source, uint32_t offset, uint32_t count);
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  std::unique_ptr<uint8_t[]> owned_;
};

// A source over bytes held in memory (fuzzers, native tests).
struct MemoryBytes {
  const uint8_t* data;
  uint32_t size;
};
ByteSource MemorySource(const MemoryBytes* bytes);

// Serves reads from ranges of another source that were read ahead, each in one read, and
// passes every other read on. A range keeps exactly what its read returned, and a read is
// served from it only when the range holds all of it (or the range's read stopped at the end
// of the data): every read answers as the source beneath would. Reading ahead trades a few
// bytes of slack for fewer reads, which cost more than the bytes on most systems.
class ReadAheadSource {
 public:
  explicit ReadAheadSource(const ByteSource& under);
  ReadAheadSource(const ReadAheadSource&) = delete;
  ReadAheadSource& operator=(const ReadAheadSource&) = delete;

  // Reads up to count bytes at offset in one read and keeps them. False when the read
  // failed or memory ran out; nothing is kept then, and reads of the range pass on.
  bool Load(uint32_t offset, uint32_t count);
  const ByteSource& Source() const { return source_; }
  // Whether a read of count bytes at offset would be served from what was read ahead.
  bool Holds(uint32_t offset, uint32_t count) const;
  // How many reads went to the source beneath (read-ahead included).
  uint32_t ReadsBeneath() const { return readsBeneath_; }

 private:
  struct Range {
    uint32_t offset;
    uint32_t size;
    std::unique_ptr<uint8_t[]> bytes;
    bool reachesEnd;  // the read returned fewer bytes than asked: the data ends here
  };
  static bool ReadAt(void* context, uint32_t offset, void* out, uint32_t count, uint32_t* got);
  static const uint8_t* ViewAt(void* context, uint32_t offset, uint32_t count);
  // The range that serves a read of count bytes at offset, or none.
  const Range* RangeFor(uint32_t offset, uint32_t count) const;

  ByteSource under_;
  ByteSource source_;
  std::vector<Range> ranges_;
  uint32_t readsBeneath_ = 0;
};
