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

// The file's 24-byte header: six little-endian 32-bit words in this order.
struct DatabaseHeader {
  uint32_t FormatVersion = kFormatVersion;
  uint32_t RecordBlockOffset = kHeaderSize;
  uint32_t RecordBlockSize = 0;
  uint32_t StringBlockOffset = kHeaderSize;
  uint32_t StringBlockSize = 0;
  uint32_t WriteTime = 0;
};
// The fields in file order: reading and writing both follow this one list.
constexpr uint32_t DatabaseHeader::*const kHeaderFields[] = {
    &DatabaseHeader::FormatVersion,     &DatabaseHeader::RecordBlockOffset, &DatabaseHeader::RecordBlockSize,
    &DatabaseHeader::StringBlockOffset, &DatabaseHeader::StringBlockSize,   &DatabaseHeader::WriteTime};
static_assert(sizeof kHeaderFields / sizeof kHeaderFields[0] * 4 == kHeaderSize, "the header is six words");

DatabaseHeader ReadHeader(const uint8_t* bytes);                   // kHeaderSize bytes
void StoreHeader(const DatabaseHeader& header, uint8_t* out);      // kHeaderSize bytes
// The header of the file an image is written as: the blocks back to back after it.
DatabaseHeader HeaderOf(const DatabaseImage& image, uint32_t writeTime);

// The 25-byte empty database file.
std::vector<uint8_t> EmptyDatabaseBytes();

// What a parse found of the records besides the image (of what the format demands of every
// record that is not deleted; the keys are looked at apart, FamilyKeysMatchNames).
struct ParseReport {
  // The record block holds whole records only (a partial record at its end is no record
  // and is not kept).
  bool wholeRecords = true;
  // Each record's two strings, each at least one byte long, lie inside the string block.
  bool stringsInside = true;
};

// Reads a database file through source: the 24-byte header, the record block at
// RecordBlockOffset and the string block at StringBlockOffset, each read exactly (the blocks
// may lie anywhere in the file). Then RecordIndex = position and SystemListed = 0. False
// (image empty) on any failure.
bool ParseDatabase(const ByteSource& source, DatabaseImage* image, ParseReport* report = nullptr);

// True when the FamilyKey of every record that is not deleted is the key of its FamilyName
// (lower-cased through codec), as the format demands.
bool FamilyKeysMatchNames(const DatabaseImage& image, const TextCodec& codec);

// Drops records with FamilyKey 0 or Discarded and rebuilds the string block with
// exactly the strings of the kept records, in record order. A record whose strings reach
// outside the old block keeps only the bytes inside it (the rest reads as zeros). Where the
// kept strings lie in record order the image is compacted where it lies; otherwise both
// blocks are built anew before the image changes (std::bad_alloc leaves it as it was).
void CompactImage(DatabaseImage* image);

// Sort order of the write-back.
int CompareRecords(const FontRecord& a, const FontRecord& b);
// Sorts the records (records that compare equal keep their order; the strings stay where
// they are) and renumbers them.
void SortImage(DatabaseImage* image);

// CompactImage, then SortImage, as the write-back does them: one look at the records tells
// whether they are in order already (as a write-back leaves them), so that neither step
// looks again.
void CompactAndSortImage(DatabaseImage* image);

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
