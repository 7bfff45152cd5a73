// Reading the catalogue through the real DLL: gxEnumFonts, gxEnumFontFamilies, gxGetFont,
// gxGetFontInfo(Indirect). The databases are built byte by byte; the test prefix lists no
// fonts, so the refresh these exports run leaves the records as the file holds them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/requests.h"
#include "common/wine_paths.h"
#include "da3zor.h"
#include "dll/fdb_bytes.h"
#include "dll/library.h"
#include "dll/machine.h"

namespace {

// Bits of a stored record's flags. In gxEnumFonts a set installed field outweighs either bit;
// gxGetFontInfo passes over a hidden record even when it is installed.
constexpr uint8_t kDiscarded = 0x02, kHidden = 0x04;
constexpr uint32_t kGoOn = 7;  // what the collecting callback answers while it goes on

// One enumeration's result. Its address travels through the callback's value argument, so the
// object has to outlive the export call.
struct Collected {
  std::vector<FontDescription> faces;
  size_t stopAt = 0;  // answer 0 on this call (1-based); 0: never
};

// The 32-bit value is turned back into a pointer, which needs a 32-bit process. The description is
// copied, so the tests can look at it after the enumeration is over.
int32_t GX_API Collect(const FontDescription* d, uint32_t value) {
  auto* c = reinterpret_cast<Collected*>(value);
  c->faces.push_back(*d);
  // The face is stored before the comparison, so the size equals the 1-based number of this call:
  // with stopAt 1 the first face is kept and then 0 is answered. With stopAt 0 the comparison
  // cannot hold, as the size is at least 1.
  return c->faces.size() == c->stopAt ? 0 : int32_t(kGoOn);
}

// "Family/format" of each collected face, in order.
std::vector<std::string> Names(const Collected& c) {
  std::vector<std::string> out;
  for (const FontDescription& d : c.faces) out.push_back(std::string(d.FamilyName) + "/" + std::to_string(d.FormatCode));
  return out;
}

// Record indices tell apart faces that share family and format, which Names cannot.
std::vector<int> Indices(const Collected& c) {
  std::vector<int> out;
  for (const FontDescription& d : c.faces) out.push_back(d.RecordIndex);
  return out;
}

// The main application's database in a folder the registry names: the library serves it
// in the shared mode, where the refresh keeps the stored Installed fields.
std::string InstallSharedDatabase(const std::vector<StoredFace>& faces) {
  std::string folder = MakeTempFolder("shared");
  std::string bytes = BuildDatabase(faces);
  // EXPECT is used because the ASSERT macros return without a value, which a function returning a
  // string does not allow.
  EXPECT_TRUE(WriteBytes(folder + "\\Glyphex.fdb", bytes.data(), bytes.size()));
  SetDataPath(folder + "\\");
  return folder + "\\Glyphex.fdb";
}

// The strings are derived from the arguments so that tests can foretell them: Face("Zorbat", 32)
// gets the full name "Zorbat Full", the style "Style" and the file C:\fonts\Zorbat400.ttf, while
// Face("Serra", 66) gets "Serra-PS" and C:\fonts\Serra66.pfm. The weight enters the path only for
// formats 32 and 65; other records of one family and format share a path.
StoredFace Face(const std::string& family, uint8_t format, uint16_t weight = 400, uint8_t italic = 0,
              uint8_t flags = 0, uint8_t installed = 0) {
  StoredFace f{family, format, weight, italic, "", "C:\\fonts\\" + family + std::to_string(format) + ".pfm", flags};
  if (format == 32 || format == 65) {
    f.names = family + " Full\tStyle";
    f.path = "C:\\fonts\\" + family + std::to_string(weight) + ".ttf";
  } else {
    f.names = family + "-PS";
  }
  f.installed = installed;
  return f;
}

// lib stands first because members are initialised in the order they are declared and every
// pointer is looked up in it. The pointers are usable only while the object lives.
struct Exports {
  Library lib;
  gxEnumFontsFn enumFonts = lib.Get<gxEnumFontsFn>("gxEnumFonts");
  gxEnumFontFamiliesFn enumFamilies = lib.Get<gxEnumFontFamiliesFn>("gxEnumFontFamilies");
  gxGetFontFn getFont = lib.Get<gxGetFontFn>("gxGetFont");
  gxGetFontInfoFn getInfo = lib.Get<gxGetFontInfoFn>("gxGetFontInfo");
  gxGetFontInfoIndirectFn getInfoIndirect = lib.Get<gxGetFontInfoIndirectFn>("gxGetFontInfoIndirect");
  gxGetMetricsDataFn getMetrics = lib.Get<gxGetMetricsDataFn>("gxGetMetricsData");
};

FontRequest Request(const char* family, uint8_t format, uint16_t weight, uint8_t italic, uint32_t checksum = 0) {
  return MakeRequest(family, format, weight, italic, checksum, 12345);
}

}  // namespace

TEST(GxEnumFonts, ReportsVisibleFacesOfTheMaskInArrayOrder) {
  InstallSharedDatabase({
      Face("Zorbat", 32),                          // 0
      Face("Zorbat", 17, 400, 1),                  // 1 Type 1: reported without the manager too
      Face("Zorbat", 66, 700),                     // 2
      Face("Quillon", 65),                         // 3
      Face("Shelved", 32, 400, 0, kHidden),        // 4 hidden, not installed: never
      Face("Shown", 32, 400, 0, kHidden, 1),       // 5 hidden but installed: reported
      Face("Dropped", 32, 400, 0, kDiscarded),     // 6 discarded: never
      Face("", 32),                                // 7 deleted (key 0): never
      Face("Kept", 32, 400, 0, kDiscarded, 1),     // 8 discarded but installed: reported
  });
  Exports x;
  // A face is reported when its format code and the mask have a bit in common. Mask 0x11 meets 17
  // (0x11) and 65 (0x41, through bit 0x01) but not 66 (0x42) or 32 (0x20); mask 0x40 meets both 65
  // and 66.
  struct Case {
    uint32_t mask;
    std::vector<int> indices;
  } cases[] = {
      {0x20, {0, 5, 8}},     {0x10, {1}}, {0xFF, {0, 1, 2, 3, 5, 8}}, {0x40, {2, 3}},
      {0x120, {0, 5, 8}},    // only the low 8 bits count
      {0x11, {1, 3}},        // 17 shares a bit with 65
      {0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    Collected seen;
    int32_t answer = x.enumFonts(1, c.mask, Collect, reinterpret_cast<uintptr_t>(&seen));
    EXPECT_EQ(Indices(seen), c.indices);
    EXPECT_EQ(answer, c.indices.empty() ? 0 : int32_t(kGoOn)) << "the callback's last answer, 0 when never called";
  }
  // A callback that answers 0 ends the walk there.
  Collected first;
  // The 0 answered here is also what no call at all would give, so the collected index is what
  // shows that the callback ran once.
  first.stopAt = 1;
  EXPECT_EQ(x.enumFonts(1, 0xFF, Collect, reinterpret_cast<uintptr_t>(&first)), 0);
  EXPECT_EQ(Indices(first), std::vector<int>{0});
  // Level 2 fills the extended part from the record's strings; no live check.
  Collected full;
  ASSERT_EQ(x.enumFonts(2, 0x20, Collect, reinterpret_cast<uintptr_t>(&full)), int32_t(kGoOn));
  ASSERT_EQ(full.faces.size(), 3u);
  EXPECT_STREQ(full.faces[0].FullName, "Zorbat Full");
  EXPECT_STREQ(full.faces[0].StyleName, "Style");
  EXPECT_STREQ(full.faces[0].FontFile, "C:\\fonts\\Zorbat400.ttf");
  EXPECT_EQ(full.faces[0].Installed, 0) << "the stored SystemListed: Windows lists nothing here";
}

// A run is ended by a visible record with another family or format. Record 4 is invisible and so
// does not split 3 from 5, while record 6 starts a second Arial/32 run because the visible records
// before it differ. A family that comes back later is not merged.
TEST(GxEnumFontFamilies, OneEntryPerRunOfAdjacentRecordsOfAFamilyAndFormat) {
  InstallSharedDatabase({
      Face("Arial", 32),                          // 0
      Face("Arial", 32, 700),                     // 1 same run
      Face("Arial", 65),                          // 2
      Face("Times", 32),                          // 3
      Face("Times", 32, 400, 0, kHidden),         // 4 invisible: does not end the run
      Face("Times", 32, 700),                     // 5 same run
      Face("Arial", 32, 400, 1),                  // 6 appended later: a new run
      Face("Gara", 17),                           // 7 Type 1
  });
  Exports x;
  struct Case {
    uint32_t mask;
    std::vector<std::string> families;
  } cases[] = {
      {0xFF, {"Arial/32", "Arial/65", "Times/32", "Arial/32"}},  // no Type 1 without the manager
      {0x20, {"Arial/32", "Times/32", "Arial/32"}},
      {0x40, {"Arial/65"}},
      {0x10, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    Collected seen;
    // A null name selects the run rule. Mask 0x10 then finds nothing although the database holds a
    // Type 1 face, unlike gxEnumFonts, which reports such faces without the manager too.
    int32_t answer = x.enumFamilies(nullptr, 1, c.mask, Collect, reinterpret_cast<uintptr_t>(&seen));
    EXPECT_EQ(Names(seen), c.families);
    EXPECT_EQ(answer, c.families.empty() ? 0 : int32_t(kGoOn));
  }
  // The lambda fills its own Collected and returns it, so the enumeration has finished before
  // Indices reads the faces.
  EXPECT_EQ(Indices([&] {
              Collected s;
              x.enumFamilies(nullptr, 1, 0xFF, Collect, reinterpret_cast<uintptr_t>(&s));
              return s;
            }()),
            (std::vector<int>{0, 2, 3, 6}))
      << "each run is reported by its first record";

  // With a name: every visible face of that family, letter case ignored, no run rule.
  Collected named;
  EXPECT_EQ(x.enumFamilies("ARIAL", 1, 0xFF, Collect, reinterpret_cast<uintptr_t>(&named)), int32_t(kGoOn));
  EXPECT_EQ(Indices(named), (std::vector<int>{0, 1, 2, 6}));
  Collected type1;
  EXPECT_EQ(x.enumFamilies("Gara", 1, 0xFF, Collect, reinterpret_cast<uintptr_t>(&type1)), 0);
  EXPECT_TRUE(type1.faces.empty()) << "Type 1 formats are cleared from the mask without the manager";
  Collected empty;
  EXPECT_EQ(x.enumFamilies("", 1, 0xFF, Collect, reinterpret_cast<uintptr_t>(&empty)), 0);
  EXPECT_TRUE(empty.faces.empty()) << "the empty name's key is the deleted records' mark";
  Collected stop;
  stop.stopAt = 1;
  EXPECT_EQ(x.enumFamilies(nullptr, 1, 0xFF, Collect, reinterpret_cast<uintptr_t>(&stop)), 0);
  EXPECT_EQ(stop.faces.size(), 1u);
}

TEST(EnumFontFamiliesWithType1Manager, ReportsType1FamiliesAndChecksLiveInstalledState) {
  InstallSharedDatabase({
      Face("Gara", 17),
      Face("Gara", 17, 700),
      Face("Gara", 32, 400, 0, 0, 1),  // stored installed, but Windows lists no such face
  });
  Exports x;
  // Mode 1 confirms that the shared database is being served before its records are relied on.
  ASSERT_EQ(x.lib.Get<gxGetCapabilitiesFn>("gxGetCapabilities")(nullptr), 1);
  Collected all;
  x.enumFamilies(nullptr, 1, 0xFF, Collect, reinterpret_cast<uintptr_t>(&all));
  EXPECT_EQ(Names(all), (std::vector<std::string>{"Gara/17", "Gara/32"}));
  // Asked for by name, both weights are reported, where the run rule above gave the family once.
  // Mask 0x10 keeps the format 32 face out.
  Collected named;
  x.enumFamilies("gara", 1, 0x10, Collect, reinterpret_cast<uintptr_t>(&named));
  EXPECT_EQ(Indices(named), (std::vector<int>{0, 1}));
  Collected live;
  x.enumFamilies("Gara", 1, 0x20, Collect, reinterpret_cast<uintptr_t>(&live));
  ASSERT_EQ(live.faces.size(), 1u);
  EXPECT_EQ(live.faces[0].Installed, 0) << "a named family is checked against the faces Windows lists";
}

TEST(GetFont, StepsThroughVisibleRecordsAndFamilies) {
  InstallSharedDatabase({
      Face("Alpha", 32),                   // 0
      Face("Alpha", 32, 700),              // 1
      Face("Alpha", 66),                   // 2 same family, other format: another run
      Face("Beta", 32, 400, 0, kHidden),   // 3 invisible
      Face("Beta", 32, 700),               // 4
      Face("Gamma", 32),                   // 5
      Face("Gamma", 32, 700),              // 6
  });
  Exports x;
  constexpr int kNone = -1;
  // Directions 3 and 4 move by run. From 0 the next run starts at 2, where the format changes;
  // from 2 it starts at 4, as 3 is invisible. Backwards the answer is the last visible record
  // before the current run, not the first of the run before: from 6 that is 4, from 2 it is 1. An
  // index beyond the last record has no next one, while direction 0 ignores the index.
  struct Case {
    int32_t direction;
    uint16_t from;
    int found;
  } cases[] = {
      {0, 4, 0},     {0, 999, 0},                                    // first
      {1, 0, 1},     {1, 2, 4},     {1, 6, kNone}, {1, 900, kNone},  // next
      {2, 4, 2},     {2, 1, 0},     {2, 0, kNone},                   // previous
      {3, 0, 2},     {3, 2, 4},     {3, 4, 5},     {3, 6, kNone},    // next family
      {4, 6, 4},     {4, 2, 1},     {4, 1, kNone}, {4, 0, kNone},    // previous family
      {5, 2, kNone}, {-1, 2, kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "direction " << c.direction << " from " << c.from);
    FontDescription d;
    std::memset(&d, 0x5A, sizeof d);
    d.RecordIndex = c.from;
    // The copy is taken after RecordIndex is set, so a failed step must leave even the caller's
    // index alone.
    FontDescription before = d;
    int32_t answer = x.getFont(c.direction, 1, &d);
    if (c.found == kNone) {
      EXPECT_EQ(answer, 0);
      EXPECT_EQ(std::memcmp(&d, &before, sizeof d), 0) << "the description is left as it was";
    } else {
      EXPECT_EQ(answer, 1);
      EXPECT_EQ(d.RecordIndex, c.found);
      EXPECT_EQ(reinterpret_cast<const unsigned char*>(&d)[69], 0x5A) << "level 1 leaves the extended part";
    }
  }
  // Walking forwards from the first record visits every visible record once.
  FontDescription d;
  std::memset(&d, 0, sizeof d);
  std::vector<int> walk;
  // RecordIndex, filled by each step, is the position the next one starts from. The failing last
  // step leaves d as it was, so the checks after the loop still see record 6, the bold Gamma.
  for (int32_t r = x.getFont(0, 2, &d); r == 1; r = x.getFont(1, 2, &d)) walk.push_back(d.RecordIndex);
  EXPECT_EQ(walk, (std::vector<int>{0, 1, 2, 4, 5, 6}));
  EXPECT_STREQ(d.FamilyName, "Gamma");
  EXPECT_STREQ(d.FontFile, "C:\\fonts\\Gamma700.ttf");
}

TEST(GetFont, FirstStepChecksTheDatabaseEveryTime) {
  std::string path = InstallSharedDatabase({Face("Alpha", 32)});
  Exports x;
  FontDescription d;
  std::memset(&d, 0, sizeof d);
  ASSERT_EQ(x.getFont(0, 1, &d), 1);
  // A first step has already succeeded, so the -5 below shows that the file is looked at again on
  // each of these calls.
  ASSERT_TRUE(DeleteFileA(path.c_str()));
  EXPECT_EQ(x.getFont(0, 1, &d), -5);
  EXPECT_EQ(x.getInfo("Alpha", 32, 400, 0, 0, nullptr), -5) << "the info lookup checks the database too";
}

TEST(GetFontInfo, MatchesFormatItalicWeightRangesAndChecksum) {
  // The two values are added modulo 2^32 to form the checksum a request is compared with: record 0
  // has 10 + 5 = 15, record 1 has 101, and record 5 wraps from 0xFFFFFFFF + 2 to 1.
  auto face = [](uint16_t weight, uint8_t italic, uint8_t format, uint32_t width, uint32_t kern, uint8_t flags = 0,
                 uint8_t installed = 0) {
    StoredFace f = Face("Serra", format, weight, italic, flags, installed);
    f.widthChecksum = width;
    f.kernChecksum = kern;
    return f;
  };
  InstallSharedDatabase({
      face(400, 0, 32, 10, 5),                 // 0
      face(700, 0, 32, 100, 1),                // 1
      face(400, 1, 32, 0, 0),                  // 2
      face(400, 0, 17, 0, 0),                  // 3
      face(800, 0, 32, 0, 0, kHidden, 1),      // 4 hidden: never found, installed or not
      face(300, 0, 66, 0xFFFFFFFF, 2),         // 5 checksum wraps to 1
  });
  Exports x;
  // Index -1 marks a lookup expected to fail. A checksum of 0 matches any record, and weights
  // other than 0xFFFE and 0xFFFF must match exactly, so 401 finds nothing. Checksum 1 with format
  // 255 passes over records 0 and 3, whose sums are 15 and 0, and reaches 5. An empty or null
  // family gives -6, an unknown one -2.
  struct Case {
    const char* family;
    uint32_t format, weight, italic, checksum;
    int32_t result;
    int index;
  } cases[] = {
      {"Serra", 32, 400, 0, 0, 0, 0},        {"sERRA", 32, 400, 0, 0, 0, 0},
      {"Serra", 32, 0xFFFE, 0, 0, 0, 1},     // above 550: the 700
      {"Serra", 32, 0xFFFF, 0, 0, 0, 0},     // 550 or less: the 400
      {"Serra", 32, 0x1FFFE, 0, 0, 0, 1},    // the low 16 bits of the weight
      {"Serra", 32, 400, 5, 0, 0, 2},        // any non-zero italic is italic
      {"Serra", 32, 400, 0, 15, 0, 0},       {"Serra", 32, 400, 0, 16, -2, -1},
      {"Serra", 32, 0xFFFE, 0, 101, 0, 1},   {"Serra", 255, 0xFFFF, 0, 1, 0, 5},
      {"Serra", 16, 400, 0, 0, 0, 3},        {"Serra", 255, 400, 0, 0, 0, 0},
      {"Serra", 32, 800, 0, 0, -2, -1},      {"Serra", 64, 400, 0, 0, -2, -1},
      {"Serra", 32, 401, 0, 0, -2, -1},      {"Nope", 255, 400, 0, 0, -2, -1},
      {"", 255, 400, 0, 0, -6, -1},          {nullptr, 255, 400, 0, 0, -6, -1},
      {"SerraSerraSerraSerraSerraSerraSe", 255, 400, 0, 0, -2, -1},  // 32 characters
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.family ? c.family : "(null)") << " format " << c.format << " weight "
                                    << c.weight << " italic " << c.italic << " checksum " << c.checksum);
    FontDescription d;
    std::memset(&d, 0x5A, sizeof d);
    EXPECT_EQ(x.getInfo(c.family, c.format, c.weight, c.italic, c.checksum, &d), c.result);
    if (c.index >= 0) {
      EXPECT_EQ(d.RecordIndex, c.index);
      EXPECT_STREQ(d.FamilyName, "Serra");
      EXPECT_NE(d.FullName[0], 0x5A) << "always described at level 2";
    }
    EXPECT_EQ(x.getInfo(c.family, c.format, c.weight, c.italic, c.checksum, nullptr), c.result)
        << "without a description the lookup answers the same";
  }
  FontDescription d;
  ASSERT_EQ(x.getInfo("Serra", 66, 300, 0, 0, &d), 0);
  EXPECT_EQ(d.MetricsChecksum, 1u);
  EXPECT_STREQ(d.FullName, "Serra-PS");
  EXPECT_STREQ(d.MetricsFile, "C:\\fonts\\Serra66.pfm");
  // The record stores only the metrics file; the font file's name is that path with its extension
  // changed to PFB.
  EXPECT_STREQ(d.FontFile, "C:\\fonts\\Serra66.PFB");
  EXPECT_EQ(d.Installed, 0) << "the live check: Windows lists no Serra";
}

// The call's own answer is -3 when some request fails, but the others are still looked up; each
// outcome is in that request's Result.
TEST(GetFontInfoIndirect, StoresAResultPerRequest) {
  InstallSharedDatabase({Face("Serra", 32), Face("Serra", 32, 400, 1)});
  Exports x;
  // Italic 2 counts as 1 and so matches the second record, index 1. The empty name fails with -6,
  // and weight 700 is in no record, which gives -2.
  FontRequest requests[3] = {Request("Serra", 32, 400, 2), Request("", 32, 400, 0), Request("Serra", 32, 700, 0)};
  FontDescription descriptions[3];
  std::memset(descriptions, 0x5A, sizeof descriptions);
  EXPECT_EQ(x.getInfoIndirect(requests, 3, descriptions), -3);
  EXPECT_EQ(requests[0].Result, 0);
  EXPECT_EQ(requests[0].Italic, 1) << "the italic byte is normalised in the request";
  EXPECT_EQ(descriptions[0].RecordIndex, 1);
  EXPECT_EQ(requests[1].Result, -6);
  EXPECT_EQ(requests[2].Result, -2);
  // Slots 1 and 2 lie next to each other, so one scan over two descriptions covers both failed
  // requests.
  const unsigned char* untouched = reinterpret_cast<const unsigned char*>(&descriptions[1]);
  for (size_t i = 0; i < 2 * sizeof(FontDescription); ++i)
    ASSERT_EQ(untouched[i], 0x5A) << "slots of failed requests are not written, byte " << i;

  FontRequest again[3] = {Request("Serra", 32, 400, 0), Request("", 32, 400, 0), Request("Serra", 32, 400, 1)};
  EXPECT_EQ(x.getInfoIndirect(again, 3, nullptr), -3) << "no description array: the lookups still run";
  EXPECT_EQ(again[0].Result, 0);
  EXPECT_EQ(again[1].Result, -6);
  EXPECT_EQ(again[2].Result, 0);
  // Both requests can be met: 0xFFFF accepts the italic record because its weight of 400 is not
  // above 550.
  FontRequest good[2] = {Request("Serra", 32, 400, 0), Request("serra", 255, 0xFFFF, 1)};
  EXPECT_EQ(x.getInfoIndirect(good, 2, nullptr), 0);
  EXPECT_EQ(good[1].Result, 0);
  EXPECT_EQ(x.getInfoIndirect(good, 0, nullptr), 0);
}

// With no shared database named, the library makes and serves its own empty one, which the check
// for mode 2 confirms.
TEST(CatalogueQueries, EmptyOwnDatabaseAnswersNothing) {
  Exports x;
  ASSERT_EQ(x.lib.Get<gxGetCapabilitiesFn>("gxGetCapabilities")(nullptr), 2);
  Collected seen;
  EXPECT_EQ(x.enumFonts(2, 0xFF, Collect, reinterpret_cast<uintptr_t>(&seen)), 0);
  EXPECT_EQ(x.enumFamilies(nullptr, 2, 0xFF, Collect, reinterpret_cast<uintptr_t>(&seen)), 0);
  EXPECT_EQ(x.enumFamilies("Arial", 2, 0xFF, Collect, reinterpret_cast<uintptr_t>(&seen)), 0);
  EXPECT_TRUE(seen.faces.empty());
  for (int32_t direction = 0; direction <= 4; ++direction) {
    FontDescription d;
    std::memset(&d, 0, sizeof d);
    EXPECT_EQ(x.getFont(direction, 1, &d), 0) << direction;
  }
  EXPECT_EQ(x.getInfo("Arial", 255, 400, 0, 0, nullptr), -2);
  // The start value of 99 shows that the checksum is set to 0 even though no face is found.
  uint32_t checksum = 99;
  EXPECT_EQ(x.getMetrics("Arial", 32, 400, 0, &checksum), 0);
  EXPECT_EQ(checksum, 0u);
}
