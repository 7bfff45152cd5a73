// Damaged and hostile sfnt files: truncations, bad directory entries, bad counts.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fontfile/sfnt_reader.h"
#include "native_support.h"

namespace {



// A file that cannot be read is recorded as a failure here, but the function still returns the
// empty vector and the calling test goes on.
std::vector<uint8_t> Fixture(const std::string& name) {
  std::vector<uint8_t> bytes = FixtureBytes("sfnt/" + name);
  EXPECT_FALSE(bytes.empty()) << name;
  return bytes;
}

// Reads only the first size bytes, so a test can cut a font without copying it. The record is
// cleared first and carries nothing over from an earlier call. The environment is built once and
// shared by all calls, which matters when every prefix of a file is read.
bool Read(const std::vector<uint8_t>& bytes, size_t size, FontFileRecord* record) {
  static TestEnv testEnv;
  *record = {};
  MemoryBytes memory{bytes.data(), uint32_t(size)};
  return ReadSfnt(MemorySource(&memory), testEnv.env, record);
}

// Numbers in an sfnt file are big-endian. The casts come before the shifts, so that a top byte of
// 0x80 or more is not shifted into the sign of an int.
uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
  return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}
void PutU32(std::vector<uint8_t>* b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*b)[at + i] = uint8_t(v >> (24 - 8 * i));
}
void PutU16(std::vector<uint8_t>* b, size_t at, uint16_t v) {
  (*b)[at] = uint8_t(v >> 8);
  (*b)[at + 1] = uint8_t(v);
}

// Gives the position of the 16-byte directory entry, not of the table: callers patch the offset at
// +8 and the length at +12. The table count is at byte 4 and the entries start at byte 12.
size_t EntryAt(const std::vector<uint8_t>& font, const char* tag) {
  const size_t count = (font[4] << 8) | font[5];
  for (size_t i = 0; i < count; ++i)
    if (std::memcmp(&font[12 + 16 * i], tag, 4) == 0) return 12 + 16 * i;
  ADD_FAILURE() << "no table " << tag;
  return 0;
}

// The end of the table that reaches furthest: no shorter prefix can pass the directory check.
size_t FurthestTableEnd(const std::vector<uint8_t>& font) {
  const size_t count = (font[4] << 8) | font[5];
  size_t end = 0;
  for (size_t i = 0; i < count; ++i) {
    const size_t at = 12 + 16 * i;
    // The offset is widened before the addition, so with a 64-bit size_t the sum cannot wrap as a
    // 32-bit one would.
    end = std::max<size_t>(end, size_t(U32At(font, at + 8)) + U32At(font, at + 12));
  }
  return end;
}

TEST(SfntDamaged, EveryPrefixOfAValidFont) {
  for (const char* file : {"base.ttf", "dsig.ttf", "cmap_all_probes.ttf", "long_family_mac.ttf", "cff_dsig.otf"}) {
    const std::vector<uint8_t> font = Fixture(file);
    const size_t needed = FurthestTableEnd(font);
    ASSERT_LE(needed, font.size());
    for (size_t size = 0; size <= font.size(); ++size) {
      FontFileRecord record;
      const bool ok = Read(font, size, &record);
      // The answer must change exactly once, at the needed size. The assertion ends the test at
      // the first wrong prefix instead of reporting thousands.
      ASSERT_EQ(ok, size >= needed) << file << " cut to " << size;
    }
  }
}

TEST(SfntDamaged, EveryPrefixOfACollection) {
  const std::vector<uint8_t> ttc = Fixture("collection_v2.ttc");
  const uint32_t faces = U32At(ttc, 8);
  ASSERT_EQ(faces, 3u);
  // With 3 faces the header ends at 12 + 4 * 3 = 24.
  const size_t header = 12 + 4 * faces;
  static TestEnv testEnv;
  for (uint32_t face = 0; face < faces; ++face) {
    // The face needs the header's offsets, its directory and its tables.
    const size_t at = U32At(ttc, 12 + 4 * face);
    const size_t count = (ttc[at + 4] << 8) | ttc[at + 5];
    size_t needed = std::max(header, at + 12 + 16 * count);
    for (size_t i = 0; i < count; ++i) {
      const size_t entry = at + 12 + 16 * i;
      // Table offsets in a collection count from the start of the file, so the face's own position
      // is not added.
      needed = std::max<size_t>(needed, size_t(U32At(ttc, entry + 8)) + U32At(ttc, entry + 12));
    }
    for (size_t size = 0; size <= ttc.size(); ++size) {
      MemoryBytes memory{ttc.data(), uint32_t(size)};
      FontFileRecord record = {};
      ASSERT_EQ(ReadSfntFace(MemorySource(&memory), testEnv.env, face, &record), size >= needed)
          << "face " << face << " cut to " << size;
      // Counting needs the header alone: 0 faces below 24 bytes and 3 from there on, even while no
      // face can be read yet.
      ASSERT_EQ(CountSfntFaces(MemorySource(&memory)), size >= header ? faces : 0u) << size;
    }
  }
}

TEST(SfntDamaged, DirectoryEntries) {
  const std::vector<uint8_t> base = Fixture("base.ttf");
  const uint32_t size = uint32_t(base.size());
  const struct {
    const char* tag;
    uint32_t offset, length;
    bool ok;
    const char* why;
  } cases[] = {
      {"hmtx", 0, 0, true, "empty table"},
      {"hmtx", size, 0, true, "empty table at the very end"},
      {"hmtx", size - 4, 5, false, "one byte past the end"},
      {"hmtx", 0, 0xFFFFFFFF, true, "sum -1 passes the signed check, the read itself fails"},
      {"hmtx", 0x7FFFFFFF, 1, true, "negative sum passes, nothing to read there"},
      {"hmtx", 0xFFFFFFF0, 0x20, true, "sum wraps to a small number"},
      {"kern", 0x10, 0xFFFFFFF8, true, "wrapping length on 'kern'"},
      {"cmap", 0, size, true, "cmap overlapping the directory"},
      {"head", 0xFFFFFFF0, 0x20, false, "head out of reach"},
      {"name", 0xFFFFFFF0, 0x20, false, "name out of reach"},
      {"OS/2", 0x7FFFFFF0, 0x20, true, "OS/2 out of reach reads as zeros"},
  };
  // The sums are 32-bit and compared as signed. 0xFFFFFFF0 + 0x20 wraps to 0x10 and 0x7FFFFFF0 +
  // 0x20 is negative, so both pass the directory check. What follows depends on the table: the
  // font is refused without 'head' or 'name', but not without the others.
  for (const auto& c : cases) {
    std::vector<uint8_t> font = base;
    const size_t at = EntryAt(font, c.tag);
    PutU32(&font, at + 8, c.offset);
    PutU32(&font, at + 12, c.length);
    FontFileRecord record;
    EXPECT_EQ(Read(font, font.size(), &record), c.ok) << c.why;
  }
}

TEST(SfntDamaged, Os2BeyondTheFileReadsAsZeros) {
  std::vector<uint8_t> font = Fixture("weight_7.ttf");
  const size_t at = EntryAt(font, "OS/2");
  // A length of 16 or more takes the sum to 0x80000000 or beyond, which is negative as a signed
  // number and passes the directory check.
  PutU32(&font, at + 8, 0x7FFFFFF0);
  FontFileRecord record;
  ASSERT_TRUE(Read(font, font.size(), &record));
  // The real 'OS/2' would give 700 and 'head' 400, so 0 can only come from the zeros. The plus
  // copies the field out of the packed record, as the macro takes its arguments by reference.
  EXPECT_EQ(+record.Record.Weight, 0);  // 'head' does not decide: the 'OS/2' read succeeded
  EXPECT_EQ(+record.Record.StyleClass, 0x02);
  EXPECT_EQ(CoverageWord(record.Record, 0), 0x01u);  // from 'cmap' alone: version 0 adds nothing
}

// Only the count changes, the entries stay as they are. 41 is one more than the 40 tables the
// reader accepts.
TEST(SfntDamaged, TableCounts) {
  const std::vector<uint8_t> base = Fixture("base.ttf");
  for (uint16_t count : {0, 1, 41, 0xFFFF}) {
    std::vector<uint8_t> font = base;
    PutU16(&font, 4, count);
    FontFileRecord record;
    EXPECT_FALSE(Read(font, font.size(), &record)) << count;  // 1: only 'OS/2', no 'head'
  }
}

TEST(SfntDamaged, NameTableHeader) {
  const std::vector<uint8_t> base = Fixture("base.ttf");
  const size_t at = EntryAt(base, "name");
  const uint32_t offset = U32At(base, at + 8);
  const struct {
    size_t field;  // 2 count, 4 stringOffset
    uint16_t value;
  } cases[] = {{2, 0}, {2, 1}, {2, 0xFFFF}, {4, 0}, {4, 1}, {4, 0xFFFF}};
  for (const auto& c : cases) {
    std::vector<uint8_t> font = base;
    PutU16(&font, offset + c.field, c.value);
    FontFileRecord record;
    Read(font, font.size(), &record);  // any clean answer; the sanitizers watch the reads
    // Only these two counts have a fixed answer, a refusal. For the other values the read just has
    // to end cleanly.
    if (c.field == 2 && (c.value == 0 || c.value == 0xFFFF)) EXPECT_FALSE(Read(font, font.size(), &record));
  }
}

TEST(SfntDamaged, OverlappingTables) {
  std::vector<uint8_t> font = Fixture("base.ttf");
  const size_t count = (font[4] << 8) | font[5];
  // Every table is the whole file.
  for (size_t i = 0; i < count; ++i) {
    PutU32(&font, 12 + 16 * i + 8, 0);
    PutU32(&font, 12 + 16 * i + 12, uint32_t(font.size()));
  }
  FontFileRecord record;
  // At offset 0 the 'name' header is the file's own start, 00 01 00 00, and its count is bytes 2
  // and 3.
  EXPECT_FALSE(Read(font, font.size(), &record));  // 'name' sees a count of 0
  // 'hmtx' and 'kern' at the same place sum the same words.
  font = Fixture("base.ttf");
  const size_t hmtx = EntryAt(font, "hmtx"), kern = EntryAt(font, "kern");
  // Copies offset and length together; 'kern' keeps its own tag.
  std::memcpy(&font[kern + 8], &font[hmtx + 8], 8);
  ASSERT_TRUE(Read(font, font.size(), &record));
  EXPECT_EQ(+record.Record.KernChecksum, +record.Record.WidthChecksum);
}

}  // namespace
