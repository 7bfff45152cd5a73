#include "base/byte_source.h"

#include <cstring>
#include <new>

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

ReadAheadSource::ReadAheadSource(const ByteSource& under) : under_(under) {
  source_.context = this;
  source_.readAt = ReadAt;
  source_.size = under.size;
}

bool ReadAheadSource::Load(uint32_t offset, uint32_t count) {
  Range range{offset, {}, false};
  try {
    range.bytes.resize(count);
    ranges_.reserve(ranges_.size() + 1);
  } catch (const std::bad_alloc&) {
    return false;
  }
  uint32_t got = 0;
  ++readsBeneath_;
  if (!under_.readAt(under_.context, offset, range.bytes.data(), count, &got) || got > count) return false;
  range.reachesEnd = got < count;
  range.bytes.resize(got);
  ranges_.push_back(std::move(range));
  return true;
}

const ReadAheadSource::Range* ReadAheadSource::RangeFor(uint32_t offset, uint32_t count) const {
  for (const Range& range : ranges_) {
    if (offset < range.offset || offset - range.offset > range.bytes.size()) continue;
    const size_t available = range.bytes.size() - (offset - range.offset);
    if (count <= available || range.reachesEnd) return &range;
  }
  return nullptr;
}

bool ReadAheadSource::Holds(uint32_t offset, uint32_t count) const { return RangeFor(offset, count) != nullptr; }

bool ReadAheadSource::ReadAt(void* context, uint32_t offset, void* out, uint32_t count, uint32_t* got) {
  auto* self = static_cast<ReadAheadSource*>(context);
  *got = 0;
  if (const Range* range = self->RangeFor(offset, count)) {
    const size_t at = offset - range->offset;
    const size_t available = range->bytes.size() - at;
    const size_t n = count < available ? count : available;
    if (n) std::memcpy(out, range->bytes.data() + at, n);
    *got = static_cast<uint32_t>(n);
    return true;
  }
  ++self->readsBeneath_;
  return self->under_.readAt(self->under_.context, offset, out, count, got);
}
