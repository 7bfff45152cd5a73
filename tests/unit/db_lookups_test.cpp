// Record access over the in-memory database: keys through the system code page,
// format masks, the lookups, the expansion of a record and its derived paths.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <functional>

#include "api/library_state.h"
#include "base/path.h"
#include "common/test_database.h"
#include "db/font_database.h"
#include "sys/files.h"
#include "unit/held_database.h"

namespace {
using Face = TestFace;

// Replaces the database by one of records for the faces, changed by edit before it is
// written (damaged records, keys of their own).
void HoldFaces(const std::vector<Face>& faces, const std::function<void(DatabaseImage&)>& edit = nullptr) {
  DatabaseImage image = MakeTestImage(faces, SystemCodec());
  // Runs after the image is complete, so an edit can overwrite values that building it would set,
  // such as a key or a string offset. Callers that need no edit pass nothing, and the empty
  // function tests as false.
  if (edit) edit(image);
  HoldImage(image);
}

// Turns a returned record into a number the case tables can hold: its RecordIndex, or -1 for a
// null pointer.
long IndexOf(const FontRecord* r) { return r ? long(r->RecordIndex) : -1; }

// The request starts zeroed, so just the name and the code take part in a test. strncpy adds a
// terminator only when the name is shorter than the field, so callers must pass short names.
FontRequest Request(const char* family, uint8_t code) {
  FontRequest q{};
  std::strncpy(q.FamilyName, family, sizeof q.FamilyName);
  q.FormatCode = code;
  return q;
}

// Reads the bytes one by one, so it suits a whole structure as well as the tail of a text field.
bool AllBytesZero(const void* p, size_t n) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  for (size_t i = 0; i < n; ++i)
    if (b[i]) return false;
  return true;
}
}  // namespace

TEST(DatabaseLookups, FamilyKeyUsesTheSystemCodePage) {
  // Literal values pin the key function itself; comparing two calls with each other would not
  // notice a change that alters both.
  EXPECT_EQ(FamilyKey("a"), 610500055u);
  EXPECT_EQ(FamilyKey("ABC"), 2853781978u);
  // 0 is also the key that marks a deleted record in the tests below, which is why a lookup for
  // key 0 has to find nothing.
  EXPECT_EQ(FamilyKey(""), 0u);
  EXPECT_EQ(FamilyKey("Caf\xC9"), FamilyKey("caf\xE9"));  // É lowers to é in the ANSI code page
  EXPECT_NE(FamilyKey("caf\xE9"), FamilyKey("cafe"));
}

TEST(DatabaseLookups, ContainsTextIgnoresCase) {
  // The result is the zero-based position of the match: five characters, "Gara ", stand before
  // "Bold".
  EXPECT_EQ(ContainsText("Gara Bold Italic", "BOLD"), 5);
  EXPECT_EQ(ContainsText("Caf\xC9 Sans", "\xE9 s"), 3);
  EXPECT_EQ(ContainsText("Gara", "Garamond"), -1);
  EXPECT_EQ(ContainsText("Gara", ""), 0);
}

TEST(DatabaseLookups, FormatMaskTable) {
  const uint8_t codes[] = {17, 18, 20, 32, 65, 66};
  struct Row {
    uint32_t mask;
    std::vector<uint8_t> matches;
  };
  // A mask matches each code that shares at least one bit with it. Mask 17 is 16 + 1: it takes 17,
  // 18 and 20 through 16, and 65 (64 + 1) through 1, but not 66 (64 + 2).
  const Row rows[] = {{16, {17, 18, 20}},     {20, {17, 18, 20}},     {17, {17, 18, 20, 65}},
                      {18, {17, 18, 20, 66}}, {32, {32}},             {64, {65, 66}},
                      {65, {17, 65, 66}},     {66, {18, 65, 66}},     {255, {17, 18, 20, 32, 65, 66}}};
  for (const Row& row : rows) {
    std::vector<uint8_t> got;
    for (uint8_t code : codes) {
      // One record at a time, so that a match cannot be hidden by another record standing before
      // it.
      HoldFaces({{"Gara", code}});
      if (FindRecordByKey(FamilyKey("Gara"), row.mask) != kNoRecord) got.push_back(code);
    }
    EXPECT_EQ(got, row.matches) << "mask " << row.mask;
  }
}

TEST(DatabaseLookups, RequestGroups) {
  struct Case {
    const char* what;
    std::vector<Face> faces;
    uint8_t code;
    long expected;  // RecordIndex, -1 for none
  };
  // The three Gara records differ in code alone, so the index found tells which format won: 1 for
  // Type 1, 2 for TrueType, 3 for OpenType. "Other" comes first so that index 0 would show a
  // lookup that ignores the name.
  const std::vector<Face> typeOneThenTrueType = {{"Other", 32}, {"Gara", 17}, {"Gara", 32}, {"Gara", 65}};
  const std::vector<Face> trueTypeOnly = {{"Gara", 32, 700}, {"Gara", 32}};
  // Codes 31, 47 and 79 are ordered preferences and not masks. As a mask, 31 shares no bit with 32
  // and could not find TrueType, while 79 shares bit 1 with 17 and would find the Type 1 record it
  // must refuse. 19 would match 17 as a mask too, yet it finds nothing. 65 and 255 do work as
  // masks, where the first matching record wins.
  const Case cases[] = {
      {"31 prefers TrueType", typeOneThenTrueType, 31, 2},
      {"31 falls back to Type 1", {{"Gara", 18}, {"Gara", 17}}, 31, 0},
      {"47 prefers Type 1", typeOneThenTrueType, 47, 1},
      {"47 falls back to TrueType", trueTypeOnly, 47, 0},
      {"79 prefers OpenType", typeOneThenTrueType, 79, 3},
      {"79 falls back to TrueType", trueTypeOnly, 79, 0},
      {"79 does not fall back to Type 1", {{"Gara", 17}}, 79, -1},
      {"65 as a mask matches Type 1 code 17 first", {{"Gara", 17}, {"Gara", 65}}, 65, 0},
      {"255 takes the first", typeOneThenTrueType, 255, 1},
      {"16 is the Type 1 group", {{"Gara", 32}, {"Gara", 20}}, 16, 1},
      {"19 is no group", typeOneThenTrueType, 19, -1},
      {"0 is no group", typeOneThenTrueType, 0, -1},
      {"hidden records are skipped", {{"Gara", 32, 400, 0, 0x04}, {"Gara", 17}}, 31, 1},
      {"a hidden only match is none", {{"Gara", 32, 400, 0, 0x04}}, 255, -1},
  };
  for (const Case& c : cases) {
    HoldFaces(c.faces);
    // The odd letter case of the name makes each case also check that the family is compared
    // without regard to case.
    EXPECT_EQ(FindRecordForRequest(Request("gARA", c.code)), c.expected) << c.what;
  }
  HoldFaces(typeOneThenTrueType);
  // "Garamond" begins with a family that is held; the whole name has to match, even with the
  // widest code.
  EXPECT_EQ(FindRecordForRequest(Request("Garamond", 255)), kNoRecord);
}

TEST(DatabaseLookups, DeletedRecordsAreNeverFound) {
  HoldFaces({{"Gara", 32, 400, 0, 0, "Gara Regular\tRegular", "C:\\a.ttf"},
             {"Gara", 32, 400, 0, 0, "Gara Regular\tRegular", "C:\\a.ttf"}},
            [](DatabaseImage& image) {
              // Both records are otherwise equal and the deleted one stands first, so a lookup
              // that failed to check for key 0 would answer 0 instead of 1. Its full name and path
              // key are left in place for that reason.
              image.records[0].FamilyKey = 0;
              for (FontRecord& r : image.records) r.FilePathKey = FamilyKey("C:\\a.ttf");
            });
  EXPECT_EQ(FindRecordByKey(FamilyKey("Gara"), 255), 1);
  EXPECT_EQ(FindRecordByFullName(FamilyKey("Gara Regular\tRegular"), 32), 1);
  EXPECT_EQ(FindRecordByFilePath(FamilyKey("C:\\a.ttf")), 1);
  EXPECT_EQ(FindRecordByKey(0, 255), kNoRecord);
}

TEST(DatabaseLookups, FindFace) {
  // Records 1 and 2 are the same italic face, the first of them hidden, so an italic request has
  // to pass over 1 and answer 2.
  HoldFaces({{"Gara", 32, 700}, {"Gara", 32, 400, 1, 0x04}, {"Gara", 32, 400, 1}, {"Gara", 32, 400, 0}});
  struct Case {
    const char* what;
    const char* name;
    uint32_t mask, weight, italic;
    long expected;
  };
  // 400 + 65536 is 65936, whose low 16 bits are 400: a weight cut to 16 bits would wrongly find
  // record 3. Italic is the opposite case, where just the low byte counts, so 0x100 reads as 0.
  const Case cases[] = {
      {"italic 7 means italic", "GARA", 32, 400, 7, 2},
      {"italic 0x100 has low byte 0: upright", "Gara", 32, 400, 0x100, 3},
      {"weight compared as 32 bits", "Gara", 32, 400 + 65536, 0, -1},
      {"bold", "gara", 255, 700, 0, 0},
      {"wrong mask", "Gara", 16, 400, 0, -1},
      {"absent name", nullptr, 255, 400, 0, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(FindFace(c.name, c.mask, c.weight, c.italic), c.expected) << c.what;

  // A 33-character name is refused even when a record carries its key; 32 are allowed.
  std::string name32(32, 'w'), name33(33, 'w');
  HoldFaces({{"x", 32}, {"y", 32}}, [&](DatabaseImage& image) {
    image.records[0].FamilyKey = FamilyKey(name32.c_str());
    image.records[1].FamilyKey = FamilyKey(name33.c_str());
  });
  EXPECT_EQ(FindFace(name32.c_str(), 255, 400, 0), 0);
  EXPECT_EQ(FindFace(name33.c_str(), 255, 400, 0), kNoRecord);
}

TEST(DatabaseLookups, FullNameNeedsTheExactCode) {
  HoldFaces({{"Gara", 17, 400, 0, 0, "Gara-Regular"}, {"Gara", 65, 400, 0, 0, "Gara-Regular"},
             {"Gara", 18, 400, 0, 0x04, "Gara-Regular"}});
  uint32_t key = FamilyKey("Gara-Regular");
  // Read as a mask, 65 would share bit 1 with code 17 and stop at record 0; the answer 1 shows
  // that the code is compared for equality.
  EXPECT_EQ(FindRecordByFullName(key, 65), 1);
  EXPECT_EQ(FindRecordByFullName(key, 17), 0);
  EXPECT_EQ(FindRecordByFullName(key, 18), kNoRecord);  // hidden
  EXPECT_EQ(FindRecordByFullName(key, 16), kNoRecord);  // a mask is no code here
}

TEST(DatabaseLookups, RecordAtAndCount) {
  HoldFaces({});
  EXPECT_EQ(RecordCount(), 0u);
  // A null answer past the last record is what ends the loops that walk the records with RecordAt.
  EXPECT_EQ(RecordAt(0), nullptr);
  HoldFaces({{"A", 32}, {"B", 32}, {"C", 32}});
  EXPECT_EQ(RecordCount(), 3u);
  EXPECT_EQ(IndexOf(RecordAt(0)), 0);
  EXPECT_EQ(IndexOf(RecordAt(2)), 2);
  EXPECT_EQ(RecordAt(3), nullptr);
  EXPECT_EQ(RecordAt(-1), nullptr);
}

namespace {
// The flags of every record as "SystemListed Installed InstalledByLibrary" triples.
std::vector<std::string> Flags() {
  std::vector<std::string> flags;
  // Each record gives three digits, so "011" means no longer listed by the system but still
  // installed, and installed by the library.
  for (long i = 0; const FontRecord* r = RecordAt(i); ++i)
    flags.push_back(std::to_string(r->SystemListed) + std::to_string(r->Installed) +
                    std::to_string(r->InstalledByLibrary));
  return flags;
}

// Leaves all three flags of each record at 1, which the first assertion of the test below
// confirms. The false given to MarkRecordListed does not unlist the record.
void MarkEveryRecord() {
  for (long i = 0; i < long(RecordCount()); ++i) {
    SetInstalledByLibrary(i, 1);
    MarkRecordListed(i, false);
  }
}
}  // namespace

TEST(DatabaseLookups, ClearingFlagsTouchesTheListedFlagsAndNothingElse) {
  HoldFaces({{"A", 32}, {"B", 17}, {"C", 17}});
  MarkEveryRecord();
  ASSERT_EQ(Flags(), (std::vector<std::string>{"111", "111", "111"}));
  // With false, the first digit alone goes to 0; with true, the second goes too.
  // InstalledByLibrary survives both, which is why it was set beforehand.
  ClearListedFlags(false);
  EXPECT_EQ(Flags(), (std::vector<std::string>{"011", "011", "011"}));
  ClearListedFlags(true);
  EXPECT_EQ(Flags(), (std::vector<std::string>{"001", "001", "001"}));

  // Only at the given positions; one past the end is passed over.
  MarkEveryRecord();
  // The positions are out of order on purpose. Record 1 is not among them and keeps "111".
  const uint32_t some[] = {2, 0, 3};
  ClearListedFlagsAt(some, 3, true);
  EXPECT_EQ(Flags(), (std::vector<std::string>{"001", "111", "001"}));
}

namespace {
// The path keys that entering computes, which test images leave 0.
void WithPathKeys(DatabaseImage& image) {
  for (FontRecord& r : image.records) {
    // The view carries its length instead of relying on a terminator, so the path is copied into a
    // string before its key is taken. The key comes from FamilyKey, the function the tests use to
    // look a path up.
    StringView path = RecordPath(image, r);
    r.FilePathKey = FamilyKey(std::string(path.data, FieldLength(path.data, path.length)).c_str());
  }
}
}  // namespace

TEST(DatabaseLookups, EveryChangeOfTheRecordsCountsAndKeepsTheLookupsTrue) {
  HoldFaces({{"A", 32, 400, 0, 0, "A\tRegular", "C:\\a.ttf"}, {"B", 32, 400, 0, 0, "B\tRegular", "C:\\b.ttf"}},
            WithPathKeys);
  uint32_t version = RecordsVersion();
  struct Step {
    const char* what;
    std::function<void()> change;
  };
  // Deleting comes last because an earlier step still marks record 0.
  const Step steps[] = {
      {"listed", [] { MarkRecordListed(0, true); }},
      {"installed", [] { MarkRecordInstalled(1); }},
      {"installed by the library", [] { SetInstalledByLibrary(1, 0); }},
      {"cleared", [] { ClearListedFlags(true); }},
      {"deleted", [] { DeleteRecord(0); }},
  };
  for (const Step& step : steps) {
    step.change();
    EXPECT_NE(RecordsVersion(), version) << step.what;
    // Taken again after each step, so every change has to alter the version by itself. The test
    // asks just for a different value, not for a larger one.
    version = RecordsVersion();
  }
  // The deleted record is found by no lookup; the other still is.
  EXPECT_EQ(FindFace("A", 255, 400, 0), kNoRecord);
  EXPECT_EQ(FindRecordByFilePath(FamilyKey("C:\\a.ttf")), kNoRecord);
  EXPECT_EQ(FindFace("B", 255, 400, 0), 1);
  // Deleting keeps the record in its place and clears its key, so the records after it keep their
  // indexes: B is still 1.
  EXPECT_EQ(RecordAt(0)->FamilyKey, 0u);

  // Another database in its place, of the same size: its own records are found, never the
  // old ones.
  HoldFaces({{"C", 32, 400, 0, 0, "C\tRegular", "C:\\c.ttf"}, {"A", 32, 400, 0, 0, "A\tRegular", "C:\\d.ttf"}},
            WithPathKeys);
  EXPECT_NE(RecordsVersion(), version);
  EXPECT_EQ(FindFace("B", 255, 400, 0), kNoRecord);
  // A has moved from index 0 to 1 and B is gone, so an answer remembered from the former database
  // would show here.
  EXPECT_EQ(FindFace("A", 255, 400, 0), 1);
  EXPECT_EQ(FindRecordByFilePath(FamilyKey("C:\\c.ttf")), 0);
}

TEST(DatabaseLookups, ExpandRecordSplitsTrueTypeNames) {
  std::string longFull(70, 'F'), longStyle(40, 'S');
  std::string longNames = longFull + "\t" + longStyle;
  HoldFaces({{"Gara", 32, 700, 0, 0, "Gara Bold\tBold", "C:\\Fonts\\garab.ttf"},
             {"Gara", 32, 400, 0, 0, "\t\tGara\t\tRegular\tExtra", "C:\\Fonts\\gara.ttf"},
             {"Gara", 32, 400, 1, 0, longNames.c_str(), "C:\\Fonts\\garai.ttf"},
             {"Gara", 17, 400, 0, 0, "Gara-Regular\tX", "D:\\Fonts\\PFM\\Gara.pfm"}});
  struct Case {
    long index;
    std::string full, style, file;
  };
  // TrueType names are split at tabs: leading tabs are skipped, a run of tabs counts as one, and a
  // third part is dropped. Over-long parts are cut, 70 characters to 63 and 40 to 31. The Type 1
  // record is not split, so its tab stays in the full name and its style is empty.
  const Case cases[] = {{0, "Gara Bold", "Bold", "C:\\Fonts\\garab.ttf"},
                        {1, "Gara", "Regular", "C:\\Fonts\\gara.ttf"},
                        {2, longFull.substr(0, 63), longStyle.substr(0, 31), "C:\\Fonts\\garai.ttf"},
                        {3, "Gara-Regular\tX", "", "D:\\Fonts\\PFM\\Gara.pfm"}};
  for (const Case& c : cases) {
    FontFileRecord out;
    // Filled with a non-zero pattern so that a byte the expansion fails to write is noticed.
    std::memset(&out, 0xAA, sizeof out);
    ASSERT_EQ(IndexOf(ExpandRecord(c.index, &out)), c.index);
    EXPECT_EQ(std::memcmp(&out.Record, RecordAt(c.index), sizeof out.Record), 0);
    EXPECT_EQ(out.FullName, c.full);
    EXPECT_EQ(out.StyleName, c.style);
    EXPECT_EQ(out.FilePath, c.file);
    // The rest of the field has to be zero, not just the byte that ends the text.
    EXPECT_TRUE(AllBytesZero(out.FullName + c.full.size(), sizeof out.FullName - c.full.size()));
  }
  FontFileRecord type1;
  ExpandRecord(3, &type1);
  // The outline path is the metrics path with its extension replaced. The .mmm path stays empty
  // for code 17; the table of derived paths below gives one for code 18.
  EXPECT_STREQ(type1.OutlinePath, "D:\\Fonts\\PFM\\Gara.PFB");
  EXPECT_STREQ(type1.MultipleMasterPath, "");
}

TEST(DatabaseLookups, ExpandRecordFailuresLeaveTheOutputZeroed) {
  HoldFaces({{"Gara", 32, 400, 0, 0, "Gara Regular", "C:\\Fonts\\gara.ttf"},
             {"Gara", 32, 400, 0, 0, "\t\t", "C:\\Fonts\\gara.ttf"},
             {"Gara", 17, 400, 0, 0, "Gara-Regular", "D:\\Fonts\\Gara.pfm"},
             {"Gara", 32, 400, 0, 0, "Gara\tRegular", "C:\\Fonts\\gara.ttf"}},
            [](DatabaseImage& image) {
              image.records[2].FamilyKey = 0;
              image.records[3].StringOffset = 0x7FFFFFF0;  // damaged: outside the block
            });
  // In turn: a TrueType name with no style part, a name of tabs alone, a deleted record, strings
  // outside the block, one past the end, and a negative index. Record 2 has code 17, which needs
  // no style part, so its cleared key is what makes it fail.
  const long failing[] = {0, 1, 2, 3, 4, -1};
  for (long index : failing) {
    FontFileRecord out;
    std::memset(&out, 0xAA, sizeof out);
    EXPECT_EQ(ExpandRecord(index, &out), nullptr) << index;
    EXPECT_TRUE(AllBytesZero(&out, sizeof out)) << index;
  }
  EXPECT_EQ(ExpandRecord(0, nullptr), nullptr);
}

TEST(DatabaseLookups, RecordPathsDerivesCompanionFiles) {
  struct Case {
    Face face;
    const char* file;
    const char* outline;     // null: left as it was
    const char* multiMaster; // null: left as it was
  };
  // Flag 0x20 puts the outline one folder above the metrics file, and one only: C:\a\b\c\Deep.pfm
  // gives C:\a\b\Deep.PFB. The .mmm file stays beside the metrics with or without the flag. Code
  // 20 takes .PSS; a path without an extension and code 32 derive nothing. The folder a.b shows
  // that a dot in a folder name is not taken for the extension.
  const Case cases[] = {
      {{"Gara", 17, 400, 0, 0x20, "", "D:\\Fonts\\PFM\\Gara.pfm"}, "D:\\Fonts\\PFM\\Gara.pfm", "D:\\Fonts\\Gara.PFB", nullptr},
      {{"Gara", 17, 400, 0, 0, "", "D:\\Fonts\\PFM\\Gara.pfm"}, "D:\\Fonts\\PFM\\Gara.pfm", "D:\\Fonts\\PFM\\Gara.PFB", nullptr},
      {{"Myri", 18, 400, 0, 0, "", "C:\\psfonts\\pfm\\Myri.pfm"}, "C:\\psfonts\\pfm\\Myri.pfm", "C:\\psfonts\\pfm\\Myri.PFB",
       "C:\\psfonts\\pfm\\Myri.mmm"},
      {{"Myri", 18, 400, 0, 0x20, "", "C:\\psfonts\\pfm\\Myri.pfm"}, "C:\\psfonts\\pfm\\Myri.pfm", "C:\\psfonts\\Myri.PFB",
       "C:\\psfonts\\pfm\\Myri.mmm"},
      {{"Pss", 20, 400, 0, 0, "", "C:\\ps\\a.b\\Pss.pfm"}, "C:\\ps\\a.b\\Pss.pfm", "C:\\ps\\a.b\\Pss.PSS", nullptr},
      {{"Deep", 17, 400, 0, 0x20, "", "C:\\a\\b\\c\\Deep.pfm"}, "C:\\a\\b\\c\\Deep.pfm", "C:\\a\\b\\Deep.PFB", nullptr},
      {{"NoDot", 17, 400, 0, 0x20, "", "C:\\fonts\\NODOT"}, "C:\\fonts\\NODOT", nullptr, nullptr},
      {{"Tt", 32, 400, 0, 0x20, "", "C:\\Fonts\\tt.ttf"}, "C:\\Fonts\\tt.ttf", nullptr, nullptr},
      {{"Ot", 66, 400, 0, 0, "", "C:\\Fonts\\ot.otf"}, "C:\\Fonts\\ot.otf", "C:\\Fonts\\ot.PFB", nullptr},
  };
  for (const Case& c : cases) {
    HoldFaces({c.face});
    // The starting text tells an output that was left alone from one that was set to an empty
    // string.
    char file[260], outline[260] = "untouched", multiMaster[260] = "untouched";
    ASSERT_EQ(IndexOf(RecordPaths(0, file, outline, multiMaster)), 0) << c.file;
    EXPECT_STREQ(file, c.file);
    EXPECT_STREQ(outline, c.outline ? c.outline : "untouched") << c.file;
    EXPECT_STREQ(multiMaster, c.multiMaster ? c.multiMaster : "untouched") << c.file;
  }
  // Outputs are optional.
  HoldFaces({cases[2].face});
  char outline[260];
  EXPECT_EQ(IndexOf(RecordPaths(0, nullptr, outline, nullptr)), 0);
  EXPECT_STREQ(outline, "C:\\psfonts\\pfm\\Myri.PFB");
}

TEST(DatabaseLookups, RecordPathsRefusesDeletedAndAbsentRecordsAndStaysInsideTheBlock) {
  HoldFaces({{"Gara", 17, 400, 0, 0, "Gara-Regular", "D:\\Fonts\\Gara.pfm"},
             {"Gara", 32, 400, 0, 0, "Gara\tRegular", "C:\\Fonts\\gara.ttf"}},
            [](DatabaseImage& image) {
              image.records[0].FamilyKey = 0;
              image.records[1].PathLength = 255;  // reaches past the end of the block
            });
  char file[260] = "untouched";
  // A deleted record and an index past the end return null and leave the caller's buffer as it
  // was, unlike ExpandRecord, which zeroes its output when it fails.
  EXPECT_EQ(RecordPaths(0, file, nullptr, nullptr), nullptr);
  EXPECT_EQ(RecordPaths(2, file, nullptr, nullptr), nullptr);
  EXPECT_STREQ(file, "untouched");
  // A path reaching past the end of the block reads as empty.
  ASSERT_EQ(IndexOf(RecordPaths(1, file, nullptr, nullptr)), 1);
  // The record itself is still returned here, so a caller has to check for an empty path as well
  // as for null.
  EXPECT_STREQ(file, "");
}

TEST(DatabaseLookups, AddTrailingBackslash) {
  struct Case {
    std::string in, out;
  };
  // The limit is a buffer of 260 characters with its terminator: 258 characters and a backslash
  // make 259 and just fit, while 259 are left unchanged. An empty path stays empty and does not
  // become a root.
  const Case cases[] = {{"", ""},
                        {"C:\\Fonts", "C:\\Fonts\\"},
                        {"C:\\Fonts\\", "C:\\Fonts\\"},
                        {std::string(258, 'p'), std::string(258, 'p') + "\\"},
                        // A 259-character path has no room left for the backslash in its buffer.
                        {std::string(259, 'p'), std::string(259, 'p')}};
  for (const Case& c : cases) {
    // One byte more than the 260 a path may use; the last byte is a guard that must still hold
    // 0x55 after the call.
    char buffer[261];
    std::memset(buffer, 0x55, sizeof buffer);
    std::memcpy(buffer, c.in.c_str(), c.in.size() + 1);
    AddTrailingBackslash(buffer);
    EXPECT_EQ(std::string(buffer), c.out);
    EXPECT_EQ(buffer[260], 0x55);
  }
}
