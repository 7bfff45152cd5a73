// The name-table reader: which record gives each name, the fallback, the notice.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fontfile/name_table.h"
#include "native_support.h"
#include "fontfile/sfnt_reader.h"

namespace {

// One record as written to the table. The bytes are already encoded, since Windows names need two
// bytes per code unit and Macintosh names one, so Table copies them as they are. offsetOverride
// changes only the offset written in the entry; the bytes still go into the storage, and its size
// stays the same.
struct Rec {
  uint16_t platform, encoding, language, nameId;
  std::vector<uint8_t> bytes;
  int offsetOverride = -1;  // a record pointing elsewhere in (or outside) the storage
};

// A platform 3 record, by default US English (0x0409) with encoding 1, Unicode; the tests pass
// encoding 0 for symbol fonts. Each char becomes one big-endian code unit with a zero high byte,
// so only values up to 0xFF can be written; WinUnits covers the rest.
Rec Win(uint16_t id, const std::string& text, uint16_t language = 0x0409, uint16_t encoding = 1) {
  Rec r{3, encoding, language, id, {}};
  for (unsigned char c : text) {
    r.bytes.push_back(0);
    r.bytes.push_back(c);
  }
  return r;
}
// Language 0 on platform 3 is what makes a record "preferred" in these tests: it beats an English
// one wherever it stands in the table.
Rec Pref(uint16_t id, const std::string& text) { return Win(id, text, 0); }
Rec Mac(uint16_t id, const std::string& text) { return Rec{1, 0, 0, id, {text.begin(), text.end()}}; }

// The table with its records in the order given.
std::vector<uint8_t> Table(const std::vector<Rec>& records, int stringOffset = -1) {
  // Entries and storage grow side by side because an entry's offset counts from the start of the
  // storage. For English("F") the names take 2, 14 and 24 bytes at offsets 0, 2 and 16, giving a
  // table of 6 + 36 + 40 = 82 bytes.
  std::vector<uint8_t> entries, storage;
  // SFNT numbers are big-endian. Values above 65535 lose their high bits here, so test tables must
  // stay small.
  auto put16 = [](std::vector<uint8_t>* v, size_t value) {
    v->push_back(uint8_t(value >> 8));
    v->push_back(uint8_t(value));
  };
  for (const Rec& r : records) {
    put16(&entries, r.platform);
    put16(&entries, r.encoding);
    put16(&entries, r.language);
    put16(&entries, r.nameId);
    put16(&entries, r.bytes.size());
    // The offset is the storage size before this record's bytes are added, so this must come ahead
    // of the insert below.
    put16(&entries, r.offsetOverride >= 0 ? size_t(r.offsetOverride) : storage.size());
    storage.insert(storage.end(), r.bytes.begin(), r.bytes.end());
  }
  std::vector<uint8_t> table;
  put16(&table, 0);
  put16(&table, records.size());
  // By default the storage follows directly after the 6-byte header and the 12-byte entries: three
  // records put it at 42.
  put16(&table, stringOffset >= 0 ? size_t(stringOffset) : 6 + entries.size());
  table.insert(table.end(), entries.begin(), entries.end());
  table.insert(table.end(), storage.begin(), storage.end());
  return table;
}

// The record is kept even when ok is false, because several tests check which names a failed read
// leaves behind.
struct Result {
  bool ok;
  FontFileRecord record;
  SfntReadState state;
};

// The length is passed apart from the bytes, so a test can claim more than the memory holds or set
// the high bits of the length. The memory source points into the caller's table, which must live
// until the read returns.
Result ReadTable(const std::vector<uint8_t>& table, uint32_t length) {
  static const TestEnv testEnv;
  const ReaderEnv& env = testEnv.env;
  MemoryBytes memory{table.data(), uint32_t(table.size())};
  // Starting from an empty record lets the tests tell a name that was never stored ("") and a
  // notice never met (vendor 0) from real results.
  Result r{false, {}, {}};
  r.ok = ReadNameTable(MemorySource(&memory), 0, length, env, &r.record, &r.state);
  return r;
}
Result Read(const std::vector<uint8_t>& table) { return ReadTable(table, uint32_t(table.size())); }

// Order matters: the reader walks the records from the last to the first, so those of b are met
// before those of a.
std::vector<Rec> Join(std::vector<Rec> a, const std::vector<Rec>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// Family, style and full name together are what a read needs to succeed; a test breaks one of them
// or adds competing records around them.
std::vector<Rec> English(const std::string& family, const std::string& style = "Regular",
                         const std::string& full = "English Full") {
  return {Win(1, family), Win(2, style), Win(4, full)};
}
std::vector<Rec> Macintosh() { return {Mac(1, "Mac Family"), Mac(2, "Mac Style"), Mac(4, "Mac Full")}; }

TEST(NameTable, WhichRecordGivesTheFamily) {
  // Read each row from right to left, as the walk does. A later English record replaces an earlier
  // one, so the one nearest the start stays, while a preferred record closes the field to English
  // ones. The symbol flag follows the record that gave the family: it is false again once a
  // Unicode record replaces a symbol one.
  const struct {
    const char* why;
    std::vector<Rec> records;
    const char* family;
    bool symbol;
  } cases[] = {
      {"English only", English("English"), "English", false},
      {"preferred after English overrides", Join({Pref(1, "Preferred")}, English("English")), "Preferred", false},
      {"preferred met first holds", Join(English("English"), {Pref(1, "Preferred")}), "Preferred", false},
      {"English nearest the start stays: symbol before Unicode",
       Join({Win(1, "Symbolic", 0x0409, 0)}, English("Unicode")), "Symbolic", true},
      {"English nearest the start stays: Unicode before symbol",
       Join(English("Unicode"), {Win(1, "Symbolic", 0x0409, 0)}), "Unicode", false},
      {"a preferred name too long still makes the field final",
       Join({Pref(1, std::string(32, 'P'))}, English("English")), "English", false},
      {"French and other platforms ignored",
       Join(English("English"), {Win(1, "Francais", 0x040C), Rec{0, 3, 0, 1, {0, 'U'}}, Rec{2, 0, 0, 1, {'I'}}}),
       "English", false},
  };
  for (const auto& c : cases) {
    Result r = Read(Table(c.records));
    EXPECT_TRUE(r.ok) << c.why;
    EXPECT_STREQ(r.record.Record.FamilyName, c.family) << c.why;
    EXPECT_EQ(r.state.symbolEncoding, c.symbol) << c.why;
  }
}

// The long name is met first and "Short" is written over it. Comparing all 27 bytes after the
// fifth, not just the string, shows that the rest of the field is cleared too.
TEST(NameTable, ShorterReplacementLeavesNoTail) {
  Result r = Read(Table(Join({Win(1, "Short")}, English("A Much Longer Family Name"))));
  ASSERT_TRUE(r.ok);
  EXPECT_STREQ(r.record.Record.FamilyName, "Short");
  const char zeros[32] = {};
  EXPECT_EQ(std::memcmp(r.record.Record.FamilyName + 5, zeros, 32 - 5), 0);
}

// Family and style fields hold 32 bytes and the full name 64, each with its NUL, so 31 and 63
// characters are the longest that fit.
TEST(NameTable, FieldSizeLimits) {
  const struct {
    uint16_t nameId;
    size_t units;
    bool stored;
    size_t kept;  // the characters the field holds: a family too long is cut, other names are dropped
  } cases[] = {{1, 31, true, 31}, {1, 32, true, 31}, {1, 200, true, 31}, {2, 31, true, 31},
               {2, 32, false, 0}, {4, 63, true, 63}, {4, 64, false, 0}};
  for (const auto& c : cases) {
    std::vector<Rec> records = English("Family", "Style", "Full");
    // Only the record under test is replaced; the other two stay valid, so ok depends on that name
    // alone.
    for (Rec& rec : records)
      if (rec.nameId == c.nameId) rec = Win(c.nameId, std::string(c.units, 'x'));
    Result r = Read(Table(records));
    EXPECT_EQ(r.ok, c.stored) << c.nameId << "/" << c.units;
    const char* field = c.nameId == 1 ? r.record.Record.FamilyName
                        : c.nameId == 2 ? r.record.StyleName : r.record.FullName;
    EXPECT_EQ(std::string(field), std::string(c.kept, 'x')) << c.nameId << "/" << c.units;
  }
}

// A code page of double-byte characters for the cut: CJK ideographs take two bytes (a lead
// byte 0x88 and a trail byte), everything else one, as in code page 936 or 932.
bool FromUtf16ToDoubleByte(const uint16_t* units, size_t count, char* out, size_t outSize) {
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    // The trail byte keeps the low six bits of the unit: 0x4E2D gives 0x40 + 0x2D = 0x6D, the
    // "\x88\x6D" expected below. Surrogates fall outside this range and become one '?' each.
    if (units[i] >= 0x4E00 && units[i] <= 0x9FFF) {
      text += '\x88';
      text += char(0x40 + units[i] % 0x40);
    } else {
      text += units[i] < 0x80 ? char(units[i]) : '?';
    }
  }
  // All or nothing: when the text and its NUL do not fit, out is left untouched.
  if (text.size() + 1 > outSize) return false;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return true;
}

// Like Win, but from raw code units, for ideographs and surrogates that a char cannot hold.
Rec WinUnits(uint16_t id, const std::vector<uint16_t>& units) {
  Rec r{3, 1, 0x0409, id, {}};
  for (uint16_t u : units) {
    r.bytes.push_back(uint8_t(u >> 8));
    r.bytes.push_back(uint8_t(u));
  }
  return r;
}

TEST(NameTable, LongWindowsFamilyIsCutAsGdiListsIt) {
  const std::string noto = "Noto Sans ExtraCondensed ExtraBold";  // 34 units
  // The cut is a last resort. A family that fits, met earlier or later in the walk, is used
  // instead, and so is a Macintosh family; only a preferred record that is met first and too long
  // keeps English ones out and is then cut itself. The last row shows that the cut family is
  // stored even though the read fails for want of a style.
  const struct {
    const char* why;
    std::vector<Rec> records;
    bool ok;
    const char* family;
  } cases[] = {
      {"no Macintosh names: the first 31 characters", English(noto), true, "Noto Sans ExtraCondensed ExtraB"},
      {"a Macintosh family takes its place", Join(Macintosh(), English(noto)), true, "Mac Family"},
      {"Macintosh names without a family: cut, and the Windows names stand",
       Join({Mac(2, "Mac Style"), Mac(4, "Mac Full")}, English(noto)), true, "Noto Sans ExtraCondensed ExtraB"},
      {"a shorter English family met later is stored instead",
       Join({Win(1, "Short")}, English(noto)), true, "Short"},
      {"a long preferred family stays final, cut",
       Join(English("English"), {Pref(1, std::string(40, 'P'))}), true, "PPPPPPPPPPPPPPPPPPPPPPPPPPPPPPP"},
      {"a stored family is not replaced by a long one met later",
       Join({Win(1, std::string(40, 'L'))}, English("Kept")), true, "Kept"},
      {"style missing: the read still fails", {Win(1, noto), Win(4, "Full")}, false, "Noto Sans ExtraCondensed ExtraB"},
  };
  for (const auto& c : cases) {
    Result r = Read(Table(c.records));
    EXPECT_EQ(r.ok, c.ok) << c.why;
    EXPECT_STREQ(r.record.Record.FamilyName, c.family) << c.why;
  }
}

TEST(NameTable, CutKeepsWholeCharacters) {
  static const VendorNames vendors = TestVendorNames();
  // Only the conversion from UTF-16 is replaced; lower-casing still comes from code page 1252.
  static const TextCodec doubleByte{Cp1252Codec().lowerInPlace, FromUtf16ToDoubleByte};
  const ReaderEnv env{&doubleByte, &vendors};
  // Read always uses the shared test environment, so this repeats its steps with the double-byte
  // codec.
  auto family = [&](const std::vector<uint16_t>& units) {
    const std::vector<uint8_t> table = Table({WinUnits(1, units), Win(2, "Regular"), Win(4, "Full")});
    MemoryBytes memory{table.data(), uint32_t(table.size())};
    Result r{false, {}, {}};
    r.ok = ReadNameTable(MemorySource(&memory), 0, uint32_t(table.size()), env, &r.record, &r.state);
    EXPECT_TRUE(r.ok);
    return std::string(r.record.Record.FamilyName);
  };
  // 16 ideographs need 32 bytes and the NUL: 15 fit, the 16th is not split.
  const std::vector<uint16_t> ideographs(16, 0x4E2D);
  std::string fifteen;
  for (int i = 0; i < 15; ++i) fifteen += "\x88\x6D";
  EXPECT_EQ(family(ideographs), fifteen);
  // "A" and 15 ideographs fill 31 bytes exactly.
  std::vector<uint16_t> lead = {'A'};
  lead.insert(lead.end(), 15, 0x4E2D);
  EXPECT_EQ(family(lead), "A" + fifteen);
  // 30 letters and a surrogate pair: the pair would be cut in two, so it goes whole.
  std::vector<uint16_t> pair(30, 'x');
  pair.insert(pair.end(), {0xD83D, 0xDE00, 'y'});
  EXPECT_EQ(family(pair), std::string(30, 'x'));
}

// The encoding is noted although the 40-character name does not fit; the family is then the cut
// one, and the flag still describes it.
TEST(NameTable, SymbolEncodingEvenWhenTheNameDoesNotFit) {
  Result r = Read(Table({Win(1, std::string(40, 's'), 0x0409, 0), Win(2, "Regular"), Win(4, "Full")}));
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(r.state.symbolEncoding);
  EXPECT_EQ(std::string(r.record.Record.FamilyName), std::string(31, 's'));
}

TEST(NameTable, MacintoshFallback) {
  // If the Windows names are incomplete, or the family is too long, each Macintosh name present
  // replaces its Windows counterpart, even one that was read well. With only a Macintosh family,
  // the full name stays "Win Full" and the missing style fails the read. Among Macintosh records
  // the first met in the walk holds, unlike English Windows ones, and long ones are cut rather
  // than dropped.
  const struct {
    const char* why;
    std::vector<Rec> records;
    bool ok;
    const char *family, *style, *full;
  } cases[] = {
      {"complete Windows names win", Join(Macintosh(), English("Win")), true, "Win", "Regular", "English Full"},
      {"Windows style missing: every Macintosh name replaces",
       Join(Macintosh(), {Win(1, "Win"), Win(4, "Win Full")}), true, "Mac Family", "Mac Style", "Mac Full"},
      {"Windows family too long", Join(Macintosh(), English(std::string(32, 'W'))), true, "Mac Family",
       "Mac Style", "Mac Full"},
      {"Macintosh family only", {Mac(1, "Mac Family"), Win(1, "Win"), Win(4, "Win Full")}, false, "Mac Family", "",
       "Win Full"},
      {"the Macintosh record nearest the end wins",
       {Mac(1, "Mac A"), Mac(1, "Mac B"), Mac(2, "S"), Mac(4, "F")}, true, "Mac B", "S", "F"},
      {"Macintosh copies cut to their fields",
       {Mac(1, std::string(40, 'f')), Mac(2, std::string(40, 's')), Mac(4, std::string(70, 'u'))}, true,
       "fffffffffffffffffffffffffffffff", "sssssssssssssssssssssssssssssss", nullptr},
      {"French only, no Macintosh", {Win(1, "F", 0x040C), Win(2, "S", 0x040C), Win(4, "N", 0x040C)}, false, "", "",
       ""},
  };
  for (const auto& c : cases) {
    Result r = Read(Table(c.records));
    EXPECT_EQ(r.ok, c.ok) << c.why;
    EXPECT_STREQ(r.record.Record.FamilyName, c.family) << c.why;
    EXPECT_STREQ(r.record.StyleName, c.style) << c.why;
    // A null full name stands for the row whose 70 characters are cut to 63.
    if (c.full)
      EXPECT_STREQ(r.record.FullName, c.full) << c.why;
    else
      EXPECT_EQ(std::string(r.record.FullName), std::string(63, 'u')) << c.why;
  }
}

TEST(NameTable, NoticeGivesTheVendor) {
  const std::string longNotice = std::string(126, '.') + "Adobe";
  // Vendor 0 means no usable notice was met, 255 a notice naming no known vendor. Only the first
  // 126 characters are searched: 121 dots and "Adobe" end exactly at 126 and match, while after
  // 126 dots the name starts too late. Three preferred names end the walk, so a notice nearer the
  // start is never reached; English names can still be overridden, so the walk goes on.
  const struct {
    const char* why;
    std::vector<Rec> records;
    uint8_t vendor;
  } cases[] = {
      {"Windows notice", Join({Win(0, "(c) Microsoft Corp.")}, English("F")), 10},
      {"no vendor named", Join({Win(0, "(c) Nobody")}, English("F")), 255},
      {"no notice", English("F"), 0},
      {"Windows notice met before the Macintosh one", Join({Mac(0, "Adobe")}, Join({Win(0, "Monotype")}, English("F"))), 3},
      {"Macintosh notice alone", Join({Mac(0, "by Adobe")}, English("F")), 2},
      {"French notice ignored", Join({Win(0, "Adobe", 0x040C)}, English("F")), 0},
      {"vendor beyond 126 code units", Join({Win(0, longNotice)}, English("F")), 255},
      {"vendor beyond 126 Macintosh bytes", Join({Mac(0, longNotice)}, English("F")), 255},
      {"a long notice is cut, not dropped", Join({Win(0, "Adobe" + std::string(200, '.'))}, English("F")), 2},
      {"vendor just inside 126 code units", Join({Win(0, std::string(121, '.') + "Adobe")}, English("F")), 2},
      {"a part of a name before the name", Join({Win(0, "(c) Ado, Adob and Adobe")}, English("F")), 2},
      {"only a part of a name, at the end", Join({Win(0, std::string(122, '.') + "Adob")}, English("F")), 255},
      {"the walk stops after three preferred names",
       {Mac(0, "Adobe"), Pref(1, "P"), Pref(2, "S"), Pref(4, "Full")}, 0},
      {"English names do not stop the walk", {Mac(0, "Adobe"), Win(1, "P"), Win(2, "S"), Win(4, "Full")}, 2},
  };
  for (const auto& c : cases) {
    Result r = Read(Table(c.records));
    EXPECT_TRUE(r.ok) << c.why;
    EXPECT_EQ(r.record.Record.VendorIndex, c.vendor) << c.why;
  }
}

TEST(NameTable, RecordsOutsideTheStorageAreSkipped) {
  // Met last in the walk, the record reaching one byte past the storage would otherwise win.
  std::vector<Rec> records = Join({Win(1, "Outside")}, Join({Win(1, "Inside")}, English("F")));
  // The five names take 14, 12, 2, 14 and 24 bytes, 66 in all. "Outside" is pointed at 66 - 14 + 1
  // = 53, so its 14 bytes end at 67, one past the storage.
  size_t storage = 0;
  for (const Rec& r : records) storage += r.bytes.size();
  records[0].offsetOverride = int(storage - records[0].bytes.size() + 1);
  Result r = Read(Table(records));
  ASSERT_TRUE(r.ok);
  EXPECT_STREQ(r.record.Record.FamilyName, "Inside");
}

TEST(NameTable, PreferredNameTooLongStillCounts) {
  // Met first, the preferred family does not fit but makes the field final: the English
  // family is not taken, and the preferred one is kept cut.
  Result r = Read(Table(Join(English("English"), {Pref(1, std::string(32, 'P'))})));
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(std::string(r.record.Record.FamilyName), std::string(31, 'P'));
  EXPECT_STREQ(r.record.StyleName, "Regular");
  // A style name does not fit the same way, and is not cut: the read fails.
  Result style = Read(Table(Join(English("English"), {Pref(2, std::string(32, 'S'))})));
  // The preferred style closes the field before "Regular" is met, so the style stays empty instead
  // of falling back to English.
  EXPECT_FALSE(style.ok);
  EXPECT_STREQ(style.record.StyleName, "");
}

TEST(NameTable, ShortTablesAndCounts) {
  const std::vector<uint8_t> good = Table(English("F"));
  EXPECT_TRUE(Read(good).ok);
  EXPECT_FALSE(Read(Table({})).ok);  // count 0
  // The cuts leave nothing, part of the header, the header alone, entries one byte short, and
  // storage one byte short. The length passed is still that of the whole table, so the failure
  // comes from the bytes running out.
  for (size_t cut : {size_t(0), size_t(5), size_t(6), size_t(6 + 12 * 3 - 1), good.size() - 1}) {
    std::vector<uint8_t> shorter(good.begin(), good.begin() + cut);
    EXPECT_FALSE(ReadTable(shorter, uint32_t(good.size())).ok) << cut;
  }
}

TEST(NameTable, StorageSizeIsTakenModulo65536) {
  const std::vector<uint8_t> table = Table(English("F"));
  // The length's high bits do not count: 65536 more reads the same storage.
  EXPECT_TRUE(ReadTable(table, uint32_t(table.size()) + 0x10000).ok);
  // A string offset past the table's end wraps to a huge storage that cannot be read.
  std::vector<uint8_t> past = table;
  // Bytes 4 and 5 of the header hold the string offset. The table has 82 bytes, so the offset
  // becomes 90, and 82 - 90 wraps to 65528 bytes of storage.
  past[4] = uint8_t((table.size() + 8) >> 8);
  past[5] = uint8_t(table.size() + 8);
  EXPECT_FALSE(Read(past).ok);
}

TEST(NameTable, ConvertNameString) {
  const uint8_t text[] = {0x00, 'A', 0x00, 0xE9, 0x04, 0x10, 0x20, 0xAC, 0x00};  // A, e-acute, Cyrillic A, euro, odd byte
  char field[8];
  // The filler makes the padding visible: the four characters and their NUL take five bytes, and
  // the last three must have been zeroed as well.
  std::memset(field, 'z', sizeof field);
  EXPECT_TRUE(ConvertNameString(field, sizeof field, text, sizeof text, Cp1252Codec()));
  EXPECT_STREQ(field, "A\xE9?\x80");
  EXPECT_EQ(std::memcmp(field + 5, "\0\0\0", 3), 0);

  char small[4] = "old";
  EXPECT_FALSE(ConvertNameString(small, sizeof small, text, 8, Cp1252Codec()));  // 4 units do not fit 4 bytes
  EXPECT_STREQ(small, "old");
  EXPECT_TRUE(ConvertNameString(small, sizeof small, text, 6, Cp1252Codec()));
  EXPECT_STREQ(small, "A\xE9?");
  // Empty text is a success that clears the field, unlike text that does not fit, which leaves the
  // old contents alone.
  EXPECT_TRUE(ConvertNameString(small, sizeof small, text, 0, Cp1252Codec()));
  EXPECT_STREQ(small, "");

  // Code units count, not characters: a surrogate pair makes 4 units of 3 characters.
  const uint8_t pair[] = {0x00, 'A', 0xD8, 0x3D, 0xDE, 0x00, 0x00, 'B'};
  std::strcpy(small, "old");
  EXPECT_FALSE(ConvertNameString(small, sizeof small, pair, sizeof pair, Cp1252Codec()));
  EXPECT_STREQ(small, "old");
}

}  // namespace
