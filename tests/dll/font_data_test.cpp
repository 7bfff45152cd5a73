// gxGetFontData and gxGetTotalFileSize through the real DLL: every result code of
// their tables, the path table of the description, and the live installed check.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/wine_paths.h"
#include "dll/library.h"
#include "da3zor.h"

namespace {
// This font is taken from the system's own directory, not from the fixtures, so the tests that use
// it need it to be present there.
const std::string kDejaVu = WinePath("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");

// Members initialise in declaration order, so `lib` has to stay above `describe`, whose
// initialiser looks the export up through it. Keep the Describer alive for as long as the function
// pointer is used.
struct Describer {
  Library lib;
  gxGetFontDataFn describe = lib.Get<gxGetFontDataFn>("gxGetFontData");
  int operator()(const std::string& path, int level, FontDescription* d) { return describe(path.c_str(), level, d); }
};

// FALSE lets CopyFileA overwrite a file already standing at the target.
bool Copy(const std::string& from, const std::string& to) { return CopyFileA(from.c_str(), to.c_str(), FALSE) != 0; }

// A file that cannot be queried counts as 0, and only the low 32 bits of the size are taken, so
// this suits files below 4 GB.
uint32_t SizeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  return GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ? data.nFileSizeLow : 0;
}

// A Type 1 font laid out as installers do: outlines in PS\, metrics in PS\PFM\.
struct Type1Layout {
  // `metrics` and `outline` are built from `root`, so it must stay the first member.
  std::string root = MakeTempFolder("ps");
  std::string metrics = root + "\\PFM\\GXTYPE.PFM";
  std::string outline = root + "\\GXTYPE.PFB";
  // Only the metrics file can be swapped by the caller; the outline is the same fixture each time.
  explicit Type1Layout(const std::string& pfmFixture = "type1/monotype.pfm") {
    // CopyFileA creates no folders, so PFM has to exist before the metrics are copied into it.
    CreateDirectoryA((root + "\\PFM").c_str(), nullptr);
    // A constructor cannot use the ASSERT macros, which return from the function. A failed copy
    // therefore marks the test as failed, but the test body still runs.
    EXPECT_TRUE(Copy(FixturePath(pfmFixture), metrics));
    EXPECT_TRUE(Copy(FixturePath("type1/plain.pfb"), outline));
  }
};
}  // namespace

TEST(GetFontData, ResultCodes) {
  Type1Layout badDevice("type1/pcl_device.pfm");
  std::string folder = MakeTempFolder("txt");
  std::string text = folder + "\\NOTES.TXT";
  ASSERT_TRUE(WriteBytes(text, "hello", 5));
  struct Case {
    std::string path;
    int result;
  } cases[] = {
      {FixturePath("sfnt/base.ttf"), 0},
      {text, -301},                                 // no NOTES.PFM anywhere near it
      {folder + "\\MISSING.TTF", -302},            // classified by name, unreadable
      {badDevice.metrics, -302},                   // device name is not PostScript
      {FixturePath("sfnt/no_head.ttf"), -302},
      {FixturePath("sfnt/tables_41.ttf"), -302},
      {FixturePath("sfnt/marlett.ttf"), -302},
      {FixturePath("sfnt/entry_past_end.ttf"), -302},
      {FixturePath("sfnt/long_family_nomac.ttf"), 0},  // the long family is cut, as GDI lists it
      {FixturePath("sfnt/collection_v1.ttc"), 0},
      {folder + "\\MISSING.TTC", -302},
  };
  Describer describe;
  for (const Case& c : cases) {
    FontDescription d;
    EXPECT_EQ(describe(c.path, 2, &d), c.result) << c.path;
  }
}

// A null path gives -1 from both exports. The total starts at 5 so that a write to it on this path
// would show.
TEST(GetFontData, NullArguments) {
  Describer describe;
  FontDescription d;
  EXPECT_EQ(describe.describe(nullptr, 2, &d), -1);
  Library& lib = describe.lib;
  unsigned total = 5;
  EXPECT_EQ(lib.Get<gxGetTotalFileSizeFn>("gxGetTotalFileSize")(nullptr, &total), -1);
  EXPECT_EQ(total, 5u);
}

// The two calls fix the order of the checks. With a good file the null description is what fails
// (-7), while with an unreadable font the read error (-302) wins, so the null check must come
// after the read.
TEST(GetFontData, NullDescriptionAfterTheFileWasRead) {
  Describer describe;
  EXPECT_EQ(describe(FixturePath("sfnt/base.ttf"), 2, nullptr), -7);
  EXPECT_EQ(describe(FixturePath("sfnt/no_head.ttf"), 2, nullptr), -302) << "the read fails first";
}

// The first two fixtures are both .ttf files yet give 32 and 65, so the extension cannot be what
// decides the code. The .otf checked after the loop gives 32, where the .otf in the table gives
// 65.
TEST(GetFontData, FormatCodeIsTheReadersNotTheExtensions) {
  struct Case {
    const char* fixture;
    int format;
  } cases[] = {{"sfnt/base.ttf", 32}, {"sfnt/dsig.ttf", 65}, {"sfnt/cff_dsig.otf", 65}};
  Describer describe;
  for (const Case& c : cases) {
    FontDescription d;
    ASSERT_EQ(describe(FixturePath(c.fixture), 1, &d), 0) << c.fixture;
    EXPECT_EQ(d.FormatCode, c.format) << c.fixture;
  }
  FontDescription d;
  ASSERT_EQ(describe(WinePath("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"), 1, &d), 0);
  EXPECT_EQ(d.FormatCode, 32) << "an .otf without a signature table is described as 32";
}

TEST(GetFontData, TrueTypeDescriptionAtLevelTwo) {
  Describer describe;
  FontDescription d;
  // The filler makes the empty strings and the zero record index below meaningful: they pass only
  // if the call really wrote them.
  std::memset(&d, 0x5A, sizeof d);
  ASSERT_EQ(describe(kDejaVu, 2, &d), 0);
  EXPECT_STREQ(d.FamilyName, "DejaVu Sans");
  EXPECT_STREQ(d.StyleName, "Book");
  EXPECT_STREQ(d.FullName, "DejaVu Sans");
  EXPECT_EQ(d.Weight, 400);
  EXPECT_EQ(d.StyleClass, 0x20);
  EXPECT_EQ(kDejaVu, d.FontFile);
  EXPECT_STREQ(d.MetricsFile, "");
  EXPECT_STREQ(d.ExtraFile, "");
  EXPECT_EQ(d.RecordIndex, 0);
}

// A collection is described by its first face; "path|N" names face N.
TEST(GetFontData, CollectionFacesAndTheFaceSelector) {
  // This collection has faces 0 to 2. Leading zeros are accepted, so "|002" is face 2, while "|3"
  // is past the end and gives -301. A plain font file answers to "|0" only. A missing collection
  // still gives -302 with a selector, the same code as without one.
  const std::string ttc = FixturePath("sfnt/collection_v2.ttc");
  const std::string ttf = FixturePath("sfnt/base.ttf");
  const std::string missing = MakeTempFolder("ttc") + "\\MISSING.TTC";
  struct Case {
    std::string path;
    int result;
    // Rows that expect an error leave these null; the loop skips them before the names are
    // compared.
    const char *family = nullptr, *full = nullptr;
    int format = 0, weight = 0;
  } cases[] = {
      {ttc, 0, "Sfnt Coll", "Sfnt Coll Regular", 32, 400},
      {ttc + "|0", 0, "Sfnt Coll", "Sfnt Coll Regular", 32, 400},
      {ttc + "|1", 0, "Sfnt Coll", "Sfnt Coll Bold", 32, 700},
      {ttc + "|002", 0, "Sfnt Other", "Sfnt Other Italic", 65, 400},
      {ttc + "|3", -301},
      {ttc + "|1000", -301},  // not a face number: the path names no file
      {ttc + "|", -301},
      {ttc + "|x", -301},
      {ttf + "|0", 0, "Sfnt Base", "Sfnt Base Regular", 32, 400},
      {ttf + "|1", -301},
      {missing + "|1", -302},
      {FixturePath("type1/monotype.pfm") + "|0", -301},
  };
  Describer describe;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    FontDescription d;
    std::memset(&d, 0, sizeof d);
    ASSERT_EQ(describe(c.path, 2, &d), c.result);
    if (c.result != 0) continue;
    EXPECT_STREQ(d.FamilyName, c.family);
    EXPECT_STREQ(d.FullName, c.full);
    EXPECT_EQ(d.FormatCode, c.format);
    EXPECT_EQ(d.Weight, c.weight);
    // Without a selector, find returns npos and substr keeps the whole path, so one comparison
    // serves both kinds of row.
    EXPECT_EQ(c.path.substr(0, c.path.find('|')), d.FontFile) << "the face's file is the collection";
    EXPECT_STREQ(d.MetricsFile, "");
  }
}

namespace {
// The family (lfFaceName) and full name of every face GDI lists, one family after another.
struct ListedName {
  std::string family, full;
};
// Returning nonzero keeps the enumeration going; a 0 would end it after the first family.
int CALLBACK CollectFamily(const LOGFONTA* lf, const TEXTMETRICA*, DWORD, LPARAM param) {
  reinterpret_cast<std::vector<std::string>*>(param)->push_back(lf->lfFaceName);
  return 1;
}
int CALLBACK CollectFace(const LOGFONTA* lf, const TEXTMETRICA*, DWORD, LPARAM param) {
  // GDI passes an ENUMLOGFONTEXA through the LOGFONTA pointer, and the full name is found only in
  // that larger structure.
  const auto* face = reinterpret_cast<const ENUMLOGFONTEXA*>(lf);
  reinterpret_cast<std::vector<ListedName>*>(param)->push_back(
      {lf->lfFaceName, reinterpret_cast<const char*>(face->elfFullName)});
  return 1;
}
// Works in two passes: an empty face name lists the families, then a query for each family lists
// its faces. A family reported more than once yields repeated entries, which do no harm because
// the caller only asks whether a pair is present.
std::vector<ListedName> ListedFaces() {
  HDC dc = GetDC(nullptr);
  LOGFONTA query = {};
  query.lfCharSet = DEFAULT_CHARSET;
  std::vector<std::string> families;
  EnumFontFamiliesExA(dc, &query, CollectFamily, LPARAM(&families), 0);
  std::vector<ListedName> faces;
  for (const std::string& family : families) {
    // lstrcpynA copies at most LF_FACESIZE - 1 characters and adds the terminator, so the name
    // fits the field.
    lstrcpynA(query.lfFaceName, family.c_str(), LF_FACESIZE);
    EnumFontFamiliesExA(dc, &query, CollectFace, LPARAM(&faces), 0);
  }
  ReleaseDC(nullptr, dc);
  return faces;
}
}  // namespace

// Fonts this process loads are described under the names GDI lists them by: every face of a
// collection, and a Windows family too long for its field cut as lfFaceName holds it.
TEST(GetFontData, NamesAsGdiListsTheFontsLoaded) {
  const struct {
    std::string path;
    int faces;
  } files[] = {{FixturePath("sfnt/fb_collection.ttc"), 3}, {FixturePath("sfnt/fb_long_family.ttf"), 1}};
  // AddFontResourceExA returns the number of faces it loaded, which is checked against the table.
  // The loading has to come before ListedFaces, which takes a snapshot.
  for (const auto& f : files) ASSERT_EQ(AddFontResourceExA(f.path.c_str(), FR_PRIVATE, nullptr), f.faces) << f.path;
  const std::vector<ListedName> listed = ListedFaces();
  Describer describe;
  int described = 0;
  for (const auto& f : files) {
    for (int face = 0; face < f.faces; ++face) {
      const std::string named = f.path + "|" + std::to_string(face);
      FontDescription d;
      ASSERT_EQ(describe(named, 2, &d), 0) << named;
      bool found = false;
      // Both names must match within the same listed entry; a family from one face and a full name
      // from another do not count.
      for (const ListedName& l : listed) found = found || (l.family == d.FamilyName && l.full == d.FullName);
      EXPECT_TRUE(found) << named << ": " << d.FamilyName << " / " << d.FullName << " is not listed";
      ++described;
    }
  }
  // Three faces of the collection plus one of the single font.
  EXPECT_EQ(described, 4);
  // The flags must be the ones used for loading, or the fonts are not removed.
  for (const auto& f : files) RemoveFontResourceExA(f.path.c_str(), FR_PRIVATE, nullptr);
}

TEST(GetFontData, LevelOneLeavesTheExtendedPartAlone) {
  Describer describe;
  FontDescription d;
  std::memset(&d, 0x5A, sizeof d);
  ASSERT_EQ(describe(kDejaVu, 1, &d), 0);
  EXPECT_STREQ(d.FamilyName, "DejaVu Sans");
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&d);
  // Each byte from kDescriptionBasicSize to the end must still hold the filler, so a level 1 call
  // may be given a buffer that ends there.
  for (size_t i = kDescriptionBasicSize; i < sizeof d; ++i) ASSERT_EQ(bytes[i], 0x5A) << "byte " << i;
}

// Only the outline path is passed in; the metrics have to be found in the PFM folder beside it,
// and the names then come out filled.
TEST(GetFontData, Type1FontFoundFromItsOutlineFile) {
  Type1Layout font;
  Describer describe;
  FontDescription d;
  ASSERT_EQ(describe(font.outline, 2, &d), 0);
  EXPECT_EQ(d.FormatCode, 17);
  EXPECT_STREQ(d.FamilyName, "Gxtype Serif");
  EXPECT_STREQ(d.FullName, "GxtypeSerif-Roman");
  EXPECT_STREQ(d.StyleName, "");
  // The companions are named as the locator builds them (".pfb", ".pfm"): same files, any case.
  EXPECT_EQ(lstrcmpiA(font.outline.c_str(), d.FontFile), 0) << d.FontFile;
  EXPECT_EQ(lstrcmpiA(font.metrics.c_str(), d.MetricsFile), 0) << d.MetricsFile;
  EXPECT_STREQ(d.ExtraFile, "");
  EXPECT_STREQ(d.VendorName, "Monotype");
  EXPECT_EQ(d.Installed, 0) << "Wine lists no Type 1 faces";
}

// The same file is described before and after it is loaded, through the same library instance, so
// an answer remembered from the first call would fail the second check.
TEST(GetFontData, InstalledComesFromWhatWindowsListsNow) {
  Describer describe;
  FontDescription d;
  ASSERT_EQ(describe(kDejaVu, 1, &d), 0);
  EXPECT_EQ(d.Installed, 0);
  ASSERT_GT(AddFontResourceA(kDejaVu.c_str()), 0);
  ASSERT_EQ(describe(kDejaVu, 1, &d), 0);
  EXPECT_EQ(d.Installed, 1);
  RemoveFontResourceA(kDejaVu.c_str());
}

TEST(GetFontData, NeedsNoDatabase) {
  Describer describe;
  FontDescription d;
  ASSERT_EQ(describe(kDejaVu, 1, &d), 0);
  // The deletion must succeed, which also proves that the database existed until now. The next
  // describe call then runs without it.
  ASSERT_TRUE(DeleteFileA(OwnDatabasePath().c_str()));
  EXPECT_EQ(describe(kDejaVu, 1, &d), 0);
  auto total = describe.lib.Get<gxGetTotalFileSizeFn>("gxGetTotalFileSize");
  unsigned sum = 7;
  // The list is empty, yet the call returns -5 instead of 0, so the database check comes before
  // the list is looked at. The sum keeps its 7.
  EXPECT_EQ(total("\0", &sum), -5) << "the size export runs the database check";
  EXPECT_EQ(sum, 7u);
}

TEST(GetTotalFileSize, SumsEveryFileOfEachFont) {
  Type1Layout font;
  std::string folder = MakeTempFolder("sizes");
  std::string list;
  // Each path ends with a NUL and one more NUL closes the list. The missing font and the text file
  // are there to show that they add nothing and do not make the call fail.
  for (const std::string& p : {kDejaVu, font.metrics, folder + "\\MISSING.TTF", folder + "\\NOTES.TXT",
                               font.outline})
    list += p + '\0';
  list += '\0';
  Library lib;
  unsigned total = 0;
  ASSERT_EQ(lib.Get<gxGetTotalFileSizeFn>("gxGetTotalFileSize")(list.c_str(), &total), 0);
  // The Type 1 font is named twice (metrics and outline) and counts twice.
  EXPECT_EQ(total, SizeOf(kDejaVu) + 2 * (SizeOf(font.metrics) + SizeOf(font.outline)));
}

TEST(GetTotalFileSize, EmptyListIsZero) {
  Library lib;
  unsigned total = 99;
  // The literal holds its written NUL plus the implicit one, which makes a properly closed empty
  // list. Starting from 99 shows that the call stores the 0 itself.
  ASSERT_EQ(lib.Get<gxGetTotalFileSizeFn>("gxGetTotalFileSize")("\0", &total), 0);
  EXPECT_EQ(total, 0u);
}
