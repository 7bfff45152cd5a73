// The FontDescription filler and the live installed check. Under the test prefix
// Wine lists no fonts; the listed cases add exactly the faces they want.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "api/library_state.h"
#include "db/font_database.h"
#include "base/fault.h"
#include "common/wine_paths.h"
#include "query/describe.h"
#include "sys/listed_faces.h"
#include "sys/module.h"
#include "sys/syscalls.h"
#include "unit/fault_injection.h"
#include "unit/held_database.h"

namespace {

// The byte that stands for "not written". A filler that stored this same value would go unnoticed,
// so the sample data keeps clear of it.
constexpr unsigned char kPattern = 0xAB;
// The live tests add these two fonts to Wine, so both must be installed at these paths on the
// host.
const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char kNimbusItalic[] = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Italic.otf";

// A description with every byte set to the pattern beforehand, so that a test can see which parts
// the filler wrote and which it left alone.
struct PatternedDescription {
  FontDescription d;
  PatternedDescription() { std::memset(&d, kPattern, sizeof d); }
  const unsigned char* bytes() const { return reinterpret_cast<const unsigned char*>(&d); }
  // Offset of the first byte in [from, to) that no longer holds the pattern; -1 when none.
  int FirstWritten(size_t from, size_t to) const {
    for (size_t i = from; i < to; ++i)
      if (bytes()[i] != kPattern) return int(i);
    return -1;
  }
};

// A record with a distinct value in nearly every field, so that a mixed-up copy shows. FilePath
// holds the metrics file and OutlinePath the outline, the layout of a Type 1 font. The two
// checksums add up to 0x1234, the value expected in the description.
FontFileRecord SampleFile() {
  FontFileRecord f;
  std::memset(&f, 0, sizeof f);
  FontRecord& r = f.Record;
  r.RecordIndex = 7;
  std::strcpy(r.FamilyName, "Sample Family");
  r.FormatCode = 17;
  r.Italic = 1;
  r.Weight = 700;
  r.StyleClass = 0x28;
  r.SystemListed = 1;
  r.WidthChecksum = 0x1000;
  r.KernChecksum = 0x0234;
  for (int i = 0; i < 10; ++i) r.Panose[i] = uint8_t(i + 1);
  r.AverageWidth = 2050;
  r.Coverage[0] = 0x11111111;
  r.Coverage[1] = 0x22222222;
  r.Coverage[2] = 0x33333333;
  r.EmbeddingFlags = 0x08;
  r.VendorIndex = 10;
  std::strcpy(f.FullName, "Sample-BoldItalic");
  std::strcpy(f.StyleName, "Bold Italic");
  std::strcpy(f.FilePath, "C:\\fonts\\pfm\\sample.pfm");
  std::strcpy(f.OutlinePath, "C:\\fonts\\sample.PFB");
  std::strcpy(f.MultipleMasterPath, "C:\\fonts\\pfm\\sample.mmm");
  return f;
}

// Starts each test from a reset library whose string resources come from the test program itself;
// the vendor names depend on that.
class FillFromFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLibraryState();
    SetLibraryModule(GetModuleHandleA(nullptr));  // the string table is linked into this program
  }
};

TEST_F(FillFromFile, MissingOutputOrSourceWritesNothing) {
  FontFileRecord file = SampleFile();
  PatternedDescription out;
  // Without a record or a file there is nothing to describe: the call returns -7 and the pattern
  // stays whole.
  EXPECT_EQ(FillFontDescription(2, &out.d, nullptr, false, nullptr), -7);
  EXPECT_EQ(out.FirstWritten(0, sizeof out.d), -1);
  EXPECT_EQ(FillFontDescription(2, nullptr, nullptr, false, &file), -7);
  EXPECT_EQ(FillFontDescription(1, nullptr, &file.Record, false, nullptr), -7);
}

TEST_F(FillFromFile, BasicPartAtEveryLevelExtendedOnlyAtLevel2) {
  const FontFileRecord file = SampleFile();
  // Only the exact value 2 asks for the extended part; 3 and -1 act like 1 and are no error.
  for (int32_t level : {0, 1, 3, -1, 2}) {
    SCOPED_TRACE(level);
    PatternedDescription out;
    ASSERT_EQ(FillFontDescription(level, &out.d, nullptr, false, &file), 0);
    EXPECT_STREQ(out.d.FamilyName, "Sample Family");
    // The family name is copied up to its NUL and no further.
    EXPECT_EQ(out.FirstWritten(sizeof "Sample Family", 32), -1);
    EXPECT_EQ(out.d.FormatCode, 17);
    EXPECT_EQ(out.d.Italic, 1);
    EXPECT_EQ(out.d.Weight, 700);
    EXPECT_EQ(out.d.StyleClass, 0x28);
    EXPECT_EQ(out.d.MetricsChecksum, 0x1234u);
    EXPECT_EQ(out.d.AverageWidth, 2050);
    EXPECT_EQ(0, std::memcmp(out.d.Panose, file.Record.Panose, 10));
    EXPECT_EQ(out.d.Coverage[0], 0x11111111u);
    EXPECT_EQ(out.d.Coverage[1], 0x22222222u);
    EXPECT_EQ(out.d.Coverage[2], 0x33333333u);
    EXPECT_EQ(out.d.EmbeddingFlags, 0x08);
    EXPECT_EQ(out.d.Installed, 1);  // SystemListed, no live check
    EXPECT_EQ(out.d.RecordIndex, 7);
    if (level == 2) {
      EXPECT_STREQ(out.d.FullName, "Sample-BoldItalic");
      EXPECT_STREQ(out.d.StyleName, "Bold Italic");
    } else {
      // Callers below level 2 may pass a buffer of only kDescriptionBasicSize bytes, so no byte
      // from there on may change.
      EXPECT_EQ(out.FirstWritten(kDescriptionBasicSize, sizeof out.d), -1);
    }
  }
}

TEST_F(FillFromFile, ChecksumWrapsAndUnlistedFaceIsNotInstalled) {
  FontFileRecord file = SampleFile();
  file.Record.WidthChecksum = 0xFFFFFFFF;
  file.Record.KernChecksum = 2;
  file.Record.SystemListed = 0;
  PatternedDescription out;
  ASSERT_EQ(FillFontDescription(1, &out.d, nullptr, false, &file), 0);
  // The sum is taken in 32 bits: 0xFFFFFFFF + 2 wraps round to 1.
  EXPECT_EQ(out.d.MetricsChecksum, 1u);
  EXPECT_EQ(out.d.Installed, 0);
}

TEST_F(FillFromFile, FullLengthFamilyNameStaysInItsField) {
  FontFileRecord file = SampleFile();
  std::memset(file.Record.FamilyName, 'F', 32);  // no NUL inside the field
  PatternedDescription out;
  ASSERT_EQ(FillFontDescription(1, &out.d, nullptr, false, &file), 0);
  // The copied field has no terminator either, so it is read with its length instead of as a C
  // string.
  EXPECT_EQ(std::string(out.d.FamilyName, 32), std::string(32, 'F'));
  EXPECT_EQ(out.d.FormatCode, 17);
}

TEST_F(FillFromFile, Level2PathsFollowTheFormat) {
  // These are the sample's own paths under the names of their roles. For codes 17, 18, 20 and 66
  // FontFile comes from OutlinePath and MetricsFile from FilePath. For 32, 64 and 65 FontFile is
  // FilePath itself and the other two become empty. Any other code tested leaves all three fields
  // unwritten.
  const std::string outline = "C:\\fonts\\sample.PFB", metrics = "C:\\fonts\\pfm\\sample.pfm",
                    mm = "C:\\fonts\\pfm\\sample.mmm";
  const std::string kept = std::string(8, char(kPattern));  // field not written
  struct Case {
    uint8_t code;
    std::string fontFile, metricsFile, extraFile;
  } cases[] = {
      {17, outline, metrics, mm}, {18, outline, metrics, mm}, {20, outline, metrics, mm},
      {66, outline, metrics, mm}, {32, metrics, "", ""},      {64, metrics, "", ""},
      {65, metrics, "", ""},      {0, kept, kept, kept},       {16, kept, kept, kept},
      {19, kept, kept, kept},     {255, kept, kept, kept},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.code));
    FontFileRecord file = SampleFile();
    file.Record.FormatCode = c.code;
    PatternedDescription out;
    ASSERT_EQ(FillFontDescription(2, &out.d, nullptr, false, &file), 0);
    // An unwritten field holds only pattern bytes and no NUL, so reading it as a C string would
    // run past its end. Such a field is compared by its first eight bytes, a written one up to its
    // NUL.
    auto field = [&](const char* f, const std::string& want) {
      return want == kept ? std::string(f, kept.size()) : std::string(f);
    };
    EXPECT_EQ(field(out.d.FontFile, c.fontFile), c.fontFile);
    EXPECT_EQ(field(out.d.MetricsFile, c.metricsFile), c.metricsFile);
    EXPECT_EQ(field(out.d.ExtraFile, c.extraFile), c.extraFile);
  }
}

TEST_F(FillFromFile, VendorNameFromTheStringTable) {
  struct Case {
    uint8_t index;
    const char* name;
  } cases[] = {{10, "Microsoft"}, {1, "Quarrytek"}, {12, "Galapagos Design Group"},
               {255, ""},         {0, ""},          {13, ""}};
  // Indexes 0, 13 and 255 have no name. They must give an empty string, which is still written,
  // and the call still succeeds.
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.index));
    FontFileRecord file = SampleFile();
    file.Record.VendorIndex = c.index;
    PatternedDescription out;
    ASSERT_EQ(FillFontDescription(2, &out.d, nullptr, false, &file), 0);
    EXPECT_STREQ(out.d.VendorName, c.name);
  }
}

// --- a database record as the source ----------------------------------------------

class FillFromRecord : public FillFromFile {
 protected:
  // Appends a record with its names and path strings to the database and holds it again;
  // the record as the database holds it.
  FontRecord Store(uint8_t code, const std::string& names, const std::string& path) {
    // The image grows over the Store calls of one test, so the records get the indexes 0, 1, 2 in
    // the order they are stored.
    DatabaseImage& image = image_;
    // One byte at the front keeps offset 0 free, so the first record's strings start at 1.
    if (image.strings.empty()) image.strings.push_back(0);
    FontFileRecord sample = SampleFile();
    FontRecord r = sample.Record;
    std::strcpy(r.FamilyName, "Stored Family");
    // Taken before the record is appended, so it equals the position the record will have.
    r.RecordIndex = uint16_t(image.records.size());
    r.FormatCode = code;
    r.FamilyKey = 0x1234567;
    // The names go in first and the path directly after them with no NUL between, so only the two
    // lengths tell where each ends. The lengths are single bytes, so neither string may pass 255
    // characters.
    r.StringOffset = uint32_t(image.strings.size());
    r.NamesLength = uint8_t(names.size());
    r.PathLength = uint8_t(path.size());
    image.strings.insert(image.strings.end(), names.begin(), names.end());
    image.strings.insert(image.strings.end(), path.begin(), path.end());
    image.records.push_back(r);
    HoldImage(image);
    SetLibraryModule(GetModuleHandleA(nullptr));
    // Returned by value: a test may change its copy, as the listed-flag test does, without
    // touching the database that is held.
    return *RecordAt(long(image.records.size()) - 1);
  }
  DatabaseImage image_;
};

TEST_F(FillFromRecord, StoredListedFlagUnlessTheLiveCheckIsAsked) {
  // Takes index 0, so that the record under test has index 1 and a lookup that ignored the index
  // would find the wrong one.
  Store(32, "Other\tRegular", "C:\\fonts\\other.ttf");
  FontRecord record = Store(32, "Stored Family Bold\tBold", "C:\\fonts\\stored.ttf");
  struct Case {
    uint8_t systemListed;
    bool live;
    int installed;
  } cases[] = {{1, false, 1}, {0, false, 0}, {1, true, 0}};  // nothing is listed under the test prefix
  // The last case carries a stored flag of 1 but asks for the live check, which finds no such
  // face; the live answer replaces the flag.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.systemListed) << " " << c.live);
    record.SystemListed = c.systemListed;
    PatternedDescription out;
    ASSERT_EQ(FillFontDescription(1, &out.d, &record, c.live, nullptr), 0);
    EXPECT_STREQ(out.d.FamilyName, "Stored Family");
    EXPECT_EQ(out.d.RecordIndex, 1);
    EXPECT_EQ(out.d.Installed, c.installed);
    EXPECT_EQ(out.FirstWritten(kDescriptionBasicSize, sizeof out.d), -1);
  }
}

TEST_F(FillFromRecord, Level2ExpandsTheRecordByItsIndex) {
  Store(32, "Other\tRegular", "C:\\fonts\\other.ttf");
  FontRecord trueType = Store(32, "Stored Family Bold\tBold", "C:\\fonts\\stored.ttf");
  PatternedDescription out;
  // The record carries only offsets and lengths for its names and path, so the extended texts have
  // to come from the held database, found through RecordIndex. For TrueType the tab parts the full
  // name from the style.
  ASSERT_EQ(FillFontDescription(2, &out.d, &trueType, false, nullptr), 0);
  EXPECT_STREQ(out.d.FullName, "Stored Family Bold");
  EXPECT_STREQ(out.d.StyleName, "Bold");
  EXPECT_STREQ(out.d.FontFile, "C:\\fonts\\stored.ttf");
  EXPECT_STREQ(out.d.MetricsFile, "");
  EXPECT_STREQ(out.d.ExtraFile, "");
  EXPECT_STREQ(out.d.VendorName, "Microsoft");

  // For code 18 the whole names string is the full name and the style stays empty. Only the ".pfm"
  // path is stored; the other two are made by changing its extension. The test creates none of
  // these files.
  FontRecord multipleMaster = Store(18, "StoredMM-Bold", "C:\\psfonts\\pfm\\Myri.pfm");
  PatternedDescription mm;
  ASSERT_EQ(FillFontDescription(2, &mm.d, &multipleMaster, false, nullptr), 0);
  EXPECT_EQ(mm.d.RecordIndex, 2);
  EXPECT_STREQ(mm.d.FullName, "StoredMM-Bold");
  EXPECT_STREQ(mm.d.StyleName, "");
  EXPECT_STREQ(mm.d.FontFile, "C:\\psfonts\\pfm\\Myri.PFB");
  EXPECT_STREQ(mm.d.MetricsFile, "C:\\psfonts\\pfm\\Myri.pfm");
  EXPECT_STREQ(mm.d.ExtraFile, "C:\\psfonts\\pfm\\Myri.mmm");
}

// A PostScript OpenType record names its own file to load from when the outline file that
// its path gives (the same name with ".PFB") does not exist.
TEST_F(FillFromRecord, PostScriptOpenTypeFontFileIsAFileThatExists) {
  const std::string folder = MakeTempFolder("otf");
  for (const char* name : {"\\C059-Roman.otf", "\\Paired.otf", "\\Paired.PFB", "\\Sample.pfm"})
    ASSERT_TRUE(WriteBytes(folder + name, "font", 4)) << name;
  struct Case {
    std::string path, fontFile;
  } cases[] = {
      {folder + "\\C059-Roman.otf", folder + "\\C059-Roman.otf"},
      {folder + "\\Absent.otf", folder + "\\Absent.otf"},
      {folder + "\\Cambria.ttc", folder + "\\Cambria.ttc"},
      {folder + "\\Paired.otf", folder + "\\Paired.PFB"},  // an outline file stands there
      {folder + "\\Sample.pfm", folder + "\\Sample.PFB"},  // not an OpenType file: as derived
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    FontRecord record = Store(66, "C059-Roman", c.path);
    PatternedDescription out;
    ASSERT_EQ(FillFontDescription(2, &out.d, &record, false, nullptr), 0);
    EXPECT_EQ(c.fontFile, out.d.FontFile);
    EXPECT_EQ(c.path, out.d.MetricsFile);
    EXPECT_STREQ(out.d.ExtraFile, "");
  }
}

TEST_F(FillFromRecord, UnexpandableRecordGivesEmptyExtendedTexts) {
  // A TrueType names string without a tab cannot be split into full and style name.
  FontRecord record = Store(32, "NoTabHere", "C:\\fonts\\broken.ttf");
  PatternedDescription out;
  // Failing to expand the record is no error for the caller: the basic part is filled and the
  // extended texts are emptied, even the vendor name, whose index was valid.
  ASSERT_EQ(FillFontDescription(2, &out.d, &record, false, nullptr), 0);
  EXPECT_STREQ(out.d.FamilyName, "Stored Family");
  EXPECT_EQ(out.d.Weight, 700);
  EXPECT_STREQ(out.d.FullName, "");
  EXPECT_STREQ(out.d.StyleName, "");
  EXPECT_STREQ(out.d.FontFile, "");
  EXPECT_STREQ(out.d.VendorName, "");
}

// --- the live check against a scripted enumeration --------------------------------

struct ScriptedFace {
  // One face the scripted enumeration offers: the font type and flags by which the check tells
  // formats apart, and the weight and italic it compares.
  DWORD fontType;
  DWORD ntmFlags;
  LONG weight;
  BYTE italic;
};
// Globals, because the replaced Windows call has a fixed signature that leaves no room for a test
// object. The fixture resets them before each test.
std::vector<ScriptedFace> gFaces;
LOGFONTA gAsked;
HDC gEnumDC;
int gVisited;
bool gThrowAfterFaces;

int WINAPI ScriptedEnumeration(HDC dc, LPLOGFONTA font, FONTENUMPROCA proc, LPARAM param, DWORD) {
  // Keeps a copy of the request, so that a test can look at the name and character set asked for
  // after the call.
  gAsked = *font;
  gEnumDC = dc;
  for (const ScriptedFace& f : gFaces) {
    ENUMLOGFONTEXA logical;
    std::memset(&logical, 0, sizeof logical);
    std::strcpy(logical.elfLogFont.lfFaceName, font->lfFaceName);
    logical.elfLogFont.lfWeight = f.weight;
    logical.elfLogFont.lfItalic = f.italic;
    NEWTEXTMETRICEXA metrics;
    std::memset(&metrics, 0, sizeof metrics);
    metrics.ntmTm.ntmFlags = f.ntmFlags;
    // Counted before the callback runs, so the face that ends the search is included.
    ++gVisited;
    // Stops as soon as the callback returns 0, as Windows does. The visit counts in the tests rely
    // on this.
    if (!proc(&logical.elfLogFont, reinterpret_cast<const TEXTMETRICA*>(&metrics), f.fontType, param)) return 0;
  }
  // Reached only when no face ended the search, so a test that wants the exception must script
  // faces that do not match.
  if (gThrowAfterFaces) throw std::bad_alloc();
  return 1;
}

// Any value other than null will do, since only the scripted enumeration receives it.
HDC WINAPI FakeCreateCompatibleDC(HDC) { return reinterpret_cast<HDC>(0x5150); }

BOOL WINAPI KeepFakeDC(HDC) { return TRUE; }

// Runs the live check against the faces in gFaces in place of the system's list. The DC that the
// check keeps between calls is dropped before and after each test, so that a fake one never
// reaches another test and a real one is never used here.
class LiveCheckScripted : public ::testing::Test {
 protected:
  LiveCheckScripted()
      : enumerate_(Sys.EnumFontFamiliesExA, &ScriptedEnumeration),
        createDC_(Sys.CreateCompatibleDC, &FakeCreateCompatibleDC),
        createdDCs_({fault::Call::CreateCompatibleDC}) {
    // The members are already set up at this point, but DeleteDC is still the real one, so a DC
    // kept from an earlier test is properly deleted. The first check then has to create one
    // through the fake.
    ReleaseListedFaceResources();
    gFaces.clear();
    gVisited = 0;
    gThrowAfterFaces = false;
    std::memset(&gAsked, 0, sizeof gAsked);
  }
  ~LiveCheckScripted() override {
    // The fake DC is not the system's: forget it without deleting it.
    SyscallOverride<decltype(Sys.DeleteDC)> keep(Sys.DeleteDC, &KeepFakeDC);
    // Runs while the overrides are still in place, because members are destroyed only after this
    // body.
    ReleaseListedFaceResources();
  }
  SyscallOverride<decltype(Sys.EnumFontFamiliesExA)> enumerate_;
  // Must stand before the watch below. The watch hands calls on to the entry it finds when it
  // starts, so the fake has to be there first; destruction in reverse order then takes the watch
  // away before the fake.
  SyscallOverride<decltype(Sys.CreateCompatibleDC)> createDC_;
  fault::SyscallWatch createdDCs_;  // counts the fake DCs made
};

TEST_F(LiveCheckScripted, WantedFormatRequiresItsFlag) {
  const ScriptedFace kinds[] = {
      {4, 0x40, 400, 0},        // TrueType
      {2, 0x20020, 400, 0},     // PostScript-flavoured OpenType, as Wine lists a CFF .otf
      {4, 0x40040, 400, 0},     // OpenType with TrueType outlines
      {2, 0x80000, 400, 0},     // multiple master
      {2, 0x100000, 400, 0},    // Type 1
      {1, 0, 400, 0},           // raster
  };
  // For each wanted code, which of the kinds above count as that format.
  struct Case {
    uint8_t wanted;
    // Character k is '1' when kind k counts as the wanted format. Code 32, "101000", takes plain
    // TrueType and OpenType with TrueType outlines, while 65 takes only the latter. Code 0 takes
    // every kind, and 64, 16 and 255 take none of them.
    const char* accepts;
  } cases[] = {{0, "111111"},  {32, "101000"}, {66, "010000"}, {65, "001000"}, {18, "000100"},
               {20, "000100"}, {17, "000010"}, {64, "000000"}, {16, "000000"}, {255, "000000"}};
  for (const Case& c : cases)
    for (int k = 0; k < 6; ++k) {
      SCOPED_TRACE(testing::Message() << "wanted " << int(c.wanted) << ", kind " << k);
      // One face at a time, so the answer depends on this kind alone.
      gFaces = {kinds[k]};
      EXPECT_EQ(IsFaceInstalled("Scripted", 400, 0, c.wanted), c.accepts[k] - '0');
    }
}

TEST_F(LiveCheckScripted, AsksForTheFamilyInTheDefaultCharacterSetThroughOneDC) {
  // Longer than lfFaceName, which holds 32 bytes with its NUL, so the name must be cut to 31
  // characters and not overrun the field.
  const std::string longName(40, 'n');
  gFaces = {{4, 0x40, 400, 0}};
  EXPECT_EQ(IsFaceInstalled(longName.c_str(), 400, 0, 32), 1);
  EXPECT_EQ(std::string(gAsked.lfFaceName), longName.substr(0, 31));
  EXPECT_EQ(gAsked.lfCharSet, DEFAULT_CHARSET);
  EXPECT_EQ(gEnumDC, FakeCreateCompatibleDC(nullptr));
  // A second check for another family, to show that the DC made by the first is used again.
  EXPECT_EQ(IsFaceInstalled("Other", 400, 0, 32), 1);
  EXPECT_EQ(createdDCs_.Count(fault::Call::CreateCompatibleDC), 1) << "the live check keeps one DC for the process";
}

TEST_F(LiveCheckScripted, WeightAndItalicMustMatchAndTheFirstMatchStops) {
  gFaces = {{4, 0x40, 700, 0}, {4, 0x40, 400, 0}, {4, 0x40, 400, 255}, {4, 0x40, 400, 255}};
  struct Case {
    uint32_t weight, italic;
    int answer, visited;
  } cases[] = {
      {700, 0, 1, 1}, {400, 0, 1, 2}, {0, 0, 1, 1}, {400, 1, 1, 3}, {0, 1, 1, 3},
      {500, 0, 0, 4}, {700, 1, 0, 4}, {400, 2, 1, 3},
  };
  // A weight of 0 matches any weight, and italic is compared only as zero or not zero, so asking
  // for 1 or 2 both match a face with 255. For 400/1 the first face has the wrong weight and the
  // second is upright, so the third answers. For 500/0 all four are visited in vain.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.weight << "/" << c.italic);
    gVisited = 0;
    EXPECT_EQ(IsFaceInstalled("Scripted", c.weight, c.italic, 32), c.answer);
    EXPECT_EQ(gVisited, c.visited);
  }
}

TEST_F(LiveCheckScripted, AFaultAnswersNotInstalled) {
  // Weight 300 does not match the 400 asked for, so the search runs past the last face and reaches
  // the exception.
  gFaces = {{4, 0x40, 300, 0}};
  gThrowAfterFaces = true;
  // The exception must not leave the check; it becomes the answer 0.
  EXPECT_EQ(IsFaceInstalled("Scripted", 400, 0, 32), 0);
}

// --- the live check against what Wine lists -----------------------------------------

class LiveCheckListed : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLibraryState();
    SetLibraryModule(GetModuleHandleA(nullptr));
  }
  // Takes the added fonts out again, even after a failed assertion, because the next tests expect
  // an empty list.
  void TearDown() override {
    for (const std::string& f : added_) RemoveFontResourceA(f.c_str());
  }
  void Add(const char* linuxPath) {
    std::string path = WinePath(linuxPath);
    // A failure here returns only from Add, not from the test, and the path is not recorded, so
    // TearDown removes just what was added.
    ASSERT_GT(AddFontResourceA(path.c_str()), 0) << path;
    added_.push_back(path);
  }
  std::vector<std::string> added_;
};

TEST_F(LiveCheckListed, MatchesTheAddedFacesOnly) {
  // Nothing is listed until the test adds it.
  EXPECT_EQ(IsFaceInstalled("DejaVu Sans", 0, 0, 0), 0);
  Add(kDejaVu);
  Add(kNimbusItalic);
  struct Case {
    const char* family;
    uint32_t weight, italic;
    uint8_t format;
    int answer;
  } cases[] = {
      {"DejaVu Sans", 400, 0, 32, 1}, {"DejaVu Sans", 0, 0, 32, 1},   {"DejaVu Sans", 400, 0, 0, 1},
      {"dejavu sans", 400, 0, 32, 1}, {"DejaVu Sans", 700, 0, 32, 0}, {"DejaVu Sans", 400, 1, 32, 0},
      {"DejaVu Sans", 400, 0, 65, 0}, {"DejaVu Sans", 400, 0, 66, 0}, {"DejaVu Sans", 400, 0, 64, 0},
      {"DejaVu Sans", 400, 0, 17, 0}, {"Nimbus Sans", 400, 1, 66, 1}, {"Nimbus Sans", 0, 1, 0, 1},
      {"Nimbus Sans", 400, 0, 66, 0}, {"Nimbus Sans", 400, 1, 32, 0}, {"Nimbus Sans", 400, 1, 64, 0},
      {"DejaVu", 400, 0, 0, 0},       {"", 400, 0, 0, 0},             {"", 0, 0, 0, 0},
  };
  // The family must match as a whole but in any letter case, so "DejaVu" finds nothing. An empty
  // face name makes Windows list every family, so the check has to refuse it itself, even with
  // weight and format left open.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.family << " " << c.weight << "/" << c.italic << "/" << int(c.format));
    EXPECT_EQ(IsFaceInstalled(c.family, c.weight, c.italic, c.format), c.answer);
  }
  EXPECT_EQ(IsFaceInstalled(nullptr, 0, 0, 0), 0);
}

TEST_F(LiveCheckListed, FillerAsksWindowsInsteadOfTheStoredFlag) {
  Add(kDejaVu);
  FontFileRecord file = SampleFile();
  std::strcpy(file.Record.FamilyName, "DejaVu Sans");
  file.Record.Weight = 400;
  file.Record.Italic = 0;
  struct Case {
    uint8_t format, systemListed;
    bool live;
    int installed;
  } cases[] = {{32, 0, true, 1}, {32, 0, false, 0}, {65, 1, true, 0}, {65, 1, false, 1}, {64, 1, true, 0}};
  // Format 32 with a stored 0 turns to 1 under the live check, and format 65 with a stored 1 turns
  // to 0, because the added face is plain TrueType. Without the live check the stored flag passes
  // through unchanged.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.format) << " " << c.live);
    file.Record.FormatCode = c.format;
    file.Record.SystemListed = c.systemListed;
    PatternedDescription out;
    ASSERT_EQ(FillFontDescription(1, &out.d, nullptr, c.live, &file), 0);
    EXPECT_EQ(out.d.Installed, c.installed);
  }
}

}  // namespace
