// Real font files described through the real DLL, field by field against the
// expectations that fontTools worked out for the same files at fixture time; each face of
// a collection named by its number.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "common/wine_paths.h"
#include "dll/library.h"
#include "da3zor.h"

namespace {
// Splits one row of the table at its tabs, keeping empty fields so that each value stays at its
// column's index; an empty line gives no fields.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, '\t')) fields.push_back(field);
  // std::getline reports no field after a final tab: "a\tb\t" yields two, and this adds the empty
  // third, without which the column count check would fail.
  if (!line.empty() && line.back() == '\t') fields.push_back("");
  return fields;
}

std::string Hex(const uint8_t* bytes, size_t n) {
  std::string out;
  // Two hex digits and the terminating null.
  char b[3];
  for (size_t i = 0; i < n; ++i) std::snprintf(b, sizeof b, "%02x", bytes[i]), out += b;
  return out;
}

const char* const kVendors[] = {"",          "Quarrytek", "Adobe",    "Monotype",         "Corel",
                                "URW",       "Letraset",  "Agfa",     "Bigelow & Holmes", "Font Bureau",
                                "Microsoft", "Miles Inc.", "Galapagos Design Group"};

// Maps 1 to 12 to a name and other numbers to an empty string; std::stoi throws if the text
// doesn't start with a number.
std::string VendorName(const std::string& index) {
  int n = std::stoi(index);
  return (n >= 1 && n <= 12) ? kVendors[n] : "";
}
}  // namespace

TEST(RealFonts, DescribedAsFontToolsReadsThem) {
  std::string text;
  ASSERT_TRUE(ReadBytes(FixturePath("sfnt/expectations.tsv"), &text));
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);
  const std::vector<std::string> columns = SplitTabs(line);
  ASSERT_EQ(columns.size(), 17u);
  ASSERT_EQ(columns[16], "face");
  Library lib;
  auto describe = lib.Get<gxGetFontDataFn>("gxGetFontData");
  int fonts = 0;
  while (std::getline(lines, line)) {
    const std::vector<std::string> w = SplitTabs(line);
    ASSERT_EQ(w.size(), columns.size()) << line;
    const std::string path = WinePath(w[0]);
    // Face 0 goes by the bare path, face 2 as path|2; FontFile is expected without that suffix in
    // both cases.
    const std::string named = w[16] == "0" ? path : path + "|" + w[16];
    FontDescription d;
    ASSERT_EQ(describe(named.c_str(), 2, &d), 0) << named;
    // The sum wraps modulo 2^32, so 4294967295 + 2 gives 1.
    uint32_t checksum = static_cast<uint32_t>(std::stoul(w[10]) + std::stoul(w[11]));
    // Numbers become decimal text, so one loop can compare them with the table's strings.
    const std::string got[][2] = {
        {d.FamilyName, w[1]},
        {d.StyleName, w[2]},
        {d.FullName, w[3]},
        {std::to_string(d.Weight), w[4]},
        {std::to_string(d.Italic), w[5]},
        {Hex(d.Panose, 10), w[6]},
        {std::to_string(d.AverageWidth), w[7]},
        {std::to_string(d.EmbeddingFlags), w[8]},
        {std::to_string(d.FormatCode), w[9]},
        {std::to_string(d.MetricsChecksum), std::to_string(checksum)},
        {std::to_string(d.Coverage[0]), w[12]},
        {std::to_string(d.Coverage[1]), w[13]},
        {std::to_string(d.Coverage[2]), w[14]},
        {d.VendorName, VendorName(w[15])},
        {d.FontFile, path},
    };
    for (const auto& pair : got) EXPECT_EQ(pair[0], pair[1]) << named;
    ++fonts;
  }
  // Without this, a table holding only its header would pass.
  EXPECT_GT(fonts, 50) << "the real fonts of the fixture expectations";
}
