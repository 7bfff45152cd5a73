/*
 * Checks how the notice is taken from the first text segment of a Type 1 outline and which vendor
 * is then found in it. Bytes come from a fixture or from TextSegment, Extract runs the reader on
 * them in memory, and Vendor searches the result. The tests cover the search range, the cut of
 * long notices, the end of the segment and the exact spelling.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/text.h"
#include "fontfile/pfb_notice.h"
#include "native_support.h"

namespace {

// The returned length and the text found in the buffer are kept apart, so that a test can check
// that they agree.
struct Notice {
  int length;
  std::string text;
};

Notice Extract(const std::vector<uint8_t>& bytes) {
  MemoryBytes memory{bytes.data(), static_cast<uint32_t>(bytes.size())};
  char dest[kNoticeSize];
  // The buffer starts full of "Z", so a missing terminator would show up as text longer than the
  // returned length. FieldLength stops at the end of the buffer in that case.
  std::memset(dest, 'Z', sizeof dest);
  int n = ExtractNoticeText(MemorySource(&memory), dest);
  return {n, std::string(dest, FieldLength(dest, sizeof dest))};
}

uint8_t Vendor(const Notice& notice) {
  static const VendorNames vendors = TestVendorNames();
  // Without a notice there is nothing to search, and the result is the same as for a notice that
  // names no vendor.
  return notice.length > 0 ? DetectVendorInText(notice.text.c_str(), vendors) : kNoVendor;
}

// Builds the 6-byte segment header, 0x80, type 1 and a length with its low byte first, and then
// the text. The length is a separate argument so that it may disagree with the text.
std::vector<uint8_t> TextSegment(const std::string& text, uint32_t length) {
  std::vector<uint8_t> bytes = {0x80, 0x01, uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16),
                                uint8_t(length >> 24)};
  bytes.insert(bytes.end(), text.begin(), text.end());
  return bytes;
}

}  // namespace

TEST(PfbNotice, VendorOfTheOutlineNotice) {
  struct Case {
    const char* file;
    bool found;
    uint8_t vendor;
  } cases[] = {
      {"monotype_agfa.pfb", true, 3},  // the first vendor of the table wins
      {"galapagos.pfb", true, 12},
      {"plain.pfb", true, kNoVendor},
      {"bigelow.pfb", true, 8},
      {"bigelow_lower.pfb", true, kNoVendor},
      {"huge_length.pfb", true, 4},    // the length is capped, not refused
      {"no_notice.pfb", false, kNoVendor},
      {"binary_first.pfb", false, kNoVendor},  // first segment is not text
      {"far_notice.pfb", false, kNoVendor},    // "/Notice" beyond the first 16384 bytes
      {"zero_length.pfb", false, kNoVendor},
      {"header_only.pfb", false, kNoVendor},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = Type1Fixture(c.file);
    ASSERT_FALSE(bytes.empty()) << c.file;
    Notice notice = Extract(bytes);
    EXPECT_EQ(notice.length > 0, c.found) << c.file;
    // Holds for the cases without a notice too: the buffer must then contain an empty string.
    EXPECT_EQ(size_t(notice.length), notice.text.size()) << c.file;
    // Searching backwards from position 0 can match only there, so this tests the prefix.
    if (c.found) EXPECT_EQ(notice.text.rfind("/Notice (", 0), 0u) << c.file;
    EXPECT_EQ(Vendor(notice), c.vendor) << c.file;
  }
}

TEST(PfbNotice, LongNoticeIsCutTo298Characters) {
  Notice far = Extract(Type1Fixture("long_notice.pfb"));
  EXPECT_EQ(far.length, 298);
  EXPECT_EQ(Vendor(far), kNoVendor);  // the vendor stands beyond the cut
  Notice near = Extract(Type1Fixture("long_notice_near.pfb"));
  EXPECT_EQ(near.length, 298);
  EXPECT_EQ(Vendor(near), 10);
}

TEST(PfbNotice, TextEndsBeforeTheLastByteOfTheSegment) {
  // The text is 12 bytes. With a length of 12 the final "e" is left out and the keyword is
  // incomplete; one more byte makes it whole.
  const std::string text = "%!PS\n/Notice";
  // The segment's last byte is never part of the text.
  EXPECT_EQ(Extract(TextSegment(text, uint32_t(text.size()))).length, 0);
  Notice whole = Extract(TextSegment(text + "\n", uint32_t(text.size() + 1)));
  EXPECT_EQ(whole.length, 7);
  EXPECT_EQ(whole.text, "/Notice");
  // A segment that claims more than the file holds reads what there is.
  EXPECT_EQ(Extract(TextSegment(text + " (Agfa)", 5000)).text, "/Notice (Agfa)");
}

TEST(PfbNotice, NoticeSpellingIsExact) {
  // The length of 15 covers the text and its newline, so only the lower-case "n" stands in the way
  // of a match.
  EXPECT_EQ(Extract(TextSegment("/notice (Agfa)\n", 15)).length, 0);
  EXPECT_EQ(Extract({0x80, 0x02, 15, 0, 0, 0}).length, 0);
  EXPECT_EQ(Extract({0x81, 0x01, 15, 0, 0, 0, '/', 'N'}).length, 0);
}
