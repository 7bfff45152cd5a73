// The font database as a value: records and string block. Parsing, compaction,
// sorting and serialisation are pure code over bytes (they build natively too).
#pragma once
#include <cstdint>
#include <vector>

#include "base/byte_source.h"
#include "base/family_key.h"
#include "base/no_init_allocator.h"
#include "base/text.h"
#include "da3zor_fdb.h"

constexpr uint32_t kFormatVersion = 0x20000;
constexpr uint32_t kHeaderSize = 24;
constexpr uint32_t kRecordSize = 98;
constexpr uint32_t kLargestDatabaseFile = 0x7FFFFFFF;  // offsets and sizes must stay below 2 GB

// The blocks grow without being zeroed first: a load reads every byte straight into them.
using RecordArray = std::vector<FontRecord, NoInitAllocator<FontRecord>>;
using StringBlock = std::vector<uint8_t, NoInitAllocator<uint8_t>>;

struct DatabaseImage {
  RecordArray records;
  StringBlock strings;  // the string block; byte 0 belongs to no record
};

// The 25-byte empty database file.
std::vector<uint8_t> EmptyDatabaseBytes();

// Reads a database file through source: the 24-byte header, the record block at
// RecordBlockOffset and the string block at StringBlockOffset, each read exactly.
// Then RecordIndex = position and SystemListed = 0. False (image empty) on any failure.
bool ParseDatabase(const ByteSource& source, DatabaseImage* image);

// Drops records with FamilyKey 0 or Discarded and rebuilds the string block with
// exactly the strings of the kept records. A record whose strings reach outside the
// old block keeps only the bytes inside it (the rest reads as zeros).
void CompactImage(DatabaseImage* image);

// Sort order of the write-back.
int CompareRecords(const FontRecord& a, const FontRecord& b);
void SortImage(DatabaseImage* image);  // sorts and renumbers

// The write-back's preparation: compacts, sorts and renumbers the image in place exactly
// as CompactImage then SortImage do (records that compare equal keep their order). Its file
// is then the header (StoreImageHeader), the records and the strings as they lie. Every
// allocation comes first: std::bad_alloc leaves the image untouched. False, with the image
// untouched, when its file would be larger than kLargestDatabaseFile.
bool PrepareImageForWriteBack(DatabaseImage* image);
// The 24 header bytes of the image's file.
void StoreImageHeader(const DatabaseImage& image, uint32_t writeTime, uint8_t* out);


// The file bytes for the image as it stands (header with writeTime, records, strings).
std::vector<uint8_t> SerialiseImage(const DatabaseImage& image, uint32_t writeTime);

// Safe views of a record's strings: pointer and length inside the block, or
// an empty view when the reference lies outside it.
struct StringView {
  const char* data;
  uint32_t length;
};
StringView RecordNames(const DatabaseImage& image, const FontRecord& record);
StringView RecordPath(const DatabaseImage& image, const FontRecord& record);
