// The sfnt reader's decisions, one small generated font per decision.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "db/database_image.h"
#include "fontfile/sfnt_reader.h"
#include "native_support.h"

namespace {




std::vector<uint8_t> Fixture(const std::string& name) {
  std::vector<uint8_t> bytes = FixtureBytes("sfnt/" + name);
  EXPECT_FALSE(bytes.empty()) << name;
  return bytes;
}

// The reader's answer together with the record it filled, returned by value so that a test can
// hold several results side by side.
struct Outcome {
  bool ok;
  FontFileRecord record;
};

// Reads the bytes as one whole file. The record starts zeroed, so a field the reader leaves alone
// shows up as 0, and many expectations below rest on that.
Outcome ReadBytes(const std::vector<uint8_t>& bytes) {
  static TestEnv testEnv;
  MemoryBytes memory{bytes.data(), uint32_t(bytes.size())};
  Outcome out{false, {}};
  out.ok = ReadSfnt(MemorySource(&memory), testEnv.env, &out.record);
  return out;
}

Outcome ReadFixture(const std::string& name) { return ReadBytes(Fixture(name)); }

uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
  return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}

// Directory entry of a table: its place in the directory, offset and length.
struct Entry {
  size_t at;
  uint32_t offset, length;
};
// Returns the entry's own position as well as the table's, so that a caller can patch the
// directory. A missing tag is recorded as a failure and gives zeros.
Entry FindEntry(const std::vector<uint8_t>& font, const char* tag) {
  const size_t count = (font[4] << 8) | font[5];
  for (size_t i = 0; i < count; ++i) {
    const size_t at = 12 + 16 * i;
    if (std::memcmp(&font[at], tag, 4) == 0) return {at, U32At(font, at + 8), U32At(font, at + 12)};
  }
  ADD_FAILURE() << "no table " << tag;
  return {0, 0, 0};
}

// A source that fails every read that takes in the byte at one offset (a failing disk).
struct FailingAt {
  MemoryBytes memory;
  uint32_t failOffset;
};
// Has the signature of ByteSource::readAt, with the context pointing to a FailingAt. Reads that
// miss the failing byte go on to an ordinary memory source and behave as usual.
bool ReadFailingAt(void* context, uint32_t offset, void* out, uint32_t count, uint32_t* got) {
  auto* f = static_cast<FailingAt*>(context);
  *got = 0;
  // Tests whether failOffset lies in the range read, using a difference because offset + count
  // could wrap. With failOffset 100, a read of 4 bytes at 98 fails, as 2 < 4, while a read of 2
  // bytes at 98 ends just before it and succeeds.
  if (offset <= f->failOffset && f->failOffset - offset < count) return false;
  ByteSource inner = MemorySource(&f->memory);
  return inner.readAt(inner.context, offset, out, count, got);
}

// Makes the first byte of one table unreadable and leaves the directory and the other tables
// readable. With renameTo, the entry gets another tag but still points to the same data. The entry
// is looked up before the renaming, while its old tag is still there.
Outcome ReadWithFailingTable(const std::string& fixture, const char* tag, const char* renameTo = nullptr) {
  static TestEnv testEnv;
  std::vector<uint8_t> bytes = Fixture(fixture);
  const Entry entry = FindEntry(bytes, tag);
  if (renameTo) std::memcpy(&bytes[entry.at], renameTo, 4);
  // The source keeps a pointer to this local, which in turn points into bytes, so both have to
  // live until ReadSfnt returns.
  FailingAt failing{{bytes.data(), uint32_t(bytes.size())}, entry.offset};
  ByteSource source{&failing, ReadFailingAt, uint32_t(bytes.size())};
  Outcome out{false, {}};
  out.ok = ReadSfnt(source, testEnv.env, &out.record);
  return out;
}

TEST(SfntReader, AcceptsOrRefusesTheWholeFile) {
  const struct {
    const char* file;
    bool ok;
  } cases[] = {
      {"base.ttf", true},
      {"tables_40.ttf", true},
      {"tables_41.ttf", false},
      {"no_head.ttf", false},
      {"unitsperem_0.ttf", false},
      {"no_name.ttf", true},
      {"entry_past_end.ttf", false},
      {"name_storage_past_end.ttf", false},
      {"name_count0.ttf", false},
      {"french_only.ttf", false},
      {"long_family_nomac.ttf", true},
      {"long_family_mac.ttf", true},
      {"marlett.ttf", false},
      {"fb_truetype.ttf", true},
      {"cff_dsig.otf", true},
  };
  // Some cases mark a border: 40 tables are accepted and 41 refused, and a font without a 'name'
  // table is accepted while one whose 'name' has a count of 0 is not.
  for (const auto& c : cases) EXPECT_EQ(ReadFixture(c.file).ok, c.ok) << c.file;
}

// Ties the constant to ComputeFamilyKey, so a change in how keys are computed cannot leave it
// stale unnoticed. Both spellings must give the same key because letter case is folded.
TEST(SfntReader, MarlettKeyIsTheKeyOfItsName) {
  EXPECT_EQ(ComputeFamilyKey("MARLETT", Cp1252Codec()), kMarlettFamilyKey);
  EXPECT_EQ(ComputeFamilyKey("marlett", Cp1252Codec()), kMarlettFamilyKey);
}

TEST(SfntReader, NamesAndTheirKeys) {
  Outcome base = ReadFixture("base.ttf");
  ASSERT_TRUE(base.ok);
  EXPECT_STREQ(base.record.Record.FamilyName, "Sfnt Base");
  EXPECT_STREQ(base.record.StyleName, "Regular");
  EXPECT_STREQ(base.record.FullName, "Sfnt Base Regular");
  // The keys are computed from spellings in another letter case than the stored names, which
  // checks the folding too. The plus copies the field out of the packed record, since the macro
  // takes its arguments by reference.
  EXPECT_EQ(+base.record.Record.FamilyKey, ComputeFamilyKey("SFNT BASE", Cp1252Codec()));
  EXPECT_EQ(+base.record.Record.FullNameKey, ComputeFamilyKey("sfnt base regular", Cp1252Codec()));

  // Missing names are not an error: the strings stay empty and the keys stay 0. The record index
  // tests treat a family key of 0 as a deleted record, which no lookup finds.
  Outcome unnamed = ReadFixture("no_name.ttf");
  ASSERT_TRUE(unnamed.ok);
  EXPECT_STREQ(unnamed.record.Record.FamilyName, "");
  EXPECT_EQ(+unnamed.record.Record.FamilyKey, 0u);
  EXPECT_EQ(+unnamed.record.Record.FullNameKey, 0u);

  // A Windows family of 32 code units is not stored; all Macintosh names then replace theirs.
  for (const char* file : {"long_family_mac.ttf", "style_missing_mac.ttf"}) {
    Outcome mac = ReadFixture(file);
    ASSERT_TRUE(mac.ok) << file;
    // Family, style and full name are checked together, as they must all come from the same
    // platform and not be a mix.
    EXPECT_STREQ(mac.record.Record.FamilyName, "Sfnt Mac") << file;
    EXPECT_STREQ(mac.record.StyleName, "Roman") << file;
    EXPECT_STREQ(mac.record.FullName, "Sfnt Mac Roman") << file;
  }
}

TEST(SfntReader, FormatCodeFollowsTheSignature) {
  const struct {
    const char* file;
    uint8_t format;
  } cases[] = {{"base.ttf", 32}, {"dsig.ttf", 65}, {"cff_dsig.otf", 65}};
  // The signature decides, not the kind of outlines: the signed .ttf and the signed .otf both get
  // 65.
  for (const auto& c : cases) {
    Outcome o = ReadFixture(c.file);
    ASSERT_TRUE(o.ok) << c.file;
    EXPECT_EQ(+o.record.Record.FormatCode, c.format) << c.file;
  }
}

TEST(SfntReader, OldStyleWeightClasses) {
  const struct {
    int weightClass;
    uint16_t weight;
  } cases[] = {{4, 350}, {5, 400}, {7, 700}, {0, 0}, {10, 10}, {550, 550}};
  // Classes of one digit are mapped to the usual weight scale, and not simply times 100: 4 becomes
  // 350 and 5 becomes 400. The values 0 and 10, just outside that range, and 550 are kept as they
  // are.
  for (const auto& c : cases) {
    Outcome o = ReadFixture("weight_" + std::to_string(c.weightClass) + ".ttf");
    ASSERT_TRUE(o.ok) << c.weightClass;
    EXPECT_EQ(+o.record.Record.Weight, c.weight) << c.weightClass;
  }
}

TEST(SfntReader, StyleClassFromPanoseOrSymbolName) {
  const struct {
    const char* file;
    uint8_t styleClass;
  } cases[] = {
      {"panose_sans.ttf", style_class::SansSerif},   {"panose_mono.ttf", style_class::Monospaced},
      {"panose_script.ttf", style_class::Script},    {"symbol_family.ttf", style_class::Symbol},
      {"no_os2_macstyle3.ttf", style_class::Unclassified},
      {"no_os2_macstyle3_symbol.ttf", style_class::Symbol},
      {"no_os2_name_before_head.ttf", style_class::Unclassified},
  };
  // For panose_sans.ttf, the two conversions tested near the end of the file give 0x22 and then
  // 0x20. The fonts without 'OS/2' have no Panose to go by, so only a symbol name can lift them
  // out of Unclassified.
  for (const auto& c : cases) {
    Outcome o = ReadFixture(c.file);
    ASSERT_TRUE(o.ok) << c.file;
    EXPECT_EQ(+o.record.Record.StyleClass, c.styleClass) << c.file;
  }
}

// In macStyle, bit 0 means bold and bit 1 italic, so 3 gives weight 700 and Italic 1. Average
// width and Panose have no source in 'head' and stay zero.
TEST(SfntReader, HeadDecidesWithoutOs2) {
  Outcome o = ReadFixture("no_os2_macstyle3.ttf");
  ASSERT_TRUE(o.ok);
  EXPECT_EQ(+o.record.Record.Weight, 700);
  EXPECT_EQ(+o.record.Record.Italic, 1);
  EXPECT_EQ(+o.record.Record.AverageWidth, 0);
  const uint8_t zeros[10] = {};
  EXPECT_EQ(std::memcmp(o.record.Record.Panose, zeros, 10), 0);
}

TEST(SfntReader, Os2Fields) {
  Outcome o = ReadFixture("panose_sans.ttf");
  ASSERT_TRUE(o.ok);
  const uint8_t panose[10] = {2, 11, 5, 3, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(o.record.Record.Panose, panose, 10), 0);
  // The stored width fits a scale of 4096 to the em: 1000 * 4096 / 2048 = 2000.
  EXPECT_EQ(+o.record.Record.AverageWidth, 2000);  // 1000 units of a 2048-unit em
  EXPECT_EQ(+o.record.Record.EmbeddingFlags, 0x08);
  EXPECT_EQ(+o.record.Record.Italic, 0);
  EXPECT_EQ(+o.record.Record.Weight, 400);

  // unitsPerEm 0x8000 is negative as a 16-bit number: the unsigned division gives 0.
  Outcome negative = ReadFixture("unitsperem_8000.ttf");
  // The font is still accepted, unlike one with 0 units per em. Extended with its sign, 0x8000
  // becomes 0xFFFF8000, which is 4,294,934,528 unsigned, and dividing a smaller number by it gives
  // 0.
  ASSERT_TRUE(negative.ok);
  EXPECT_EQ(+negative.record.Record.AverageWidth, 0);
}

TEST(SfntReader, CoverageWords) {
  const struct {
    const char* file;
    uint32_t words[3];
  } cases[] = {
      {"os2_v1_ranges.ttf", {0x11111111, 0x22222222, 0x44444444}},  // range 4, not 3, in word 3
      {"os2_v2_ranges.ttf", {0, 0, 0}},
      {"os2_v0_short.ttf", {0, 0, 0}},
      {"base.ttf", {0x01, 0, 0}},
      {"cmap_basic_latin.ttf", {0x01, 0, 0}},
      {"cmap_cyrillic.ttf", {0x201, 0, 0}},
      {"cmap_all_probes.ttf", {0x281, 0, 0x1C0}},
      {"cmap_symbol_only.ttf", {0, 0, 0}},
      {"cmap_unsorted.ttf", {0x201, 0, 0}},  // U+0130 lies behind the Cyrillic segment
      {"cmap_first_31_wins.ttf", {0x01, 0, 0}},
  };
  // The words are bit sets. 0x201 is bits 0 and 9, 0x281 adds bit 7, and 0x1C0 in the third word
  // is bits 6, 7 and 8. The message counts words from 1, the array from 0.
  for (const auto& c : cases) {
    Outcome o = ReadFixture(c.file);
    ASSERT_TRUE(o.ok) << c.file;
    for (int w = 0; w < 3; ++w) EXPECT_EQ(CoverageWord(o.record.Record, w), c.words[w]) << c.file << " word " << w + 1;
  }
}

TEST(SfntReader, VendorFromNotice) {
  const struct {
    const char* file;
    uint8_t vendor;
  } cases[] = {{"notice_microsoft.ttf", 10}, {"notice_plain.ttf", 255}, {"base.ttf", 0}};
  // The stored index counts from 1: the expected 10 is names[9] of TestVendorNames. That keeps 0
  // free, so it cannot be mistaken for the first vendor, and 255 marks a notice that matches none.
  for (const auto& c : cases) {
    Outcome o = ReadFixture(c.file);
    ASSERT_TRUE(o.ok) << c.file;
    EXPECT_EQ(+o.record.Record.VendorIndex, c.vendor) << c.file;
  }
}

// Separates the tables a font can do without from those it cannot. A read that fails is not the
// same as an 'OS/2' placed beyond the file, which reads as zeros and gives weight 0 in the damaged
// file tests.
TEST(SfntReader, FailedTableReads) {
  // A failed 'OS/2' read leaves weight to 'head' (macStyle 0: 400, not the 700 of OS/2).
  Outcome os2 = ReadWithFailingTable("weight_7.ttf", "OS/2");
  ASSERT_TRUE(os2.ok);
  EXPECT_EQ(+os2.record.Record.Weight, 400);
  EXPECT_EQ(+os2.record.Record.AverageWidth, 0);
  // A second 'OS/2' entry (here in the place of 'cmap') whose read fails undoes the first.
  Outcome second = ReadWithFailingTable("weight_7.ttf", "cmap", "OS/2");
  // The real 'OS/2' entry stands before the renamed one, so its 700 has already been taken when
  // the second read fails. A result of 400 shows that it was dropped again in favour of 'head'.
  ASSERT_TRUE(second.ok);
  EXPECT_EQ(+second.record.Record.Weight, 400);

  Outcome hmtx = ReadWithFailingTable("base.ttf", "hmtx");
  ASSERT_TRUE(hmtx.ok);
  EXPECT_EQ(+hmtx.record.Record.WidthChecksum, 0u);
  // The control for the line above: with a readable 'hmtx' the sum is not 0, so the 0 does come
  // from the failed read.
  EXPECT_NE(+ReadFixture("base.ttf").record.Record.WidthChecksum, 0u);

  Outcome cmap = ReadWithFailingTable("cmap_cyrillic.ttf", "cmap");
  ASSERT_TRUE(cmap.ok);
  // The same font gives 0x201 when its 'cmap' can be read, so both bits come from that table.
  EXPECT_EQ(CoverageWord(cmap.record.Record, 0), 0u);

  // Without 'head' or 'name' data the whole font is refused. An entry that is there but cannot be
  // read counts as an error, whereas a font with no 'name' entry is accepted.
  EXPECT_FALSE(ReadWithFailingTable("base.ttf", "head").ok);
  EXPECT_FALSE(ReadWithFailingTable("base.ttf", "name").ok);
}

// Like ReadBytes, but for one face, counted from 0. A face number equal to the face count or above
// it is refused.
Outcome ReadFace(const std::vector<uint8_t>& bytes, uint32_t face) {
  static TestEnv testEnv;
  MemoryBytes memory{bytes.data(), uint32_t(bytes.size())};
  Outcome out{false, {}};
  out.ok = ReadSfntFace(MemorySource(&memory), testEnv.env, face, &out.record);
  return out;
}

// Gives the face number that ReadFace takes, or -1 when no face has this full name.
int32_t FindFace(const std::vector<uint8_t>& bytes, const char* fullName) {
  static TestEnv testEnv;
  MemoryBytes memory{bytes.data(), uint32_t(bytes.size())};
  return FindSfntFace(MemorySource(&memory), testEnv.env, fullName);
}

uint32_t Faces(const std::vector<uint8_t>& bytes) {
  MemoryBytes memory{bytes.data(), uint32_t(bytes.size())};
  return CountSfntFaces(MemorySource(&memory));
}

// Little-endian words of bytes summed, as the checksums sum a table.
uint32_t WordSum(const std::vector<uint8_t>& bytes) {
  uint32_t sum = 0;
  // Up to three bytes at the end that do not fill a word are left out. The 42 bytes of hmtx below
  // therefore count as ten words, and the last two bytes add nothing.
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
    sum += uint32_t(bytes[i]) | uint32_t(bytes[i + 1]) << 8 | uint32_t(bytes[i + 2]) << 16 | uint32_t(bytes[i + 3]) << 24;
  return sum;
}

// Each face differs from its neighbours in some fields, so data taken from the wrong directory
// shows up. Both header versions must give the same three records.
TEST(SfntCollection, EveryFaceIsReadFromItsOwnDirectory) {
  std::vector<uint8_t> hmtx, boldHmtx;
  for (int i = 1; i < 43; ++i) hmtx.push_back(uint8_t(i));  // the generator's tables
  for (int i = 50; i < 90; ++i) boldHmtx.push_back(uint8_t(i));
  const struct {
    const char *family, *full;
    uint16_t weight;
    uint8_t format;
    uint32_t widthSum, cov1;
    bool kern;
  } faces[] = {
      {"Sfnt Coll", "Sfnt Coll Regular", 400, 32, WordSum(hmtx), 0x01, true},
      {"Sfnt Coll", "Sfnt Coll Bold", 700, 32, WordSum(boldHmtx), 0x01, true},
      {"Sfnt Other", "Sfnt Other Italic", 400, 65, WordSum(hmtx), 0x201, false},  // its own 'DSIG'
  };
  const uint32_t baseKern = ReadFixture("base.ttf").record.Record.KernChecksum;
  // Without this check, a 'kern' that was never summed would compare 0 with 0 and pass.
  ASSERT_NE(baseKern, 0u);
  for (const char* file : {"collection_v1.ttc", "collection_v2.ttc"}) {
    const std::vector<uint8_t> bytes = Fixture(file);
    ASSERT_EQ(Faces(bytes), 3u) << file;
    for (uint32_t i = 0; i < 3; ++i) {
      const Outcome o = ReadFace(bytes, i);
      ASSERT_TRUE(o.ok) << file << " face " << i;
      const FontRecord& r = o.record.Record;
      EXPECT_STREQ(r.FamilyName, faces[i].family) << file << " face " << i;
      EXPECT_STREQ(o.record.FullName, faces[i].full) << file << " face " << i;
      EXPECT_EQ(+r.Weight, faces[i].weight) << file << " face " << i;
      EXPECT_EQ(+r.FormatCode, faces[i].format) << file << " face " << i;
      EXPECT_EQ(+r.WidthChecksum, faces[i].widthSum) << file << " face " << i;
      // The third face has no 'kern' and must stay at 0, although the collection holds one for the
      // other two.
      EXPECT_EQ(+r.KernChecksum, faces[i].kern ? baseKern : 0u) << file << " face " << i;
      EXPECT_EQ(CoverageWord(r, 0), faces[i].cov1) << file << " face " << i;
      // Byte for byte the record of the same face in a file of its own.
      const Outcome alone = ReadFixture("collection_face" + std::to_string(i) + ".ttf");
      ASSERT_TRUE(alone.ok);
      // The comparison takes in the bytes behind the end of each name as well, so anything left
      // there by the reader would count as a difference.
      EXPECT_EQ(std::memcmp(&alone.record, &o.record, sizeof o.record), 0) << file << " face " << i;
    }
    // The faces are numbered 0 to 2, so 3 is the first number past the end.
    EXPECT_FALSE(ReadFace(bytes, 3).ok) << file;
    // The first face is what the whole-file read gives.
    const Outcome first = ReadBytes(bytes);
    ASSERT_TRUE(first.ok);
    EXPECT_STREQ(first.record.FullName, "Sfnt Coll Regular");
  }
  // A single font is one face.
  const std::vector<uint8_t> base = Fixture("base.ttf");
  EXPECT_EQ(Faces(base), 1u);
  EXPECT_TRUE(ReadFace(base, 0).ok);
  EXPECT_FALSE(ReadFace(base, 1).ok);
}

TEST(SfntCollection, FaceFoundByFullName) {
  const std::vector<uint8_t> collection = Fixture("collection_v2.ttc");
  const std::vector<uint8_t> twins = Fixture("collection_same_names.ttc");
  const std::vector<uint8_t> single = Fixture("base.ttf");
  const struct {
    const std::vector<uint8_t>* file;
    const char* name;
    int32_t face;
  } cases[] = {
      {&collection, "Sfnt Coll Regular", 0}, {&collection, "Sfnt Coll Bold", 1},
      {&collection, "sfnt other ITALIC", 2},  // letter case folded as the keys fold it
      {&collection, "Sfnt Coll", -1},         {&collection, "Sfnt Coll Bold ", -1},
      {&collection, "", -1},                  {&twins, "SFNT TWIN", 0},
      {&single, "Sfnt Base Regular", 0},      {&single, "Sfnt Base", -1},
  };
  // The whole name has to match: the family alone, a trailing space and an empty name all give -1.
  // Where two faces share a name, as in twins, the lower number is returned.
  for (const auto& c : cases) EXPECT_EQ(FindFace(*c.file, c.name), c.face) << c.name;
  // The face found is the face read.
  const Outcome bold = ReadFace(collection, uint32_t(FindFace(collection, "Sfnt Coll Bold")));
  // Had the search failed, its -1 would have become face 0xFFFFFFFF, and the test would stop here.
  ASSERT_TRUE(bold.ok);
  EXPECT_EQ(+bold.record.Record.Weight, 700);
  // A face whose long family is cut is found by its full name like any other.
  const std::vector<uint8_t> longFamily = Fixture("collection_long_family.ttc");
  EXPECT_EQ(FindFace(longFamily, "Sfnt Long Regular"), 0);
  const Outcome cut = ReadFace(longFamily, 0);
  ASSERT_TRUE(cut.ok);
  // The family is cut to 31 characters, while the full name used for the search is a string of its
  // own.
  EXPECT_STREQ(cut.record.Record.FamilyName, "Sfnt Collection With A Long Fam");
}

TEST(SfntCollection, DamagedHeaders) {
  const std::vector<uint8_t> good = Fixture("collection_v1.ttc");
  auto put32 = [](std::vector<uint8_t>* b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*b)[at + i] = uint8_t(v >> (24 - 8 * i));
  };
  const uint32_t size = uint32_t(good.size());
  const struct {
    size_t at;  // 4 version, 8 count, 12 + 4 * face: a face's directory offset
    uint32_t value;
    uint32_t faces;    // what the count says then
    bool faceReads[3];  // which of the three faces still read
    const char* why;
  } cases[] = {
      {4, 0x00030000, 0, {false, false, false}, "unknown version"},
      {4, 0x00010001, 0, {false, false, false}, "unknown minor version"},
      {8, 0, 0, {false, false, false}, "no faces"},
      {8, 257, 0, {false, false, false}, "more faces than a collection may hold"},
      {8, 0xFFFFFFFF, 0, {false, false, false}, "a count whose offsets would lie past the end"},
      {8, size / 4, 0, {false, false, false}, "offsets that reach past the end"},
      {8, 2, 2, {true, true, false}, "fewer faces"},
      {8, 4, 4, {true, true, true}, "a face whose offset is the next bytes"},
      {16, 0xFFFFFFF0, 3, {true, false, true}, "a directory far past the end"},
      {16, size - 4, 3, {true, false, true}, "a directory cut by the end"},
      {16, 0, 3, {true, false, true}, "a directory at the header"},
      {16, 12 + 4 * 3 + 8, 3, {true, false, true}, "a directory inside another"},
  };
  // Each case changes one word in a fresh copy. A bad count loses every face, but a bad offset at
  // 16, which is 12 + 4 * 1, loses only face 1. For the count of size / 4, a file of 1000 bytes
  // would need 12 + 4 * 250 = 1012 bytes for its header.
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = good;
    put32(&bytes, c.at, c.value);
    // The count depends on the header alone, so it stays 3 when a face's directory offset is bad.
    EXPECT_EQ(Faces(bytes), c.faces) << c.why;
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(ReadFace(bytes, i).ok, c.faceReads[i]) << c.why << ", face " << i;
    // With face 1 unreadable the search must go on and still find face 2. When the count is
    // lowered to 2, the third face is out of reach although its offset is still in the file.
    EXPECT_EQ(FindFace(bytes, "Sfnt Other Italic"), c.faceReads[2] && c.faces > 2 ? 2 : -1) << c.why;
  }
}

TEST(SfntReader, PanoseToPitchAndFamily) {
  const struct {
    uint8_t family, serif, proportion, expected;
  } cases[] = {
      {2, 0, 0, 0x00},  {2, 1, 0, 0x10},  {2, 10, 3, 0x12}, {2, 11, 3, 0x22}, {5, 14, 0, 0x20},
      {5, 2, 5, 0x12},  {3, 0, 0, 0x40},  {3, 5, 2, 0x42},  {4, 0, 0, 0x50},  {4, 1, 4, 0x52},
      {1, 11, 3, 0x02}, {6, 1, 0, 0x00},  {0, 0, 0, 0x00},  {2, 11, 9, 0x31}, {3, 0, 9, 0x31},
      {0, 0, 9, 0x31},
  };
  // The low bits hold the pitch and the high four the family. In {2, 11, 3}, serif style 11 gives
  // 0x20 and proportion 3 gives 0x02, together 0x22. Proportion 9 gives 0x31 in each family tried,
  // and with family 1 the serif style has no effect.
  for (const auto& c : cases) {
    // The bytes that should not matter are set to 7 and 1 instead of 0, so a conversion that
    // looked at the wrong byte could be noticed.
    const uint8_t panose[10] = {c.family, c.serif, 7, c.proportion, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(PanoseToPitchAndFamily(panose), c.expected)
        << int(c.family) << "/" << int(c.serif) << "/" << int(c.proportion);
  }
}

TEST(SfntReader, StyleClassFromPitchAndFamily) {
  const struct {
    uint8_t pitchAndFamily, styleClass;
  } cases[] = {
      {0x00, 0x02}, {0x02, 0x02}, {0x10, 0x08}, {0x1F, 0x08}, {0x22, 0x20}, {0x31, 0x04},
      {0x42, 0x10}, {0x50, 0x01}, {0x60, 0x02}, {0x80, 0x02}, {0xF3, 0x02},
  };
  // Only the high four bits count: 0x10 and 0x1F give the same class. Values with no class of
  // their own, such as 0x60, 0x80 and 0xF3, fall back to 0x02, the class of 0x00.
  for (const auto& c : cases)
    EXPECT_EQ(StyleClassFromPitchAndFamily(c.pitchAndFamily), c.styleClass) << int(c.pitchAndFamily);
}

TEST(SfntReader, SumTableWordsLittleEndianWithWrap) {
  const struct {
    std::vector<uint8_t> bytes;
    uint32_t start, expected;
  } cases[] = {
      {{}, 7, 7},
      {{1, 0, 0, 0, 2, 0, 0, 0}, 5, 8},
      {{0, 1, 0, 0, 0xAA, 0xBB, 0xCC}, 0, 0x100},  // trailing bytes ignored
      {{0xFF, 0xFF, 0xFF, 0xFF}, 2, 1},            // wraps around
  };
  for (const auto& c : cases) {
    MemoryBytes memory{c.bytes.data(), uint32_t(c.bytes.size())};
    uint32_t field = c.start;
    // The words are added to what the field already holds: 5 with the words 1 and 2 becomes 8, and
    // 2 with 0xFFFFFFFF wraps to 1. An empty table counts as a success and leaves the field as it
    // was.
    EXPECT_TRUE(SumTableWords(MemorySource(&memory), {0, uint32_t(c.bytes.size())}, &field));
    EXPECT_EQ(field, c.expected);
  }
  // A table longer than the data adds nothing.
  const uint8_t four[4] = {1, 0, 0, 0};
  MemoryBytes memory{four, 4};
  uint32_t field = 3;
  // The first word could be read, but the field must stay at 3 and not become 4: a failed sum
  // leaves no partial result.
  EXPECT_FALSE(SumTableWords(MemorySource(&memory), {0, 8}, &field));
  EXPECT_EQ(field, 3u);
}

}  // namespace
