// Record layouts of the font database file and the working record. These are
// external formats: sizes and offsets are fixed and checked at compile time.
#pragma once
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// Packing to one byte puts FamilyKey at offset 42; natural alignment would move it to 44 and break
// the file's layout.
struct FontRecord {
  uint16_t RecordIndex;
  char FamilyName[32];
  uint8_t FormatCode;
  uint8_t Italic;
  uint16_t Weight;
  uint8_t StyleClass;
  // Bits of record_flags. Hidden keeps a record out of the lookups by family and full name, yet
  // the lookup by file path still finds it.
  uint8_t Flags;
  uint8_t Installed;
  uint8_t SystemListed;
  // 0 marks a deleted record, which lookups pass over.
  uint32_t FamilyKey;
  uint32_t FullNameKey;
  uint32_t FilePathKey;
  uint16_t FileStamp;
  uint32_t StringOffset;
  // One byte for each length, so names and path hold at most 255 bytes apiece.
  uint8_t NamesLength;
  uint8_t PathLength;
  uint32_t WidthChecksum;
  uint32_t KernChecksum;
  uint8_t Panose[10];
  uint16_t AverageWidth;
  // SetInstalledByLibrary writes the same value here and to Installed; MarkRecordInstalled sets
  // Installed alone, so the two can differ.
  uint8_t InstalledByLibrary;
  uint8_t Reserved;
  uint32_t Coverage[3];
  uint8_t EmbeddingFlags;
  uint8_t VendorIndex;
};

// ExpandRecord zeroes the whole struct before filling it, and again on failure, so text fields
// that do not apply are empty strings.
struct FontFileRecord {
  FontRecord Record;
  char FullName[64];
  // Filled for TrueType alone, from the second tab-separated piece of the names, cut to 31 bytes
  // and a NUL.
  char StyleName[32];
  char FilePath[260];
  // Empty for TrueType or a path without a dot; otherwise FilePath with its extension replaced by
  // .PFB, or by .PSS for Type1Pss.
  char OutlinePath[260];
  char MultipleMasterPath[260];
};

#pragma pack(pop)

static_assert(sizeof(FontRecord) == 98, "FontRecord is 98 bytes in the file");
static_assert(offsetof(FontRecord, RecordIndex) == 0, "");
static_assert(offsetof(FontRecord, FamilyName) == 2, "");
static_assert(offsetof(FontRecord, FormatCode) == 34, "");
static_assert(offsetof(FontRecord, Italic) == 35, "");
static_assert(offsetof(FontRecord, Weight) == 36, "");
static_assert(offsetof(FontRecord, StyleClass) == 38, "");
static_assert(offsetof(FontRecord, Flags) == 39, "");
static_assert(offsetof(FontRecord, Installed) == 40, "");
static_assert(offsetof(FontRecord, SystemListed) == 41, "");
static_assert(offsetof(FontRecord, FamilyKey) == 42, "");
static_assert(offsetof(FontRecord, FullNameKey) == 46, "");
static_assert(offsetof(FontRecord, FilePathKey) == 50, "");
static_assert(offsetof(FontRecord, FileStamp) == 54, "");
static_assert(offsetof(FontRecord, StringOffset) == 56, "");
static_assert(offsetof(FontRecord, NamesLength) == 60, "");
static_assert(offsetof(FontRecord, PathLength) == 61, "");
static_assert(offsetof(FontRecord, WidthChecksum) == 62, "");
static_assert(offsetof(FontRecord, KernChecksum) == 66, "");
static_assert(offsetof(FontRecord, Panose) == 70, "");
static_assert(offsetof(FontRecord, AverageWidth) == 80, "");
static_assert(offsetof(FontRecord, InstalledByLibrary) == 82, "");
static_assert(offsetof(FontRecord, Reserved) == 83, "");
static_assert(offsetof(FontRecord, Coverage) == 84, "");
static_assert(offsetof(FontRecord, EmbeddingFlags) == 96, "");
static_assert(offsetof(FontRecord, VendorIndex) == 97, "");

static_assert(sizeof(FontFileRecord) == 974, "FontFileRecord is 974 bytes");
static_assert(offsetof(FontFileRecord, FullName) == 98, "");
static_assert(offsetof(FontFileRecord, StyleName) == 162, "");
static_assert(offsetof(FontFileRecord, FilePath) == 194, "");
static_assert(offsetof(FontFileRecord, OutlinePath) == 454, "");
static_assert(offsetof(FontFileRecord, MultipleMasterPath) == 714, "");

// Flags bits of a FontRecord.
namespace record_flags {
constexpr uint8_t Discarded = 0x02;
constexpr uint8_t Hidden = 0x04;
// Moves the derived outline path up one folder: C:\psfonts\pfm\a.pfm gives C:\psfonts\a.PFB.
constexpr uint8_t OutlineInParentFolder = 0x20;
constexpr uint8_t OnRemovableDrive = 0x40;
constexpr uint8_t OnNetworkDrive = 0x80;
}  // namespace record_flags

// FormatCode values and the Type 1 / TrueType / OpenType group bits.
namespace format_code {
// Each code carries its group's bit: 17, 18 and 20 are 0x11, 0x12 and 0x14, with 0x10 in common,
// and 65 and 66 share 0x40. TrueType is the bare group bit 0x20.
constexpr uint8_t Type1 = 17;
constexpr uint8_t Type1MultipleMaster = 18;
constexpr uint8_t Type1Pss = 20;
constexpr uint8_t TrueType = 32;
constexpr uint8_t OpenTypeTT = 65;
constexpr uint8_t OpenTypePS = 66;
constexpr uint8_t Type1Group = 0x10;
constexpr uint8_t TrueTypeGroup = 0x20;
constexpr uint8_t OpenTypeGroup = 0x40;
constexpr uint8_t Any = 255;
}  // namespace format_code

// StyleClass bits.
namespace style_class {
// Each class has a bit of its own, so one byte can hold several: Serif and Monospaced together
// make 0x0C.
constexpr uint8_t Decorative = 0x01;
constexpr uint8_t Unclassified = 0x02;
constexpr uint8_t Monospaced = 0x04;
constexpr uint8_t Serif = 0x08;
constexpr uint8_t Script = 0x10;
constexpr uint8_t SansSerif = 0x20;
constexpr uint8_t Symbol = 0x40;
}  // namespace style_class
