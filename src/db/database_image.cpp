#include "db/database_image.h"

#include <algorithm>
#include <cstring>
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

bool ReadRecords(const ByteSource& source, const Header& header, std::vector<FontRecord>* records) {
  if (!BlockFits(source, header.recordBlockOffset, header.recordBlockSize)) return false;
  uint32_t count = header.recordBlockSize / kRecordSize;
  uint32_t whole = count * kRecordSize;
  std::vector<uint8_t> bytes(whole);
  if (whole && !ReadExactly(source, header.recordBlockOffset, bytes.data(), whole)) return false;
  // The tail of a block that is not a multiple of the record size must still be there,
  // but it is no record and is not kept.
  uint32_t tail = header.recordBlockSize - whole;
  if (tail) {
    uint8_t scratch[kRecordSize];
    if (!ReadExactly(source, header.recordBlockOffset + whole, scratch, tail)) return false;
  }
  records->resize(count);
  ByteReader reader(bytes.data(), bytes.size());
  for (uint32_t i = 0; i < count; ++i) {
    if (!reader.Bytes(&(*records)[i], kRecordSize)) return false;
    (*records)[i].RecordIndex = static_cast<uint16_t>(i);
    (*records)[i].SystemListed = 0;
  }
  return true;
}

bool ReadStrings(const ByteSource& source, const Header& header, std::vector<uint8_t>* strings) {
  if (!BlockFits(source, header.stringBlockOffset, header.stringBlockSize)) return false;
  strings->resize(header.stringBlockSize);
  return header.stringBlockSize == 0 ||
         ReadExactly(source, header.stringBlockOffset, strings->data(), header.stringBlockSize);
}

// Copies length bytes of the old block starting at offset; bytes that lie outside
// the old block (damaged references) arrive as zeros.
void CopyStringBytes(const std::vector<uint8_t>& from, uint64_t offset, uint32_t length, uint8_t* to) {
  std::memset(to, 0, length);
  if (offset >= from.size()) return;
  uint64_t available = from.size() - offset;
  uint32_t n = available < length ? static_cast<uint32_t>(available) : length;
  if (n) std::memcpy(to, from.data() + offset, n);
}

unsigned FoldAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32u : c; }

// _stricmp in the C locale over the fixed 32-byte name fields (a damaged field may lack its NUL).
int CompareFamilyNames(const char* a, const char* b) {
  for (size_t i = 0; i < sizeof(FontRecord::FamilyName); ++i) {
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
    std::vector<FontRecord>().swap(image->records);
    std::vector<uint8_t>().swap(image->strings);
  }
  return ok;
}

void CompactImage(DatabaseImage* image) {
  // Build both new blocks first, so that running out of memory leaves the image as it was.
  std::vector<FontRecord> records;
  records.reserve(image->records.size());
  std::vector<uint8_t> strings(image->strings.size() + 1);
  size_t position = 1;  // byte 0 belongs to no record
  for (const FontRecord& old : image->records) {
    if (old.FamilyKey == 0 || (old.Flags & record_flags::Discarded)) continue;
    FontRecord kept = old;
    uint32_t length = uint32_t(old.NamesLength) + old.PathLength;
    if (position + length > strings.size()) strings.resize(position + length);
    CopyStringBytes(image->strings, old.StringOffset, length, strings.data() + position);
    kept.StringOffset = static_cast<uint32_t>(position);
    kept.RecordIndex = static_cast<uint16_t>(records.size());
    records.push_back(kept);
    position += length;
  }
  strings.resize(position);
  strings.shrink_to_fit();
  image->records.swap(records);
  image->strings.swap(strings);
}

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
  std::sort(image->records.begin(), image->records.end(),
            [](const FontRecord& a, const FontRecord& b) { return CompareRecords(a, b) < 0; });
  for (size_t i = 0; i < image->records.size(); ++i) image->records[i].RecordIndex = static_cast<uint16_t>(i);
}

std::vector<uint8_t> SerialiseImage(const DatabaseImage& image, uint32_t writeTime) {
  uint32_t recordBytes = static_cast<uint32_t>(image.records.size() * kRecordSize);
  uint32_t stringBytes = static_cast<uint32_t>(image.strings.size());
  std::vector<uint8_t> out(size_t(kHeaderSize) + recordBytes + stringBytes);
  uint8_t* p = out.data();
  StoreU32LE(p + 0, kFormatVersion);
  StoreU32LE(p + 4, kHeaderSize);
  StoreU32LE(p + 8, recordBytes);
  StoreU32LE(p + 12, kHeaderSize + recordBytes);
  StoreU32LE(p + 16, stringBytes);
  StoreU32LE(p + 20, writeTime);
  if (recordBytes) std::memcpy(p + kHeaderSize, image.records.data(), recordBytes);
  if (stringBytes) std::memcpy(p + kHeaderSize + recordBytes, image.strings.data(), stringBytes);
  return out;
}

StringView RecordNames(const DatabaseImage& image, const FontRecord& record) {
  return View(image, record.StringOffset, record.NamesLength);
}

StringView RecordPath(const DatabaseImage& image, const FontRecord& record) {
  return View(image, uint64_t(record.StringOffset) + record.NamesLength, record.PathLength);
}
