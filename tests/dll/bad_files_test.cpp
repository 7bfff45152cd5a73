// Damaged and hostile font files through the real DLL: every one is answered with a
// result code, never a crash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/wine_paths.h"
#include "dll/library.h"
#include "da3zor.h"

namespace {
// Lists the files of one folder without going into subfolders. A folder that is missing gives an
// empty list and no error, so the caller has to check that it saw any files.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> files;
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return files;
  do
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.push_back(folder + "\\" + entry.cFileName);
  while (FindNextFileA(find, &entry));
  FindClose(find);
  return files;
}

// Success or one of two failure codes; anything else, the fault code -1 included, fails the test.
bool IsDescribeResult(int r) { return r == 0 || r == -301 || r == -302; }
}  // namespace

TEST(BadFiles, EveryFixtureAndCorpusFileGetsAResultCode) {
  Library lib;
  auto describe = lib.Get<gxGetFontDataFn>("gxGetFontData");
  size_t seen = 0;
  for (const char* folder : {"sfnt", "type1", "corpus\\sfnt", "corpus\\pfm", "corpus\\pfb_notice"}) {
    for (const std::string& path : FilesIn(FixturePath(folder))) {
      FontDescription d;
      int r = describe(path.c_str(), 2, &d);
      EXPECT_TRUE(IsDescribeResult(r)) << path << " gave " << r;
      ++seen;
    }
  }
  // Guards against passing with nothing tested when the folders are missing or empty.
  EXPECT_GT(seen, 50u) << "the fixtures were not found";
}

TEST(BadFiles, TruncatedRealFontFailsCleanlyAtEveryCut) {
  std::string whole;
  ASSERT_TRUE(ReadBytes(WinePath("/usr/share/fonts/truetype/liberation/LiberationMono-Bold.ttf"), &whole));
  std::string folder = MakeTempFolder("cut");
  Library lib;
  auto describe = lib.Get<gxGetFontDataFn>("gxGetFontData");
  // Cuts inside the directory, inside the first tables, and across the rest of the file.
  std::vector<size_t> cuts;
  // Starts with an empty file and goes on in steps of 7 bytes up to 399.
  for (size_t n = 0; n < 400; n += 7) cuts.push_back(n);
  // About 97 further cuts at most. The step cannot be 0, because a file below 97 bytes never
  // enters the loop that starts at 400.
  for (size_t n = 400; n < whole.size(); n += whole.size() / 97) cuts.push_back(n);
  int described = 0;
  for (size_t n : cuts) {
    std::string path = folder + "\\cut" + std::to_string(n) + ".ttf";
    ASSERT_TRUE(WriteBytes(path, whole.data(), n));
    FontDescription d;
    int r = describe(path.c_str(), 2, &d);
    // Stricter than IsDescribeResult: for these cuts -301 is not accepted.
    EXPECT_TRUE(r == 0 || r == -302) << "cut at " << n << " gave " << r;
    // A cut that loses only data the description does not need may still succeed, so successes are
    // counted and only a full score fails.
    if (r == 0) ++described;
  }
  EXPECT_LT(described, static_cast<int>(cuts.size())) << "short files must not all pass";
  FontDescription d;
  std::string path = folder + "\\whole.ttf";
  ASSERT_TRUE(WriteBytes(path, whole.data(), whole.size()));
  EXPECT_EQ(describe(path.c_str(), 2, &d), 0);
}
