#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "common/wine_paths.h"
#include "fontfile/locator.h"
#include "sys/files.h"

namespace {

// A folder tree under C:\tmp for one test; files hold a few bytes.
struct Tree {
  std::string root = MakeTempFolder("loc");
  // CreateDirectoryA makes just the last folder of a path, so the path grows by one component per
  // pass: "PS\PFM" creates root\PS, then root\PS\PFM. Its result is ignored because a parent may
  // already stand from an earlier call.
  std::string Dir(const std::string& rel) const {
    std::string path = root;
    size_t at = 0;
    while (at <= rel.size()) {
      size_t end = rel.find('\\', at);
      if (end == std::string::npos) end = rel.size();
      path += "\\" + rel.substr(at, end - at);
      CreateDirectoryA(path.c_str(), nullptr);
      // Steps over the separator; after the last component this is rel.size() + 1, which ends the
      // loop.
      at = end + 1;
    }
    return path;
  }
  std::string File(const std::string& rel) const {
    size_t slash = rel.rfind('\\');
    // A name without a backslash lies directly in root, which needs no folder made.
    if (slash != std::string::npos) Dir(rel.substr(0, slash));
    std::string path = root + "\\" + rel;
    EXPECT_TRUE(WriteBytes(path, "font", 4)) << path;
    return path;
  }
  std::string Path(const std::string& rel) const { return root + "\\" + rel; }
};

// Clearing the record makes its strings empty and its format code 0, so a test can tell what a
// call stored from what it left alone.
FontFileRecord Zeroed() {
  FontFileRecord r;
  std::memset(&r, 0, sizeof r);
  return r;
}

::testing::AssertionResult SamePath(const std::string& expected, const char* actual) {
  // Letter case is ignored, as in Windows file names, so a found path may differ from the expected
  // one in case.
  if (lstrcmpiA(expected.c_str(), actual) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "expected " << expected << ", got " << actual;
}

bool InParent(const FontFileRecord& r) { return (r.Record.Flags & record_flags::OutlineInParentFolder) != 0; }

std::string CurrentDirectory() {
  char current[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, current);
  return current;
}

// Makes a folder the current directory for one test and restores the former one.
struct InDirectory {
  // Member initialisers run before the constructor's body, so the former directory is read before
  // the switch.
  std::string former = CurrentDirectory();
  explicit InDirectory(const std::string& folder) { EXPECT_TRUE(SetCurrentDirectoryA(folder.c_str())) << folder; }
  ~InDirectory() { SetCurrentDirectoryA(former.c_str()); }
};

// Holds copies of the paths as strings, so a result outlives the record it came from and two
// results can be compared.
struct Classified {
  bool ok;
  uint8_t format;
  std::string filePath, outlinePath;
};
Classified Classify(const std::string& path) {
  FontFileRecord r = Zeroed();
  bool ok = ClassifyFontPath(path.c_str(), &r);
  return {ok, r.Record.FormatCode, r.FilePath, r.OutlinePath};
}

}  // namespace

TEST(Locator, TrueTypeAndOpenTypeAreNotLookedForOnDisk) {
  struct Case {
    const char* path;
    uint8_t format;
  } cases[] = {{"C:\\FONTS\\ARIAL.TTF", 32},   {"D:\\X\\FONT.OTF", 66},      {"C:\\nowhere\\font.TtF", 32},
               {"C:\\FONTS\\CAMBRIA.TTC", 32}, {"D:\\X\\Source.otc", 66},    {"C:\\nowhere\\font.tTc", 32}};
  for (const Case& c : cases) {
    FontFileRecord r = Zeroed();
    EXPECT_EQ(IdentifyFontFile(c.path, &r), 0) << c.path;
    EXPECT_EQ(r.Record.FormatCode, c.format) << c.path;
    EXPECT_STREQ(r.FilePath, c.path);
    EXPECT_TRUE(IsSfntFilePath(c.path)) << c.path;
  }
  for (const char* other : {"C:\\PS\\TIMES.PFB", "C:\\PS\\TIMES.PFM", "C:\\FONTS\\ARIAL.TT_", "C:\\FONTS\\ttc", ""})
    EXPECT_FALSE(IsSfntFilePath(other)) << other;
}

TEST(Locator, MetricsInSubfolderFindsOutlineInParent) {
  Tree t;
  std::string pfm = t.File("PS\\PFM\\TIMES.PFM");
  t.File("PS\\TIMES.PFB");
  FontFileRecord r = Zeroed();
  ASSERT_TRUE(ClassifyFontPath(pfm.c_str(), &r));
  EXPECT_EQ(r.Record.FormatCode, 17);
  EXPECT_TRUE(SamePath(pfm, r.FilePath));
  EXPECT_TRUE(SamePath(t.Path("PS\\TIMES.PFB"), r.OutlinePath));  // "..\" resolved
  EXPECT_TRUE(InParent(r));
  EXPECT_STREQ(r.MultipleMasterPath, "");
}

TEST(Locator, NamingTheOutlineFindsMetricsOneFolderDown) {
  Tree t;
  t.Dir("PS\\AFM");  // listed first or not, it holds no metrics
  t.File("PS\\PFM\\TIMES.PFM");
  std::string pfb = t.File("PS\\TIMES.PFB");
  // The record's own FilePath as the path: the search rewrites it.
  FontFileRecord r = Zeroed();
  std::strcpy(r.FilePath, pfb.c_str());
  ASSERT_TRUE(ClassifyFontPath(r.FilePath, &r));
  EXPECT_EQ(r.Record.FormatCode, 17);
  EXPECT_TRUE(SamePath(t.Path("PS\\PFM\\TIMES.PFM"), r.FilePath));
  EXPECT_TRUE(SamePath(pfb, r.OutlinePath));
  EXPECT_TRUE(InParent(r));
}

TEST(Locator, OutlineBesideMetrics) {
  Tree t;
  std::string pfm = t.File("A.pfm");
  t.File("A.pfb");
  FontFileRecord r = Zeroed();
  ASSERT_TRUE(ClassifyFontPath(pfm.c_str(), &r));
  EXPECT_EQ(r.Record.FormatCode, 17);
  EXPECT_TRUE(SamePath(t.Path("A.pfb"), r.OutlinePath));
  EXPECT_FALSE(InParent(r));
}

TEST(Locator, MultipleMasterFileBesideMetrics) {
  Tree t;
  std::string pfm = t.File("MM.PFM");
  t.File("MM.PFB");
  t.File("MM.MMM");
  FontFileRecord r = Zeroed();
  ASSERT_TRUE(ClassifyFontPath(pfm.c_str(), &r));
  // The .MMM file beside the metrics raises the code from 17 to 18.
  EXPECT_EQ(r.Record.FormatCode, 18);
  EXPECT_TRUE(SamePath(t.Path("MM.MMM"), r.MultipleMasterPath));
}

// The outline may come from the parent folder, but the .MMM file must lie beside the metrics, so
// the code stays 17.
TEST(Locator, MultipleMasterFileInParentOnlyDoesNotCount) {
  Tree t;
  std::string pfm = t.File("PFM\\MM.PFM");
  t.File("MM.PFB");
  t.File("MM.MMM");
  FontFileRecord r = Zeroed();
  ASSERT_TRUE(ClassifyFontPath(pfm.c_str(), &r));
  EXPECT_EQ(r.Record.FormatCode, 17);
  EXPECT_STREQ(r.MultipleMasterPath, "");
}

// A .pss file serves as the outline with code 20, beside the metrics or in the parent folder.
// Where a .pfb exists too, as for D, the .pfb wins and the code is 17.
TEST(Locator, PssOutlineStub) {
  Tree t;
  std::string beside = t.File("B.pfm");
  t.File("B.pss");
  std::string below = t.File("PFM\\C.pfm");
  t.File("C.pss");
  std::string both = t.File("D.pfm");
  t.File("D.pss");
  t.File("D.pfb");
  struct Case {
    std::string path, outline;
    uint8_t format;
    bool inParent;
  } cases[] = {{beside, t.Path("B.pss"), 20, false}, {below, t.Path("C.pss"), 20, true},
               {both, t.Path("D.pfb"), 17, false}};
  for (const Case& c : cases) {
    FontFileRecord r = Zeroed();
    ASSERT_TRUE(ClassifyFontPath(c.path.c_str(), &r)) << c.path;
    EXPECT_EQ(r.Record.FormatCode, c.format) << c.path;
    EXPECT_TRUE(SamePath(c.outline, r.OutlinePath));
    EXPECT_EQ(InParent(r), c.inParent) << c.path;
  }
}

TEST(Locator, MetricsTwoLevelsDownOrInDotFoldersAreNotFound) {
  Tree t;
  std::string deep = t.File("E.pfb");
  t.File("x\\y\\E.pfm");
  std::string dotted = t.File("F.pfb");
  t.File(".hidden\\F.pfm");
  // An outline stub beside F.pfb does not make up for the missing metrics.
  t.File("F.pss");
  for (const std::string& path : {deep, dotted}) {
    FontFileRecord r = Zeroed();
    EXPECT_EQ(IdentifyFontFile(path.c_str(), &r), -13) << path;
    EXPECT_EQ(r.Record.FormatCode, 0) << path;
  }
}

TEST(Locator, MetricsWithoutOutlineIsRefused) {
  Tree t;
  std::string pfm = t.File("G.pfm");
  // A multiple master file does not replace the outline.
  t.File("G.mmm");
  FontFileRecord r = Zeroed();
  EXPECT_FALSE(ClassifyFontPath(pfm.c_str(), &r));
  EXPECT_EQ(r.Record.FormatCode, 0);
  EXPECT_TRUE(SamePath(pfm, r.FilePath));
  // Any other extension is a Type 1 part too: the ".pfm" beside decides.
  t.File("G.pfb");
  // The refused call left its path in the record, so it is cleared before reuse.
  r = Zeroed();
  // G.afm itself is never created. G.pfm, G.pfb and the earlier G.mmm are found by the shared
  // stem, hence 18; H has no files at all.
  EXPECT_EQ(IdentifyFontFile(t.Path("G.afm").c_str(), &r), 0);
  EXPECT_EQ(r.Record.FormatCode, 18);
  r = Zeroed();
  EXPECT_EQ(IdentifyFontFile(t.Path("H.afm").c_str(), &r), -13);
}

TEST(Locator, OverlongPathsNameNoFile) {
  Tree t;
  // 3 + 300 + 4 = 307 characters, beyond MAX_PATH (260), so even the .ttf extension is not
  // accepted.
  std::string longPath = "C:\\" + std::string(300, 'a') + ".ttf";
  FontFileRecord r = Zeroed();
  EXPECT_EQ(IdentifyFontFile(longPath.c_str(), &r), -13);
  EXPECT_FALSE(FileExists(longPath.c_str()));
  // A 259-character ".pf" path: its ".pfm" would be 260 characters and is never built.
  std::string stem = t.root + "\\";
  // The filler takes what the stem and the three characters of ".pf" leave of 259, the longest
  // path that fits MAX_PATH with its terminator.
  std::string pf = stem + std::string(259 - stem.size() - 3, 'b') + ".pf";
  ASSERT_EQ(pf.size(), 259u);
  r = Zeroed();
  EXPECT_EQ(IdentifyFontFile(pf.c_str(), &r), -13);
}

TEST(Locator, FileExistsOnlyForFiles) {
  Tree t;
  std::string file = t.File("I.pfm");
  std::string folder = t.Dir("J");
  EXPECT_TRUE(FileExists(file.c_str()));
  EXPECT_FALSE(FileExists(folder.c_str()));
  EXPECT_FALSE(FileExists(t.Path("missing.pfm").c_str()));
}

TEST(Locator, TheSubfolderSearchLeavesTheCurrentDirectoryAlone) {
  Tree t;
  t.File("A.pfm");
  t.File("A.pfb");
  t.File("PS\\PFM\\TIMES.PFM");
  std::string pfb = t.File("PS\\TIMES.PFB");
  InDirectory inRoot(t.root);

  const Classified before = Classify("A.pfb");
  ASSERT_TRUE(before.ok);
  EXPECT_EQ(before.format, 17);
  // A relative path in gives a relative metrics path out, while the outline path comes back in
  // full.
  EXPECT_EQ(before.filePath, "A.pfm");
  EXPECT_TRUE(SamePath(t.Path("A.pfb"), before.outlinePath.c_str()));

  // A full path whose metrics file lies one folder down: the search lists PS.
  const Classified deep = Classify(pfb);
  ASSERT_TRUE(deep.ok);
  EXPECT_TRUE(SamePath(t.Path("PS\\PFM\\TIMES.PFM"), deep.filePath.c_str()));
  EXPECT_TRUE(SamePath(t.root, CurrentDirectory().c_str()));

  // A relative path through the same search: the subfolder is found under the current directory.
  const Classified relative = Classify("PS\\TIMES.PFB");
  ASSERT_TRUE(relative.ok);
  EXPECT_TRUE(SamePath("PS\\PFM\\TIMES.PFM", relative.filePath.c_str()));
  EXPECT_TRUE(SamePath(pfb, relative.outlinePath.c_str()));
  EXPECT_TRUE(SamePath(t.root, CurrentDirectory().c_str()));

  // Repeats the first call: had a search moved the current directory, this relative name would
  // resolve elsewhere.
  const Classified after = Classify("A.pfb");
  EXPECT_EQ(after.ok, before.ok);
  EXPECT_EQ(after.format, before.format);
  EXPECT_EQ(after.filePath, before.filePath);
  EXPECT_EQ(after.outlinePath, before.outlinePath);
}

// The listing order depends on the file system, so the test lists the folder itself rather than
// assume that B comes before C.
TEST(Locator, SubfoldersAreSearchedInListingOrderSkippingDotFolders) {
  Tree t;
  t.Dir(".A");
  t.File(".A\\K.pfm");  // never searched
  t.File("B\\K.pfm");
  t.File("C\\K.pfm");
  std::string pfb = t.File("K.pfb");
  // The first subfolder that the listing names and that holds the metrics file wins.
  std::string first;
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA((t.root + "\\*.*").c_str(), &entry);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  do {
    // The dot test also drops the "." and ".." entries. B and C both hold K.pfm, so the first
    // remaining folder must be the winner.
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && entry.cFileName[0] != '.' && first.empty())
      first = entry.cFileName;
  } while (FindNextFileA(find, &entry));
  FindClose(find);
  const Classified c = Classify(pfb);
  ASSERT_TRUE(c.ok);
  EXPECT_TRUE(SamePath(t.Path(first + "\\K.pfm"), c.filePath.c_str()));
}
