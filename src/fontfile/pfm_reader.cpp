/*
 * Turns the bytes of a Type 1 metrics file into a font record: names, style, vendor, average
 * width, and checksums over the widths and kerning pairs. ParseType1Metrics reads the fixed header
 * first, then follows the offsets found there to the texts, the width table, the extended metrics
 * and the kerning table. Fields are stored as they are computed, so a false answer can leave the
 * record partly filled. The vendor may stay undecided, in which case MetricsParse tells the caller
 * that the outline file has to supply it.
 */
#include "fontfile/pfm_reader.h"

#include <cstring>

#include "base/byte_reader.h"
#include "base/text.h"
#include "base/family_key.h"
#include "fontfile/sfnt_reader.h"

namespace {

// Offsets of the PFM header fields the reader uses.
constexpr size_t kNoticeAt = 6;
constexpr size_t kNoticeChars = 59;  // bytes 6..64; byte 65 ends the text
constexpr size_t kItalicAt = 80;
constexpr size_t kWeightAt = 83;
constexpr size_t kCharSetAt = 85;
constexpr size_t kPitchAndFamilyAt = 90;
constexpr size_t kAvgWidthAt = 91;
constexpr size_t kFirstCharAt = 95;
constexpr size_t kLastCharAt = 96;
constexpr size_t kDeviceAt = 101;
constexpr size_t kFaceAt = 105;
constexpr size_t kExtMetricsAt = 119;
constexpr size_t kExtentTableAt = 123;
constexpr size_t kPairKernTableAt = 131;
constexpr size_t kDriverInfoAt = 139;

constexpr size_t kExtMetricsSize = 52;
constexpr size_t kMasterUnitsInEtm = 12;
constexpr size_t kKernPairsInEtm = 48;

// Weights of the average-width rule: space, then a..z. They sum to 1000.
constexpr uint32_t kSpaceWeight = 166;
constexpr uint32_t kLetterWeights[26] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6,  35, 20,
                                         56, 56, 17, 4,  49, 56,  71, 31, 10, 18, 3, 18, 2};

// The header with its extension: every field the reader uses lies in it.
constexpr size_t kHeaderSize = 147;
static_assert(kHeaderSize <= kMinMetricsFileSize, "the size check covers the header");
using HeaderFrame = ByteFrame<kHeaderSize>;

// Header values copied out of their unaligned places. The 32-bit ones are offsets from the start
// of the file, not yet checked against its size.
struct Header {
  uint8_t italic, charSet, pitchAndFamily, firstChar, lastChar;
  uint16_t weight, avgWidth;
  uint32_t device, face, extMetrics, extentTable, pairKernTable, driverInfo;
};

Header ReadHeader(const HeaderFrame& f) {
  Header h{};
  h.italic = f.U8<kItalicAt>();
  h.weight = f.U16LE<kWeightAt>();
  h.charSet = f.U8<kCharSetAt>();
  h.pitchAndFamily = f.U8<kPitchAndFamilyAt>();
  h.avgWidth = f.U16LE<kAvgWidthAt>();
  h.firstChar = f.U8<kFirstCharAt>();
  h.lastChar = f.U8<kLastCharAt>();
  h.device = f.U32LE<kDeviceAt>();
  h.face = f.U32LE<kFaceAt>();
  h.extMetrics = f.U32LE<kExtMetricsAt>();
  h.extentTable = f.U32LE<kExtentTableAt>();
  h.pairKernTable = f.U32LE<kPairKernTableAt>();
  h.driverInfo = f.U32LE<kDriverInfoAt>();
  return h;
}

// A text of the file at offset (no greater than size): it ends at its NUL or at the end of the file.
struct FileText {
  const char* text;
  size_t length;
};
// An offset equal to size gives an empty text. The result points into data, so it lives only as
// long as data does, and it may lack a NUL.
FileText TextAt(const uint8_t* data, size_t size, uint32_t offset) {
  ByteReader r(data, size);
  if (!r.Seek(offset)) return {"", 0};
  const char* start = reinterpret_cast<const char*>(data + r.offset);
  return {start, FieldLength(start, r.Remaining())};
}

// Copies at most maxChars characters of a file text into a field of maxChars + 1 bytes.
void CopyFileText(char* field, const FileText& from, size_t maxChars) {
  size_t n = from.length < maxChars ? from.length : maxChars;
  std::memcpy(field, from.text, n);
  field[n] = 0;
}

// The length is compared first, so a longer name that merely begins with "PostScript" does not
// match. The copy supplies the NUL that the comparison needs and the file may not have.
bool IsPostScriptDevice(const FileText& device) {
  static const char kDevice[] = "PostScript";
  if (device.length != sizeof kDevice - 1) return false;
  char name[sizeof kDevice];
  CopyFileText(name, device, sizeof kDevice - 1);
  return CompareTextAsciiNoCase(name, kDevice) == 0;
}

// A notice without "Adobe" decides the vendor here, with 0 stored when none is recognised. A
// notice with "Adobe" leaves VendorIndex as it is, and asks for the outline's notice when the
// record has an outline path.
void ReadVendor(const HeaderFrame& header, const ReaderEnv& env, FontFileRecord* record, MetricsParse* parse) {
  char notice[kNoticeChars + 1] = {};
  header.Bytes<kNoticeAt, kNoticeChars>(notice);
  if (!std::strstr(notice, "Adobe")) {
    uint8_t vendor = DetectVendorInText(notice, *env.vendors);
    record->Record.VendorIndex = vendor == kNoVendor ? 0 : vendor;
  } else if (record->OutlinePath[0]) {
    parse->vendorFromOutline = true;
  }
}

// Sums the width table and keeps each character's width for the average-width rule.
bool SumWidths(const uint8_t* data, size_t size, const Header& h, uint16_t widths[256], uint32_t* sum) {
  *sum = 0;
  // An empty character range is no error: the sum is 0 and the table is not touched.
  if (h.lastChar < h.firstChar) return true;
  ByteReader r(data, size);
  if (!r.Seek(h.extentTable)) return false;
  // c is wider than a byte on purpose: with lastChar 255 an 8-bit counter would wrap to 0 and the
  // loop would never end.
  for (unsigned c = h.firstChar; c <= h.lastChar; ++c) {
    // The table starts at firstChar, but widths is indexed by character code: with firstChar 32,
    // the first entry goes to widths[32].
    if (!r.U16LE(&widths[c])) return false;
    *sum += widths[c];
  }
  return true;
}

// Adds each 4-byte pair entry as one little-endian number, wrapping at 2^32. The number of pairs
// comes from the extended metrics, not from the table.
bool SumKernPairs(const uint8_t* data, size_t size, uint32_t table, uint16_t pairs, uint32_t* sum) {
  *sum = 0;
  // Returns before the seek, so a font without pairs may carry any table offset.
  if (pairs == 0) return true;
  ByteReader r(data, size);
  if (!r.Seek(table) || !r.Skip(2)) return false;  // the table's own 16-bit count
  for (unsigned i = 0; i < pairs; ++i) {
    uint32_t pair;
    if (!r.U32LE(&pair)) return false;
    *sum += pair;
  }
  return true;
}

// Uses the header's own average unless the font meets the conditions for the weighted rule. As the
// weights sum to 1000, a font whose widths are all 500 gives 500000 / 1000 = 500.
uint32_t AverageWidthOf(const Header& h, const uint16_t widths[256]) {
  bool weighted = (h.pitchAndFamily & 0x30) != 0 && h.lastChar > 123 && h.firstChar <= 32;
  if (!weighted) return h.avgWidth;
  // The rule's conditions put space and a..z inside the table.
  uint32_t total = uint32_t(widths[unsigned(' ')]) * kSpaceWeight;
  for (unsigned i = 0; i < 26; ++i) total += uint32_t(widths['a' + i]) * kLetterWeights[i];
  return total / 1000;
}

}  // namespace

bool ParseType1Metrics(const uint8_t* data, size_t size, const ReaderEnv& env, FontFileRecord* record,
                       MetricsParse* parse) {
  *parse = MetricsParse{};
  if (size < kMinMetricsFileSize) return false;
  ByteReader file(data, size);
  HeaderFrame headerFrame;
  if (!file.Frame(&headerFrame)) return false;
  const Header h = ReadHeader(headerFrame);
  // Only the text offsets are checked here; the other three are tested by the Seek calls that use
  // them. An offset equal to size passes and reads as an empty text.
  if (h.device > size || h.face > size || h.driverInfo > size) return false;
  if (!IsPostScriptDevice(TextAt(data, size, h.device))) return false;

  FontRecord& r = record->Record;
  FileText face = TextAt(data, size, h.face);
  if (face.length == 0) return false;
  CopyFileText(r.FamilyName, face, sizeof r.FamilyName - 1);
  // Computed from the stored name, so a face name cut to fit the field gets the key of its cut
  // form.
  r.FamilyKey = ComputeFamilyKey(r.FamilyName, *env.codec);
  CopyFileText(record->FullName, TextAt(data, size, h.driverInfo), sizeof record->FullName - 1);
  r.FullNameKey = ComputeFamilyKey(record->FullName, *env.codec);

  r.Weight = h.weight;
  r.Italic = h.italic ? 1 : 0;
  // Any nonzero character set makes the font Symbol, whatever its pitch and family say.
  r.StyleClass = h.charSet ? style_class::Symbol : StyleClassFromPitchAndFamily(h.pitchAndFamily);
  ReadVendor(headerFrame, env, record, parse);

  // The record is packed: sums go through locals, never through pointers to its fields.
  uint16_t widths[256] = {};
  uint32_t widthSum = 0, kernSum = 0;
  if (!SumWidths(data, size, h, widths, &widthSum)) return false;
  r.WidthChecksum = widthSum;

  ByteFrame<kExtMetricsSize> etm;
  if (!file.Seek(h.extMetrics) || !file.Frame(&etm)) return false;
  const int16_t masterUnits = etm.S16LE<kMasterUnitsInEtm>();
  const uint16_t kernPairs = etm.U16LE<kKernPairsInEtm>();
  if (!SumKernPairs(data, size, h.pairKernTable, kernPairs, &kernSum)) return false;
  r.KernChecksum = kernSum;

  uint32_t units = masterUnits == 0 ? 1000u : static_cast<uint32_t>(int32_t(masterUnits));
  // Scales the average to 4096 units per em, with 1000 standing in for an em of 0. An average of
  // 500 at 1000 units gives 500 * 4096 / 1000 = 2048. Multiplying before dividing keeps the
  // precision.
  r.AverageWidth = static_cast<uint16_t>(AverageWidthOf(h, widths) * 4096u / units);
  // No coverage is worked out here, so the fields are cleared and cannot keep values from earlier
  // use of the record.
  r.Coverage[0] = r.Coverage[1] = r.Coverage[2] = 0;
  return true;
}
