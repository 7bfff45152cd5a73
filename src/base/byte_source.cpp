/*
 * Implements byte sources over memory and over ranges read ahead. A source is a context pointer
 * with callbacks, so a caller cannot tell which kind it reads from. HeldBytes prefers a view and
 * falls back to a copy; ReadAheadSource answers from its loaded ranges and otherwise forwards to
 * the source beneath.
 */
#include "base/byte_source.h"

#include <cstring>
#include <new>

namespace {
// A short read is a success: with 10 bytes held, asking for 5 at offset 8 copies 2 and sets got to
// 2.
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
const uint8_t* ViewMemory(void* context, uint32_t offset, uint32_t count) {
  const MemoryBytes* bytes = static_cast<const MemoryBytes*>(context);
  // Comparing with the remainder avoids the overflow that offset + count could have.
  if (offset > bytes->size || count > bytes->size - offset) return nullptr;
  return bytes->data + offset;
}
}  // namespace

bool HeldBytes::Read(const ByteSource& source, uint32_t offset, uint32_t count) {
  if (source.viewAt) {
    if (const uint8_t* view = source.viewAt(source.context, offset, count)) {
      data_ = view;
      size_ = count;
      return true;
    }
  }
  // The view or buffer from an earlier Read is replaced here, so pointers taken from data() do not
  // outlast the next Read. If the read fails, data() points at incomplete bytes.
  owned_.reset(new uint8_t[count ? count : 1]);
  data_ = owned_.get();
  size_ = count;
  return ReadExactly(source, offset, owned_.get(), count);
}

// Only the pointer is kept, so the MemoryBytes must outlive the source. Both callbacks cast the
// context back to const.
ByteSource MemorySource(const MemoryBytes* bytes) {
  ByteSource source;
  source.context = const_cast<MemoryBytes*>(bytes);
  source.readAt = ReadMemory;
  source.size = bytes->size;
  source.viewAt = ViewMemory;
  return source;
}

ReadAheadSource::ReadAheadSource(const ByteSource& under) : under_(under) {
  // The callbacks reach this object by address, which is why it must not be copied.
  source_.context = this;
  source_.readAt = ReadAt;
  source_.size = under.size;
  source_.viewAt = ViewAt;
}

bool ReadAheadSource::Load(uint32_t offset, uint32_t count) {
  Range range{offset, 0, nullptr, false};
  try {
    range.bytes.reset(new uint8_t[count ? count : 1]);  // filled by the read, not zeroed first
    // Room is made before the read, so the push_back below cannot run out of memory after the read
    // has succeeded.
    ranges_.reserve(ranges_.size() + 1);
  } catch (const std::bad_alloc&) {
    return false;
  }
  uint32_t got = 0;
  ++readsBeneath_;
  if (!under_.readAt(under_.context, offset, range.bytes.get(), count, &got) || got > count) return false;
  range.size = got;
  range.reachesEnd = got < count;
  ranges_.push_back(std::move(range));
  return true;
}

// The first loaded range that fits wins. With 50 bytes kept from offset 100, a read of 30 at 120
// is served; 31 is served, short, only if that range reached the end of the data. Ranges are not
// joined to serve one read.
const ReadAheadSource::Range* ReadAheadSource::RangeFor(uint32_t offset, uint32_t count) const {
  for (const Range& range : ranges_) {
    if (offset < range.offset || offset - range.offset > range.size) continue;
    const size_t available = range.size - (offset - range.offset);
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
    const size_t available = range->size - at;
    const size_t n = count < available ? count : available;
    if (n) std::memcpy(out, range->bytes.get() + at, n);
    *got = static_cast<uint32_t>(n);
    return true;
  }
  ++self->readsBeneath_;
  return self->under_.readAt(self->under_.context, offset, out, count, got);
}

const uint8_t* ReadAheadSource::ViewAt(void* context, uint32_t offset, uint32_t count) {
  const auto* self = static_cast<const ReadAheadSource*>(context);
  const Range* range = self->RangeFor(offset, count);
  // Only a range that holds every byte asked for gives a view; a short read passes on.
  if (!range || count > range->size - (offset - range->offset)) {
    if (self->under_.viewAt) return self->under_.viewAt(self->under_.context, offset, count);
    return nullptr;
  }
  return range->bytes.get() + (offset - range->offset);
}
