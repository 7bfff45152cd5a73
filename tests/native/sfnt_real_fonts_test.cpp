// Real fonts of the system and fontBuilder fonts, read by the reader and compared
// field by field with what fontTools found in them when the fixtures were made; every face
// of a collection on its own line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "fontfile/sfnt_reader.h"
#include "native_support.h"

namespace {



std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  std::string field;
  while (std::getline(in, field, '\t')) fields.push_back(field);
  return fields;
}

std::string PanoseHex(const uint8_t* panose) {
  char hex[21];
  for (int i = 0; i < 10; ++i) std::snprintf(hex + 2 * i, 3, "%02x", panose[i]);
  return hex;
}

TEST(SfntRealFonts, MatchFontToolsFieldByField) {
  std::ifstream list(std::string(DA3ZOR_FIXTURE_DIR) + "/sfnt/expectations.tsv");
  ASSERT_TRUE(list.good());
  std::string line;
  std::getline(list, line);
  const std::vector<std::string> columns = SplitTabs(line);
  ASSERT_EQ(columns.size(), 17u);
  ASSERT_EQ(columns.back(), "face");

  const TestEnv testEnv;
  const ReaderEnv& env = testEnv.env;

  int fonts = 0, collectionFaces = 0;
  std::string lastPath;
  std::vector<uint8_t> bytes;
  while (std::getline(list, line)) {
    const std::vector<std::string> want = SplitTabs(line);
    ASSERT_EQ(want.size(), columns.size()) << line;
    if (want[0] != lastPath) bytes = FileBytes(lastPath = want[0]);
    ASSERT_FALSE(bytes.empty()) << want[0];
    MemoryBytes memory{bytes.data(), uint32_t(bytes.size())};
    const uint32_t face = uint32_t(std::stoul(want[16]));
    FontFileRecord record = {};
    ASSERT_TRUE(ReadSfntFace(MemorySource(&memory), env, face, &record)) << want[0] << " face " << face;
    if (IsSfntCollection(MemorySource(&memory))) {
      ++collectionFaces;
      EXPECT_LT(face, CountSfntFaces(MemorySource(&memory))) << want[0];
      // The face is found again by its full name, unless an earlier face has the same one.
      const int32_t found = FindSfntFace(MemorySource(&memory), env, record.FullName);
      EXPECT_GE(found, 0) << want[0];
      EXPECT_LE(found, int32_t(face)) << want[0];
    }
    const FontRecord& r = record.Record;
    const std::string got[] = {
        want[0],
        r.FamilyName,
        record.StyleName,
        record.FullName,
        std::to_string(r.Weight),
        std::to_string(r.Italic),
        PanoseHex(r.Panose),
        std::to_string(r.AverageWidth),
        std::to_string(r.EmbeddingFlags),
        std::to_string(r.FormatCode),
        std::to_string(r.WidthChecksum),
        std::to_string(r.KernChecksum),
        std::to_string(CoverageWord(r, 0)),
        std::to_string(CoverageWord(r, 1)),
        std::to_string(CoverageWord(r, 2)),
        std::to_string(r.VendorIndex),
        want[16],
    };
    for (size_t i = 1; i < columns.size(); ++i)
      EXPECT_EQ(got[i], want[i]) << want[0] << " face " << face << ": " << columns[i];
    ++fonts;
  }
  EXPECT_GE(fonts, 5);            // at least the fontBuilder fonts and the faces of their collection
  EXPECT_GE(collectionFaces, 3);  // the fontBuilder collection
}

}  // namespace

namespace {
struct CountingBytes {
  MemoryBytes memory;
  int reads = 0;
};
bool ReadCounting(void* context, uint32_t offset, void* out, uint32_t count, uint32_t* got) {
  auto* c = static_cast<CountingBytes*>(context);
  ++c->reads;
  const ByteSource inner = MemorySource(&c->memory);
  return inner.readAt(inner.context, offset, out, count, got);
}
}  // namespace

// The directory and the small tables come in few reads: the first read takes the directory
// and whatever lies right after it, and each cluster of the wanted tables comes in one
// (real fonts have at most three clusters: near the directory, before and after the glyphs).
TEST(SfntRealFonts, ReadInAtMostFourReads) {
  std::ifstream list(std::string(DA3ZOR_FIXTURE_DIR) + "/sfnt/expectations.tsv");
  ASSERT_TRUE(list.good());
  std::string line;
  std::getline(list, line);
  const TestEnv testEnv;
  int fonts = 0;
  while (std::getline(list, line)) {
    const std::string path = SplitTabs(line)[0];
    if (path.rfind("/usr/share/fonts/", 0) != 0) continue;  // the system's fonts, not fixtures
    const std::vector<uint8_t> bytes = FileBytes(path);
    ASSERT_FALSE(bytes.empty()) << path;
    CountingBytes counting{{bytes.data(), uint32_t(bytes.size())}};
    const ByteSource source{&counting, ReadCounting, uint32_t(bytes.size())};
    FontFileRecord record = {};
    ASSERT_TRUE(ReadSfnt(source, testEnv.env, &record)) << path;
    EXPECT_LE(counting.reads, 4) << path;  // seven or more, one per table, before
    ++fonts;
  }
  EXPECT_GT(fonts, 10);
}
