#include "db/database_image.h"

#include <algorithm>
#include <cstring>

#include "base/byte_reader.h"

static_assert(sizeof(FontRecord) == kRecordSize, "records are stored as they lie in memory");

namespace {
// A block is only read (and memory for it only taken) when the source can hold it:
// a damaged size must not make us allocate gigabytes.
bool BlockFits(const ByteSource& source, uint32_t offset, uint32_t size) {
  return uint64_t(offset) + uint64_t(size) <= uint64_t(source.size);
}

// Compaction leaves out zeroed and discarded records.
bool Dropped(const FontRecord& r) { return r.FamilyKey == 0 || (r.Flags & record_flags::Discarded); }

bool StringsInside(const FontRecord& r, uint64_t blockSize) {
  return r.NamesLength >= 1 && r.PathLength >= 1 && uint64_t(r.StringOffset) + r.NamesLength + r.PathLength <= blockSize;
}

// Each block is read straight into its place in the image: no staging copy. The walk that
// numbers the records also looks at where their strings lie.
bool ReadRecords(const ByteSource& source, const DatabaseHeader& header, RecordArray* records, ParseReport* report) {
  if (!BlockFits(source, header.RecordBlockOffset, header.RecordBlockSize)) return false;
  uint32_t count = header.RecordBlockSize / kRecordSize;
  uint32_t whole = count * kRecordSize;
  records->resize(count);  // not zeroed: the read below fills every byte
  if (whole && !ReadExactly(source, header.RecordBlockOffset, records->data(), whole)) return false;
  // The tail of a block that is not a multiple of the record size must still be there,
  // but it is no record and is not kept.
  uint32_t tail = header.RecordBlockSize - whole;
  if (tail) {
    uint8_t scratch[kRecordSize];
    if (!ReadExactly(source, header.RecordBlockOffset + whole, scratch, tail)) return false;
  }
  report->wholeRecords = tail == 0;
  bool inside = true;
  for (uint32_t i = 0; i < count; ++i) {
    FontRecord& r = (*records)[i];
    r.RecordIndex = static_cast<uint16_t>(i);
    r.SystemListed = 0;
    inside = inside && (r.FamilyKey == 0 || StringsInside(r, header.StringBlockSize));
  }
  report->stringsInside = inside;
  return true;
}

bool ReadStrings(const ByteSource& source, const DatabaseHeader& header, StringBlock* strings) {
  if (!BlockFits(source, header.StringBlockOffset, header.StringBlockSize)) return false;
  strings->resize(header.StringBlockSize);
  return header.StringBlockSize == 0 ||
         ReadExactly(source, header.StringBlockOffset, strings->data(), header.StringBlockSize);
}

// Appends length bytes of the old block starting at offset; bytes that lie outside
// the old block (damaged references) arrive as zeros.
void AppendStringBytes(const StringBlock& from, uint64_t offset, uint32_t length, StringBlock* to) {
  uint32_t inside = 0;
  if (offset < from.size()) {
    uint64_t available = from.size() - offset;
    inside = available < length ? static_cast<uint32_t>(available) : length;
  }
  const uint8_t* first = from.data() + (inside ? offset : 0);
  to->insert(to->end(), first, first + inside);
  if (inside < length) to->insert(to->end(), length - inside, uint8_t(0));
}

unsigned FoldAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32u : c; }

// The two name fields hold the same 32 bytes, compared as words: the C library's memcmp is a
// call (a byte loop on some systems), and this runs for every record of a write-back.
bool SameNameField(const char* a, const char* b) {
  uint32_t differ = 0;
  for (size_t i = 0; i < sizeof(FontRecord::FamilyName); i += sizeof(uint32_t)) {
    uint32_t wa, wb;
    std::memcpy(&wa, a + i, sizeof wa);
    std::memcpy(&wb, b + i, sizeof wb);
    differ |= wa ^ wb;
  }
  return differ == 0;
}

// _stricmp in the C locale over the fixed 32-byte name fields (a damaged field may lack its NUL).
int CompareFamilyNames(const char* a, const char* b) {
  // Records of one family lie side by side: the same bytes are the same name.
  if (SameNameField(a, b)) return 0;
  for (size_t i = 0; i < sizeof(FontRecord::FamilyName); ++i) {
    unsigned ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
    if (ca != cb) {
      ca = FoldAscii(ca);
      cb = FoldAscii(cb);
      if (ca != cb) return int(ca) - int(cb);
    }
    if (ca == 0) return 0;
  }
  return 0;
}

StringView View(const DatabaseImage& image, uint64_t offset, uint32_t length) {
  static const char kEmpty[1] = {0};
  if (length == 0 || offset + length > image.strings.size()) return StringView{kEmpty, 0};
  return StringView{reinterpret_cast<const char*>(image.strings.data()) + offset, length};
}

bool KeyMatchesName(const FontRecord& r, const TextCodec& codec) {
  // A field whose last byte is 0 ends its text inside itself; any other is copied to end it.
  if (r.FamilyName[sizeof r.FamilyName - 1] == 0) return ComputeFamilyKey(r.FamilyName, codec) == r.FamilyKey;
  char name[sizeof r.FamilyName + 1];
  CopyText(name, r.FamilyName, FieldLength(r.FamilyName, sizeof r.FamilyName));
  return ComputeFamilyKey(name, codec) == r.FamilyKey;
}

}  // namespace

DatabaseHeader ReadHeader(const uint8_t* bytes) {
  DatabaseHeader header;
  for (size_t i = 0; i < sizeof kHeaderFields / sizeof kHeaderFields[0]; ++i)
    header.*kHeaderFields[i] = byte_order::U32LE(bytes + 4 * i);
  return header;
}

void StoreHeader(const DatabaseHeader& header, uint8_t* out) {
  for (size_t i = 0; i < sizeof kHeaderFields / sizeof kHeaderFields[0]; ++i)
    StoreU32LE(out + 4 * i, header.*kHeaderFields[i]);
}

DatabaseHeader HeaderOf(const DatabaseImage& image, uint32_t writeTime) {
  DatabaseHeader header;
  header.RecordBlockSize = static_cast<uint32_t>(image.records.size() * kRecordSize);
  header.StringBlockOffset = kHeaderSize + header.RecordBlockSize;
  header.StringBlockSize = static_cast<uint32_t>(image.strings.size());
  header.WriteTime = writeTime;
  return header;
}

std::vector<uint8_t> EmptyDatabaseBytes() {
  DatabaseImage empty;
  empty.strings.push_back(0);
  return SerialiseImage(empty, 0);
}

bool ParseDatabase(const ByteSource& source, DatabaseImage* image, ParseReport* report) {
  image->records.clear();
  image->strings.clear();
  ParseReport own;
  if (!report) report = &own;
  *report = ParseReport();
  uint8_t bytes[kHeaderSize];
  bool ok = ReadExactly(source, 0, bytes, kHeaderSize);
  const DatabaseHeader header = ok ? ReadHeader(bytes) : DatabaseHeader();
  ok = ok && header.FormatVersion == kFormatVersion && ReadRecords(source, header, &image->records, report) &&
       ReadStrings(source, header, &image->strings);
  if (!ok) {
    *report = ParseReport();
    RecordArray().swap(image->records);
    StringBlock().swap(image->strings);
  }
  return ok;
}

bool FamilyKeysMatchNames(const DatabaseImage& image, const TextCodec& codec) {
  const FontRecord* previous = nullptr;
  for (const FontRecord& r : image.records) {
    if (r.FamilyKey == 0) continue;
    // The faces of a family lie together: a name and key just checked need no second look.
    bool seen = previous && previous->FamilyKey == r.FamilyKey &&
                SameNameField(previous->FamilyName, r.FamilyName);
    if (!seen && !KeyMatchesName(r, codec)) return false;
    previous = &r;
  }
  return true;
}

namespace {
uint32_t StringsLength(const FontRecord& r) { return uint32_t(r.NamesLength) + r.PathLength; }

// What one look at the kept records tells: whether their strings lie inside the block one
// after another in record order (as a write-back leaves them and entering appends them), so
// that compaction moves each one down and never over strings still to be moved; whether
// they are in the write-back's order already; and whether each one's RecordIndex is its
// position, as it is in a held image.
struct KeptOrder {
  bool strings = true, records = true, numbered = true;
};

KeptOrder OrderOfKept(const DatabaseImage& image) {
  KeptOrder order;
  order.strings = !image.strings.empty();
  uint64_t end = 1;
  const FontRecord* previous = nullptr;
  for (size_t i = 0; i < image.records.size(); ++i) {
    const FontRecord& r = image.records[i];
    if (Dropped(r)) continue;
    if (r.RecordIndex != uint16_t(i)) order.numbered = false;
    if (previous && order.records && CompareRecords(*previous, r) > 0) order.records = false;
    previous = &r;
    const uint64_t from = r.StringOffset, length = StringsLength(r);
    if (length == 0) continue;
    if (from < end || from + length > image.strings.size()) order.strings = false;
    end = from + length;
  }
  return order;
}

// Compaction where the image lies: kept records and their strings move down, a run of kept
// records whose strings lie back to back at a time (usually all records after a deleted one).
void CompactInPlace(DatabaseImage* image, bool numbered) {
  RecordArray& records = image->records;
  uint8_t* strings = image->strings.data();
  size_t at = 0;
  uint64_t position = 1;
  for (size_t i = 0; i < records.size();) {
    if (Dropped(records[i])) {
      ++i;
      continue;
    }
    const uint64_t from = records[i].StringOffset;
    uint64_t next = from + StringsLength(records[i]);
    size_t end = i + 1;
    while (end < records.size() && !Dropped(records[end]) && StringsLength(records[end]) != 0 &&
           records[end].StringOffset == next)
      next += StringsLength(records[end++]);
    // The in-order check keeps a run with strings at or after position (a record without
    // strings may stand anywhere: only its offset changes, modulo 2^32 as stored).
    const uint64_t shift = from - position;
    if (at != i || shift != 0 || !numbered) {
      if (at != i) std::memmove(&records[at], &records[i], (end - i) * sizeof(FontRecord));
      if (shift != 0 && next > from) std::memmove(strings + position, strings + from, static_cast<size_t>(next - from));
      for (size_t k = at; k < at + (end - i); ++k) {
        records[k].StringOffset = static_cast<uint32_t>(records[k].StringOffset - shift);
        records[k].RecordIndex = static_cast<uint16_t>(k);
      }
    }
    position += next - from;
    at += end - i;
    i = end;
  }
  records.resize(at);
  image->strings.resize(static_cast<size_t>(position));
  image->strings[0] = 0;
}

// Compaction into new blocks, built before the image changes.
void CompactIntoNewBlocks(DatabaseImage* image) {
  RecordArray records;
  records.reserve(image->records.size());
  StringBlock strings;
  strings.reserve(image->strings.size() + 1);  // live strings fit unless references overlap
  strings.push_back(0);                        // byte 0 belongs to no record
  for (const FontRecord& old : image->records) {
    if (Dropped(old)) continue;
    records.push_back(old);
    FontRecord& kept = records.back();
    kept.StringOffset = static_cast<uint32_t>(strings.size());
    kept.RecordIndex = static_cast<uint16_t>(records.size() - 1);
    AppendStringBytes(image->strings, old.StringOffset, uint32_t(old.NamesLength) + old.PathLength, &strings);
  }
  image->records.swap(records);
  image->strings.swap(strings);
}

void CompactWith(DatabaseImage* image, const KeptOrder& order) {
  if (order.strings)
    CompactInPlace(image, order.numbered);
  else
    CompactIntoNewBlocks(image);
}
}  // namespace

void CompactImage(DatabaseImage* image) { CompactWith(image, OrderOfKept(*image)); }

int CompareRecords(const FontRecord& a, const FontRecord& b) {
  int byName = CompareFamilyNames(a.FamilyName, b.FamilyName);
  if (byName) return byName;
  if (a.FormatCode != b.FormatCode) return a.FormatCode < b.FormatCode ? -1 : 1;
  int styleA = int(a.Weight) + a.Italic, styleB = int(b.Weight) + b.Italic;
  if (styleA != styleB) return styleA < styleB ? -1 : 1;
  bool hiddenA = (a.Flags & record_flags::Hidden) != 0, hiddenB = (b.Flags & record_flags::Hidden) != 0;
  if (hiddenA != hiddenB) return hiddenA ? 1 : -1;
  return 0;
}

void SortImage(DatabaseImage* image) {
  RecordArray& records = image->records;
  auto less = [](const FontRecord& a, const FontRecord& b) { return CompareRecords(a, b) < 0; };
  // A database the write-back wrote is sorted, apart from what was entered since: at its end.
  auto sortedEnd = std::is_sorted_until(records.begin(), records.end(), less);
  if (sortedEnd != records.end()) {
    std::stable_sort(sortedEnd, records.end(), less);
    std::inplace_merge(records.begin(), sortedEnd, records.end(), less);
  }
  for (size_t i = 0; i < records.size(); ++i) records[i].RecordIndex = static_cast<uint16_t>(i);
}

void CompactAndSortImage(DatabaseImage* image) {
  const KeptOrder order = OrderOfKept(*image);
  CompactWith(image, order);
  if (!order.records) SortImage(image);
}

std::vector<uint8_t> SerialiseImage(const DatabaseImage& image, uint32_t writeTime) {
  const DatabaseHeader header = HeaderOf(image, writeTime);
  std::vector<uint8_t> out(size_t(kHeaderSize) + header.RecordBlockSize + header.StringBlockSize);
  StoreHeader(header, out.data());
  if (header.RecordBlockSize) std::memcpy(out.data() + kHeaderSize, image.records.data(), header.RecordBlockSize);
  if (header.StringBlockSize)
    std::memcpy(out.data() + header.StringBlockOffset, image.strings.data(), header.StringBlockSize);
  return out;
}

StringView RecordNames(const DatabaseImage& image, const FontRecord& record) {
  return View(image, record.StringOffset, record.NamesLength);
}

StringView RecordPath(const DatabaseImage& image, const FontRecord& record) {
  return View(image, uint64_t(record.StringOffset) + record.NamesLength, record.PathLength);
}
