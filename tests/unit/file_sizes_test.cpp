/*
 * Tests how TotalFileSize adds up the sizes of the font files named in a list, and how
 * FontFileSetSize sizes the files of one record. Each test writes files of known length into a
 * temporary folder and compares sums. Total turns a vector of paths into the list the export
 * reads, so most tests name files as plain strings. The output starts at an odd value where a test
 * must tell a written zero from an untouched variable.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/wine_paths.h"
#include "fontfile/file_sizes.h"

namespace {

// Hands the path back so that a test can create a file and name it in one expression.
std::string FileOfSize(const std::string& path, size_t size) {
  std::vector<char> bytes(size, 'f');
  EXPECT_TRUE(WriteBytes(path, bytes.data(), bytes.size())) << path;
  return path;
}

// The path list of the export: each path with its NUL, then an empty string.
std::string PathList(const std::vector<std::string>& paths) {
  // A std::string keeps embedded NULs, so "a" and "b" become a, NUL, b, NUL, NUL. The last NUL is
  // the empty string that ends the list.
  std::string list;
  for (const std::string& p : paths) list += p + '\0';
  return list + '\0';
}

int32_t Total(const std::vector<std::string>& paths, uint32_t* total) {
  std::string list = PathList(paths);
  return TotalFileSize(list.c_str(), total);
}

}  // namespace

TEST(FileSizes, EmptyListAndFilesThatAddNothing) {
  std::string folder = MakeTempFolder("size");
  std::string lonePfb = FileOfSize(folder + "\\LONE.PFB", 3000);  // no ".pfm": not a font
  FileOfSize(folder + "\\notes.txt", 500);
  uint32_t total = 12345;
  // An empty list is no error: it returns 0 and sets the total to 0.
  EXPECT_EQ(TotalFileSize("\0", &total), 0);
  EXPECT_EQ(total, 0u);
  total = 12345;
  EXPECT_EQ(Total({folder + "\\missing.ttf", lonePfb, folder + "\\notes.txt"}, &total), 0);
  EXPECT_EQ(total, 0u);
}

TEST(FileSizes, TrueTypeAndType1Fonts) {
  std::string folder = MakeTempFolder("size");
  std::string ttf = FileOfSize(folder + "\\Face.ttf", 7000);
  CreateDirectoryA((folder + "\\PFM").c_str(), nullptr);
  // The metrics file lies in a PFM folder below its outline, and either file must lead to the
  // other.
  std::string pfm = FileOfSize(folder + "\\PFM\\TIMES.PFM", 1500);
  std::string pfb = FileOfSize(folder + "\\TIMES.PFB", 40000);
  uint32_t total = 0;
  EXPECT_EQ(Total({ttf}, &total), 0);
  EXPECT_EQ(total, 7000u);
  // Naming both files of one font counts the font twice.
  EXPECT_EQ(Total({pfm, pfb}, &total), 0);
  // The total still held 7000 from the call before, so the result, 83000, also shows that each
  // call starts afresh.
  EXPECT_EQ(total, 2u * (1500u + 40000u));
}

TEST(FileSizes, MultipleMasterCountsAllThreeFiles) {
  std::string folder = MakeTempFolder("size");
  std::string pfm = FileOfSize(folder + "\\MM.pfm", 10000);
  FileOfSize(folder + "\\MM.pfb", 50000);
  FileOfSize(folder + "\\MM.mmm", 2000);
  uint32_t total = 0;
  EXPECT_EQ(Total({pfm}, &total), 0);
  // Only the ".pfm" is named; its 10000 bytes bring in 50000 and 2000 from the files beside it.
  EXPECT_EQ(total, 62000u);

  FontFileRecord record;
  std::memset(&record, 0, sizeof record);
  record.Record.FormatCode = 17;  // not a multiple master: the ".mmm" is not counted
  std::strcpy(record.FilePath, pfm.c_str());
  std::strcpy(record.OutlinePath, (folder + "\\MM.pfb").c_str());
  std::strcpy(record.MultipleMasterPath, (folder + "\\MM.mmm").c_str());
  EXPECT_EQ(FontFileSetSize(record), 60000u);
  record.Record.FormatCode = 32;  // TrueType: only FilePath
  EXPECT_EQ(FontFileSetSize(record), 10000u);
}

TEST(FileSizes, FaultLeavesTheTotalAlone) {
  uint32_t total = 777;
  // A missing list or a missing output returns -1, and the caller's total keeps its old value.
  EXPECT_EQ(TotalFileSize(nullptr, &total), -1);
  EXPECT_EQ(total, 777u);
  EXPECT_EQ(TotalFileSize("\0", nullptr), -1);
}
