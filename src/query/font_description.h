// The public description record (1009 bytes) that info, lookup and enumeration fill.
#pragma once
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// Packed to one byte, so fields such as MetricsChecksum at offset 37 are unaligned. Moving or
// resizing a field breaks the asserts below.
struct FontDescription {
  // A name that fills all 32 bytes has no NUL; the other text fields filled by CopyField follow
  // the same rule.
  char FamilyName[32];
  uint8_t FormatCode;
  uint8_t Italic;
  uint16_t Weight;
  uint8_t StyleClass;
  uint32_t MetricsChecksum;
  uint16_t AverageWidth;
  uint8_t Panose[10];
  uint32_t Coverage[3];
  uint8_t EmbeddingFlags;
  // 1 or 0, from a live check or from the record's SystemListed, as the filler's caller chose.
  uint8_t Installed;
  // Also an input: StepCursor starts from this position, so a caller stepping through the
  // catalogue must leave it unchanged between calls.
  uint16_t RecordIndex;
  // Extended part, written only at level 2.
  char FullName[64];
  char StyleName[32];
  // The outline file for Type 1 and OpenTypePS. The TrueType formats put their single file here
  // and empty the next two fields.
  char FontFile[260];
  char MetricsFile[260];
  char ExtraFile[260];
  char VendorName[64];
};
#pragma pack(pop)

// 69 basic bytes + 64 + 32 + 3 * 260 + 64 = 1009.
static_assert(sizeof(FontDescription) == 1009, "FontDescription is 1009 bytes");
static_assert(offsetof(FontDescription, FormatCode) == 32, "");
static_assert(offsetof(FontDescription, Italic) == 33, "");
static_assert(offsetof(FontDescription, Weight) == 34, "");
static_assert(offsetof(FontDescription, StyleClass) == 36, "");
static_assert(offsetof(FontDescription, MetricsChecksum) == 37, "");
static_assert(offsetof(FontDescription, AverageWidth) == 41, "");
static_assert(offsetof(FontDescription, Panose) == 43, "");
static_assert(offsetof(FontDescription, Coverage) == 53, "");
static_assert(offsetof(FontDescription, EmbeddingFlags) == 65, "");
static_assert(offsetof(FontDescription, Installed) == 66, "");
static_assert(offsetof(FontDescription, RecordIndex) == 67, "");
static_assert(offsetof(FontDescription, FullName) == 69, "");
static_assert(offsetof(FontDescription, StyleName) == 133, "");
static_assert(offsetof(FontDescription, FontFile) == 165, "");
static_assert(offsetof(FontDescription, MetricsFile) == 425, "");
static_assert(offsetof(FontDescription, ExtraFile) == 685, "");
static_assert(offsetof(FontDescription, VendorName) == 945, "");

// Equals the offset of FullName, the first extended field.
constexpr size_t kDescriptionBasicSize = 69;  // bytes 0..68, written at every level
