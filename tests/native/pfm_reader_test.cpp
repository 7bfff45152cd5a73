/*
 * Runs the Type 1 metrics parser on whole fixtures and on copies with single bytes changed, and
 * checks the font record it fills. Parse presets some fields before the call, so the tests can
 * tell what the parser overwrites, what it keeps and what it reads as input. The tests go from the
 * plain fields through vendor, style class and average width to files that must be refused.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "db/database_image.h"
#include "fontfile/pfm_reader.h"
#include "native_support.h"

namespace {

struct Parsed {
  bool ok;
  FontFileRecord record;
  MetricsParse parse;
};

// The outline path has to be in the record before the parse, because it decides whether an Adobe
// notice sends the caller to the outline file. The format code 17 must survive, while the odd
// coverage value must be cleared.
Parsed Parse(const std::vector<uint8_t>& bytes, const char* outlinePath = "") {
  static const VendorNames vendors = TestVendorNames();
  ReaderEnv env{&Cp1252Codec(), &vendors};
  Parsed p;
  std::memset(&p.record, 0, sizeof p.record);
  p.record.Record.FormatCode = 17;
  p.record.Record.Coverage[1] = 0xDEADBEEF;
  std::strcpy(p.record.OutlinePath, outlinePath);
  p.ok = ParseType1Metrics(bytes.data(), bytes.size(), env, &p.record, &p.parse);
  return p;
}

Parsed ParseFixture(const char* name, const char* outlinePath = "") {
  std::vector<uint8_t> bytes = Type1Fixture(name);
  // A missing fixture would otherwise look like a refused file and let the tests that expect a
  // refusal pass.
  EXPECT_FALSE(bytes.empty()) << name;
  return Parse(bytes, outlinePath);
}

void Put16(std::vector<uint8_t>* b, size_t at, uint16_t v) {
  (*b)[at] = uint8_t(v);
  (*b)[at + 1] = uint8_t(v >> 8);
}

// Packs a pair as the kerning checksum adds it: first character in the low byte, second above it,
// the kern in the upper 16 bits. "A", "V", -80 gives 0xFFB05641, and the sum of the pairs wraps at
// 32 bits.
uint32_t KernPair(uint8_t first, uint8_t second, int16_t kern) {
  return first | (uint32_t(second) << 8) | (uint32_t(uint16_t(kern)) << 16);
}

constexpr size_t kEtmAt = 147;  // where the generator puts the extended text metrics

}  // namespace

TEST(PfmReader, ReadsTheFieldsOfARegularFile) {
  Parsed p = ParseFixture("monotype.pfm");
  ASSERT_TRUE(p.ok);
  const FontRecord& r = p.record.Record;
  EXPECT_STREQ(r.FamilyName, "Gxtype Serif");
  EXPECT_STREQ(p.record.FullName, "GxtypeSerif-Roman");
  // The unary plus makes a copy of the value. The test macros take their arguments by reference,
  // which a field of a packed record cannot give.
  EXPECT_EQ(+(r.FamilyKey), ComputeFamilyKey("Gxtype Serif", Cp1252Codec()));
  EXPECT_EQ(+(r.FullNameKey), ComputeFamilyKey("GxtypeSerif-Roman", Cp1252Codec()));
  EXPECT_NE(+(r.FamilyKey), 0u);
  EXPECT_EQ(+(r.Weight), 400);
  EXPECT_EQ(r.Italic, 0);
  EXPECT_EQ(r.StyleClass, 0x08);
  EXPECT_EQ(r.VendorIndex, 3);
  EXPECT_EQ(+(r.WidthChecksum), 224u * 500u);  // characters 32..255, each 500 wide
  EXPECT_EQ(+(r.KernChecksum), KernPair('A', 'V', -80) + KernPair('T', 'o', -40) + KernPair('L', 'T', 25));
  // The width is scaled to 4096 units per em: 500 * 4096 / 1000 = 2048.
  EXPECT_EQ(+(r.AverageWidth), 2048);  // weighted average 500, units 0 taken as 1000
  EXPECT_EQ(+(r.Coverage[0] | r.Coverage[1] | r.Coverage[2]), 0u);
  EXPECT_EQ(r.FormatCode, 17);  // the locator's code stays
  EXPECT_FALSE(p.parse.vendorFromOutline);
}

TEST(PfmReader, WeightAndItalicComeFromTheHeader) {
  Parsed p = ParseFixture("adobe.pfm");
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(+(p.record.Record.Weight), 700);
  EXPECT_EQ(p.record.Record.Italic, 1);
}

// The vendor is handed over to the outline file only when the notice gives Adobe and a path is
// present. The index is then left at the 0 that Parse set, and the flag tells the caller to look
// further.
TEST(PfmReader, VendorFromTheNotice) {
  struct Case {
    const char* file;
    const char* outline;
    uint8_t vendor;
    bool fromOutline;
  } cases[] = {
      {"monotype.pfm", "C:\\PS\\X.PFB", 3, false},  // not Adobe: the outline file is never asked
      {"novendor.pfm", "", 0, false},               // no match is stored as 0
      {"bigelow.pfm", "", 8, false},
      {"bigelow_lower.pfm", "", 0, false},          // names compare with letter case
      {"adobe.pfm", "C:\\PS\\X.PFB", 0, true},      // the caller asks the outline file
      {"adobe.pfm", "", 0, false},                  // no outline: stays as it was
  };
  for (const Case& c : cases) {
    Parsed p = ParseFixture(c.file, c.outline);
    ASSERT_TRUE(p.ok) << c.file;
    EXPECT_EQ(p.record.Record.VendorIndex, c.vendor) << c.file;
    EXPECT_EQ(p.parse.vendorFromOutline, c.fromOutline) << c.file;
  }
}

TEST(PfmReader, NoticeEndsAtByte65) {
  std::vector<uint8_t> bytes = Type1Fixture("novendor.pfm");
  ASSERT_FALSE(bytes.empty());
  // The notice starts at byte 6. Blanking 60 bytes removes the fixture's own text, so only the
  // name written next can match.
  std::memset(&bytes[6], ' ', 60);
  std::memcpy(&bytes[6 + 51], "Monotype", 8);  // last letter at byte 64: inside
  EXPECT_EQ(Parse(bytes).record.Record.VendorIndex, 3);
  // Blanked again, since moving the name by one byte would leave its old first letter behind.
  std::memset(&bytes[6], ' ', 60);
  std::memcpy(&bytes[6 + 52], "Monotype", 8);  // last letter at byte 65: cut off
  EXPECT_EQ(Parse(bytes).record.Record.VendorIndex, 0);
}

// With character set 0 the high four bits of the pitch and family byte choose the class, and
// values other than 1 to 5 give 0x02. The other character sets tried give 0x40 whatever the
// family, so set 2 with 0x22 is 0x40 and not 0x20.
TEST(PfmReader, StyleClassFromCharSetAndFamily) {
  std::vector<uint8_t> base = Type1Fixture("novendor.pfm");
  ASSERT_FALSE(base.empty());
  struct Case {
    uint8_t charSet, pitchAndFamily, styleClass;
  } cases[] = {
      {0, 0x12, 0x08}, {0, 0x22, 0x20}, {0, 0x32, 0x04}, {0, 0x42, 0x10}, {0, 0x52, 0x01},
      {0, 0x02, 0x02}, {0, 0x62, 0x02}, {0, 0xF2, 0x02}, {2, 0x22, 0x40}, {1, 0x12, 0x40},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = base;
    bytes[85] = c.charSet;
    bytes[90] = c.pitchAndFamily;
    Parsed p = Parse(bytes);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.record.Record.StyleClass, c.styleClass) << int(c.charSet) << "/" << int(c.pitchAndFamily);
  }
  EXPECT_EQ(ParseFixture("symbol.pfm").record.Record.StyleClass, 0x40);
  EXPECT_EQ(ParseFixture("sans.pfm").record.Record.StyleClass, 0x20);
}

// The average comes from the width table only if the table covers the characters it needs and the
// family is not script; otherwise dfAvgWidth is scaled. The checksum does not depend on that
// choice: the short table still sums its 91 widths. Division drops the fraction, so 300 * 4096 /
// 1000 is 1228.
TEST(PfmReader, AverageWidthRules) {
  struct Case {
    const char* file;
    uint16_t averageWidth;
    uint32_t widthChecksum;
  } cases[] = {
      {"script.pfm", 300 * 4096 / 1000, 224 * 500},   // script family: dfAvgWidth despite a full table
      {"weighted.pfm", 266 * 4096 / 2048, 2000},       // space and "e" only, 2048 units per em
      {"short_table.pfm", 321 * 4096 / 1000, 91 * 500},  // table ends at "z": dfAvgWidth
      {"no_widths.pfm", 450 * 4096 / 1000, 0},          // dfLastChar < dfFirstChar: no table read
      {"size199.pfm", 250 * 4096 / 1000, 777},
  };
  for (const Case& c : cases) {
    Parsed p = ParseFixture(c.file);
    ASSERT_TRUE(p.ok) << c.file;
    EXPECT_EQ(+(p.record.Record.AverageWidth), c.averageWidth) << c.file;
    EXPECT_EQ(+(p.record.Record.WidthChecksum), c.widthChecksum) << c.file;
  }
}

// Units of -1 become 4294967295 as an unsigned divisor, so the result is 0. A width of 65535
// scales to 268431, of which the low 16 bits are 6287.
TEST(PfmReader, MasterUnitsAndSixteenBitResult) {
  std::vector<uint8_t> bytes = Type1Fixture("script.pfm");  // dfAvgWidth 300 is used
  ASSERT_FALSE(bytes.empty());
  struct Case {
    int16_t units;
    uint16_t avgWidth;
    uint16_t expected;
  } cases[] = {
      {0, 500, 2048},                                  // 0 is read as 1000
      {1000, 500, 2048},
      {-1, 500, 0},                                    // negative units sign-extend: huge divisor
      {1000, 65535, uint16_t(65535u * 4096u / 1000u)}, // kept to the low 16 bits
  };
  for (const Case& c : cases) {
    // The units lie 12 bytes into the extended text metrics, and byte 91 holds dfAvgWidth. Each
    // case writes both, so nothing carries over from the one before.
    Put16(&bytes, kEtmAt + 12, uint16_t(c.units));
    Put16(&bytes, 91, c.avgWidth);
    Parsed p = Parse(bytes);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(+(p.record.Record.AverageWidth), c.expected) << c.units << " " << c.avgWidth;
  }
}

TEST(PfmReader, DeviceNameAndTexts) {
  EXPECT_TRUE(ParseFixture("caps_device.pfm").ok);
  EXPECT_FALSE(ParseFixture("pcl_device.pfm").ok);
  EXPECT_FALSE(ParseFixture("empty_face.pfm").ok);

  // Names that are too long are cut to the field and the file is still accepted, unlike the
  // Windows names of a name table.
  Parsed longNames = ParseFixture("long_names.pfm");
  ASSERT_TRUE(longNames.ok);
  EXPECT_EQ(std::string(longNames.record.Record.FamilyName), std::string(31, 'F'));
  EXPECT_EQ(std::string(longNames.record.FullName), std::string(63, 'P'));

  Parsed open = ParseFixture("unterminated.pfm");  // the PostScript name ends at the end of the file
  ASSERT_TRUE(open.ok);
  EXPECT_STREQ(open.record.FullName, "Open-Ended");

  // A missing PostScript name is no reason to refuse the file: the full name stays empty and its
  // key is 0. An empty face name is refused.
  Parsed noName = ParseFixture("driver_at_end.pfm");
  ASSERT_TRUE(noName.ok);
  EXPECT_STREQ(noName.record.FullName, "");
  EXPECT_EQ(+(noName.record.Record.FullNameKey), 0u);
}

// The two fixtures stand on either side of the smallest accepted size. The smaller accepted one
// must still give both of its names, and an empty buffer is refused as well.
TEST(PfmReader, SizeLimit) {
  Parsed tiny = ParseFixture("size199.pfm");
  ASSERT_TRUE(tiny.ok);
  EXPECT_STREQ(tiny.record.Record.FamilyName, "Tiny");
  EXPECT_STREQ(tiny.record.FullName, "Tiny-Regular");
  EXPECT_FALSE(ParseFixture("size198.pfm").ok);
  EXPECT_FALSE(Parse({}).ok);
}

TEST(PfmReader, RefusesOffsetsAndTablesOutsideTheFile) {
  // An offset or a count that leads outside the file makes the whole parse fail, even when the
  // other fields could be read.
  for (const char* file : {"device_past_end.pfm", "face_at_end.pfm", "driver_past_end.pfm", "widths_past_end.pfm",
                           "kern_past_end.pfm", "kern_count_huge.pfm", "etm_past_end.pfm"})
    EXPECT_FALSE(ParseFixture(file).ok) << file;
}
