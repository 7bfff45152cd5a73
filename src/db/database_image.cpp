#include "db/database_image.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "base/byte_reader.h"

static_assert(sizeof(FontRecord) == kRecordSize, "records are stored as they lie in memory");

namespace {
struct Header {
  uint32_t formatVersion;
  uint32_t recordBlockOffset;
  uint32_t recordBlockSize;
  uint32_t stringBlockOffset;
  uint32_t stringBlockSize;
  uint32_t writeTime;
};

bool ReadHeader(const ByteSource& source, Header* header) {
  uint8_t bytes[kHeaderSize];
  if (!ReadExactly(source, 0, bytes, kHeaderSize)) return false;
  ByteReader reader(bytes, sizeof bytes);
  return reader.U32LE(&header->formatVersion) && reader.U32LE(&header->recordBlockOffset) &&
         reader.U32LE(&header->recordBlockSize) && reader.U32LE(&header->stringBlockOffset) &&
         reader.U32LE(&header->stringBlockSize) && reader.U32LE(&header->writeTime);
}

// A block is only read (and memory for it only taken) when the source can hold it:
// a damaged size must not make us allocate gigabytes.
bool BlockFits(const ByteSource& source, uint32_t offset, uint32_t size) {
  return uint64_t(offset) + uint64_t(size) <= uint64_t(source.size);
}

// Each block is read straight into its place in the image: no staging copy.
bool ReadRecords(const ByteSource& source, const Header& header, RecordArray* records) {
  if (!BlockFits(source, header.recordBlockOffset, header.recordBlockSize)) return false;
  uint32_t count = header.recordBlockSize / kRecordSize;
  uint32_t whole = count * kRecordSize;
  records->resize(count);  // not zeroed: the read below fills every byte
  if (whole && !ReadExactly(source, header.recordBlockOffset, records->data(), whole)) return false;
  // The tail of a block that is not a multiple of the record size must still be there,
  // but it is no record and is not kept.
  uint32_t tail = header.recordBlockSize - whole;
  if (tail) {
    uint8_t scratch[kRecordSize];
    if (!ReadExactly(source, header.recordBlockOffset + whole, scratch, tail)) return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    (*records)[i].RecordIndex = static_cast<uint16_t>(i);
    (*records)[i].SystemListed = 0;
  }
  return true;
}

bool ReadStrings(const ByteSource& source, const Header& header, StringBlock* strings) {
  if (!BlockFits(source, header.stringBlockOffset, header.stringBlockSize)) return false;
  strings->resize(header.stringBlockSize);
  return header.stringBlockSize == 0 ||
         ReadExactly(source, header.stringBlockOffset, strings->data(), header.stringBlockSize);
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

// Compaction leaves out zeroed and discarded records.
bool Dropped(const FontRecord& r) { return r.FamilyKey == 0 || (r.Flags & record_flags::Discarded); }

unsigned FoldAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32u : c; }

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the name words are read little-endian");

// _stricmp in the C locale over the fixed 32-byte name fields (a damaged field may lack its NUL).
int CompareFamilyNames(const char* a, const char* b, size_t length) {
  size_t i = 0;
  // Runs of identical bytes without a NUL compare equal folded too: eight at a time, and
  // the byte walk below starts at the first byte of a word that differs or may end the
  // name. (The lowest byte the NUL test marks is a real NUL; the words are little-endian.)
  for (; i + 8 <= length; i += 8) {
    uint64_t wordA, wordB;
    std::memcpy(&wordA, a + i, 8);
    std::memcpy(&wordB, b + i, 8);
    const uint64_t nul = (wordA - 0x0101010101010101ull) & ~wordA & 0x8080808080808080ull;
    const uint64_t stop = (wordA ^ wordB) | nul;
    if (stop) {
      i += static_cast<size_t>(__builtin_ctzll(stop)) / 8;
      break;
    }
  }
  for (; i < length; ++i) {
    unsigned ca = FoldAscii(static_cast<unsigned char>(a[i]));
    unsigned cb = FoldAscii(static_cast<unsigned char>(b[i]));
    if (ca != cb) return int(ca) - int(cb);
    if (ca == 0) return 0;
  }
  return 0;
}

StringView View(const DatabaseImage& image, uint64_t offset, uint32_t length) {
  static const char kEmpty[1] = {0};
  if (length == 0 || offset + length > image.strings.size()) return StringView{kEmpty, 0};
  return StringView{reinterpret_cast<const char*>(image.strings.data()) + offset, length};
}
}  // namespace

std::vector<uint8_t> EmptyDatabaseBytes() {
  DatabaseImage empty;
  empty.strings.push_back(0);
  return SerialiseImage(empty, 0);
}

bool ParseDatabase(const ByteSource& source, DatabaseImage* image) {
  image->records.clear();
  image->strings.clear();
  Header header;
  bool ok = ReadHeader(source, &header) && header.formatVersion == kFormatVersion &&
            ReadRecords(source, header, &image->records) && ReadStrings(source, header, &image->strings);
  if (!ok) {
    RecordArray().swap(image->records);
    StringBlock().swap(image->strings);
  }
  return ok;
}

void CompactImage(DatabaseImage* image) {
  // Both new blocks are built before the image changes, so that running out of memory
  // leaves it as it was. One walk: each kept record and its strings are copied once.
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
  if (strings.capacity() - strings.size() > strings.size() / 8) strings.shrink_to_fit();
  image->records.swap(records);
  image->strings.swap(strings);
}

int CompareRecords(const FontRecord& a, const FontRecord& b) {
  int byName = CompareFamilyNames(a.FamilyName, b.FamilyName, sizeof a.FamilyName);
  if (byName) return byName;
  if (a.FormatCode != b.FormatCode) return a.FormatCode < b.FormatCode ? -1 : 1;
  int styleA = int(a.Weight) + a.Italic, styleB = int(b.Weight) + b.Italic;
  if (styleA != styleB) return styleA < styleB ? -1 : 1;
  bool hiddenA = (a.Flags & record_flags::Hidden) != 0, hiddenB = (b.Flags & record_flags::Hidden) != 0;
  if (hiddenA != hiddenB) return hiddenA ? 1 : -1;
  return 0;
}

namespace {
// What the sort compares instead of the 98-byte records: the first 16 bytes of the
// folded family name as two big-endian numbers (bytes after its end are 0, so the
// numbers order as the names do), the rest of the order packed into one number, and
// the record's position, which breaks ties so that equal records keep their order.
struct SortKey {
  uint64_t name0, name1;
  uint32_t rest;
  uint32_t index;
};

SortKey KeyOf(const FontRecord& r, uint32_t index) {
  uint64_t half[2] = {0, 0};
  bool ended = false;
  for (size_t i = 0; i < 16; ++i) {
    unsigned c = ended ? 0 : FoldAscii(static_cast<unsigned char>(r.FamilyName[i]));
    if (c == 0) ended = true;
    half[i / 8] = (half[i / 8] << 8) | c;
  }
  uint32_t style = uint32_t(r.Weight) + r.Italic;  // at most 17 bits
  uint32_t hidden = (r.Flags & record_flags::Hidden) ? 1 : 0;
  return SortKey{half[0], half[1], (uint32_t(r.FormatCode) << 18) | (style << 1) | hidden, index};
}

struct KeyOrder {
  const FontRecord* records;
  bool Less(const SortKey& a, const SortKey& b) const {
    if (a.name0 != b.name0) return a.name0 < b.name0;
    if (a.name1 != b.name1) return a.name1 < b.name1;
    // Equal keys whose 16th byte is not 0: both names go on, and their tails decide.
    if ((a.name1 & 0xFF) != 0) {
      const char* tailA = records[a.index].FamilyName + 16;
      const char* tailB = records[b.index].FamilyName + 16;
      int byTail = CompareFamilyNames(tailA, tailB, sizeof(FontRecord::FamilyName) - 16);
      if (byTail) return byTail < 0;
    }
    if (a.rest != b.rest) return a.rest < b.rest;
    return a.index < b.index;
  }
  bool operator()(const SortKey& a, const SortKey& b) const { return Less(a, b); }
};
}  // namespace

void SortImage(DatabaseImage* image) {
  RecordArray& records = image->records;
  std::vector<SortKey> keys;
  keys.reserve(records.size());
  for (size_t i = 0; i < records.size(); ++i) keys.push_back(KeyOf(records[i], static_cast<uint32_t>(i)));
  KeyOrder order{records.data()};
  // A database written by us is sorted already, apart from what was entered since.
  if (!std::is_sorted(keys.begin(), keys.end(), order)) {
    std::sort(keys.begin(), keys.end(), order);
    RecordArray sorted;
    sorted.reserve(records.size());
    for (const SortKey& k : keys) sorted.push_back(records[k.index]);
    records.swap(sorted);
  }
  for (size_t i = 0; i < records.size(); ++i) records[i].RecordIndex = static_cast<uint16_t>(i);
}

namespace {
void StoreHeader(uint8_t* p, uint32_t recordBytes, uint32_t stringBytes, uint32_t writeTime) {
  StoreU32LE(p + 0, kFormatVersion);
  StoreU32LE(p + 4, kHeaderSize);
  StoreU32LE(p + 8, recordBytes);
  StoreU32LE(p + 12, kHeaderSize + recordBytes);
  StoreU32LE(p + 16, stringBytes);
  StoreU32LE(p + 20, writeTime);
}

// The strings of the kept records can be compacted inside the old block when each one
// lies wholly inside it, after the previous one: every string then moves down (or stays)
// and never over bytes still to be moved.
struct StringPlan {
  uint64_t size = 1;  // the new block's size; byte 0 belongs to no record
  bool inPlace = true;
};

void PlanStrings(const FontRecord& r, uint64_t blockSize, uint64_t* oldEnd, StringPlan* plan) {
  uint32_t length = uint32_t(r.NamesLength) + r.PathLength;
  plan->size += length;
  if (!length) return;
  uint64_t from = r.StringOffset;
  if (from < *oldEnd || from + length > blockSize) plan->inPlace = false;
  else *oldEnd = from + length;
}

// Moves the records of the new order into place: position i takes the record at
// keys[i].index. Each cycle of the permutation is followed once with one spare record,
// so the array is rearranged where it lies; the indices are used up on the way.
void PermuteRecords(std::vector<SortKey>* keys, FontRecord* records) {
  for (uint32_t i = 0; i < keys->size(); ++i) {
    if ((*keys)[i].index == i) continue;
    FontRecord spare = records[i];
    uint32_t at = i;
    for (;;) {
      uint32_t from = (*keys)[at].index;
      (*keys)[at].index = at;
      if (from == i) {
        records[at] = spare;
        break;
      }
      records[at] = records[from];
      at = from;
    }
  }
}

// What a first walk over the records finds, changing nothing: how many records stay,
// where their strings go and whether they are in order already (a database written by
// us is, apart from what was entered since).
struct WriteBackPlan {
  size_t kept = 0;
  StringPlan strings;
  bool sorted = true;
  // Records before the first one that is dropped or changes place, strings or number
  // stay exactly as they are (usually half of them: one face was deleted).
  size_t unchanged = 0;
  uint64_t unchangedStrings = 1;
};

WriteBackPlan PlanWriteBack(const DatabaseImage& image) {
  const RecordArray& records = image.records;
  WriteBackPlan plan;
  plan.strings.inPlace = !image.strings.empty();
  plan.unchanged = records.size();
  uint64_t oldEnd = 1;
  const FontRecord* previous = nullptr;
  for (size_t i = 0; i < records.size(); ++i) {
    const FontRecord& r = records[i];
    bool drop = Dropped(r);
    if (plan.unchanged == records.size() &&
        (drop || r.StringOffset != plan.strings.size || r.RecordIndex != uint16_t(i))) {
      plan.unchanged = i;
      plan.unchangedStrings = plan.strings.size;
    }
    if (drop) continue;
    ++plan.kept;
    PlanStrings(r, image.strings.size(), &oldEnd, &plan.strings);
    if (plan.sorted && previous && CompareRecords(*previous, r) > 0) plan.sorted = false;
    previous = &r;
  }
  return plan;
}

// The kept records close up in walk order (each moves down or stays), and so do their
// strings: inside the old block when the plan allows it, otherwise into rebuilt, whose
// memory was taken beforehand.
void CloseUpRecords(const WriteBackPlan& plan, StringBlock* rebuilt, DatabaseImage* image) {
  RecordArray& records = image->records;
  StringBlock& strings = image->strings;
  const bool inPlace = plan.strings.inPlace;
  uint8_t* block = strings.data();
  size_t first = inPlace ? plan.unchanged : 0;
  uint32_t at = static_cast<uint32_t>(first);
  uint64_t position = inPlace ? plan.unchangedStrings : 1;
  if (!inPlace) rebuilt->push_back(0);  // byte 0 belongs to no record
  for (size_t i = first; i < records.size(); ++i) {
    const FontRecord& r = records[i];
    if (Dropped(r)) continue;
    uint32_t length = uint32_t(r.NamesLength) + r.PathLength;
    if (!inPlace) AppendStringBytes(strings, r.StringOffset, length, rebuilt);
    else if (length && r.StringOffset != position) std::memmove(block + position, block + r.StringOffset, length);
    if (at != i) records[at] = r;
    records[at].StringOffset = static_cast<uint32_t>(position);
    records[at].RecordIndex = static_cast<uint16_t>(at);
    position += length;
    ++at;
  }
  records.resize(plan.kept);
  if (inPlace) {
    block[0] = 0;
    strings.resize(static_cast<size_t>(plan.strings.size));
  } else {
    strings.swap(*rebuilt);
  }
}

// Sorts the compacted records through keys (reserved beforehand) and numbers them.
// Positions in the compacted array break ties, so records that compare equal keep their order.
void SortCompacted(std::vector<SortKey>* keys, RecordArray* records) {
  for (uint32_t i = 0; i < records->size(); ++i) keys->push_back(KeyOf((*records)[i], i));
  std::sort(keys->begin(), keys->end(), KeyOrder{records->data()});
  PermuteRecords(keys, records->data());
  for (size_t i = 0; i < records->size(); ++i) (*records)[i].RecordIndex = static_cast<uint16_t>(i);
}
}  // namespace

bool PrepareImageForWriteBack(DatabaseImage* image) {
  // Memory taken fresh is costly to touch, so none is taken for the common case.
  const WriteBackPlan plan = PlanWriteBack(*image);
  uint64_t total = uint64_t(kHeaderSize) + uint64_t(plan.kept) * kRecordSize + plan.strings.size;
  if (total > kLargestDatabaseFile) return false;

  // Every allocation comes before the image changes: running out of memory leaves it as it was.
  std::vector<SortKey> keys;
  if (!plan.sorted) keys.reserve(plan.kept);
  StringBlock rebuilt;
  if (!plan.strings.inPlace) rebuilt.reserve(static_cast<size_t>(plan.strings.size));

  CloseUpRecords(plan, &rebuilt, image);
  if (!plan.sorted) SortCompacted(&keys, &image->records);
  return true;
}

void StoreImageHeader(const DatabaseImage& image, uint32_t writeTime, uint8_t* out) {
  StoreHeader(out, static_cast<uint32_t>(image.records.size() * kRecordSize),
              static_cast<uint32_t>(image.strings.size()), writeTime);
}

std::vector<uint8_t> SerialiseImage(const DatabaseImage& image, uint32_t writeTime) {
  uint32_t recordBytes = static_cast<uint32_t>(image.records.size() * kRecordSize);
  uint32_t stringBytes = static_cast<uint32_t>(image.strings.size());
  uint8_t header[kHeaderSize];
  StoreHeader(header, recordBytes, stringBytes, writeTime);
  // Used for the empty database and by tests; the write-back writes from the image itself.
  std::vector<uint8_t> out(size_t(kHeaderSize) + recordBytes + stringBytes);
  std::memcpy(out.data(), header, kHeaderSize);
  if (recordBytes) std::memcpy(out.data() + kHeaderSize, image.records.data(), recordBytes);
  if (stringBytes) std::memcpy(out.data() + kHeaderSize + recordBytes, image.strings.data(), stringBytes);
  return out;
}

StringView RecordNames(const DatabaseImage& image, const FontRecord& record) {
  return View(image, record.StringOffset, record.NamesLength);
}

StringView RecordPath(const DatabaseImage& image, const FontRecord& record) {
  return View(image, uint64_t(record.StringOffset) + record.NamesLength, record.PathLength);
}
