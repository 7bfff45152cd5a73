// The database image: reading and writing the file format, compaction, sort order,
// family keys and the bounded string accessors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/byte_reader.h"
#include "common/test_database.h"
#include "db/database_image.h"

namespace {
using Face = TestFace;

DatabaseImage MakeImage(const std::vector<Face>& faces) { return MakeTestImage(faces, Cp1252Codec()); }

bool Parse(const std::vector<uint8_t>& bytes, DatabaseImage* image) {
  MemoryBytes memory{bytes.data(), static_cast<uint32_t>(bytes.size())};
  return ParseDatabase(MemorySource(&memory), image);
}

std::vector<uint8_t> Header(uint32_t version, uint32_t recordOffset, uint32_t recordSize, uint32_t stringOffset,
                            uint32_t stringSize) {
  std::vector<uint8_t> h(24, 0);
  StoreU32LE(&h[0], version);
  StoreU32LE(&h[4], recordOffset);
  StoreU32LE(&h[8], recordSize);
  StoreU32LE(&h[12], stringOffset);
  StoreU32LE(&h[16], stringSize);
  return h;
}

// A memory source that remembers the largest read asked of it: a reader that sized
// its buffer from a damaged header would ask for more than the file holds.
struct RecordingBytes {
  MemoryBytes bytes;
  uint32_t largestRead;
};
bool RecordingRead(void* context, uint32_t offset, void* out, uint32_t count, uint32_t* got) {
  RecordingBytes* r = static_cast<RecordingBytes*>(context);
  if (count > r->largestRead) r->largestRead = count;
  ByteSource inner = MemorySource(&r->bytes);
  return inner.readAt(inner.context, offset, out, count, got);
}

std::string Text(StringView v) { return std::string(v.data, v.length); }

const std::vector<Face> kThreeFaces = {
    {"Gara", 32, 700, 0, 0, "Gara Bold\tBold", "C:\\Fonts\\garab.ttf"},
    {"Gara", 17, 400, 0, 0x20, "Gara-Regular", "D:\\Fonts\\PFM\\Gara.pfm"},
    {"Myri", 18, 400, 1, 0, "Myri-MM", "C:\\psfonts\\pfm\\Myri.pfm"},
};
}  // namespace

TEST(DatabaseImage, EmptyDatabaseIs25BytesAndReadsAsNoRecords) {
  std::vector<uint8_t> bytes = EmptyDatabaseBytes();
  std::vector<uint8_t> expected = Header(0x20000, 24, 0, 24, 1);
  expected.push_back(0);
  EXPECT_EQ(bytes, expected);
  DatabaseImage image;
  ASSERT_TRUE(Parse(bytes, &image));
  EXPECT_TRUE(image.records.empty());
  EXPECT_EQ(image.strings, StringBlock{0});
}

TEST(DatabaseImage, RoundTripIsByteExactAndClearsSystemListed) {
  DatabaseImage image = MakeImage(kThreeFaces);
  image.records[1].SystemListed = 1;
  std::vector<uint8_t> bytes = SerialiseImage(image, 0x5F000000);
  ASSERT_EQ(bytes.size(), 24 + 3 * 98 + image.strings.size());
  uint32_t writeTime = 0;
  ASSERT_TRUE(ByteReader(&bytes[20], 4).U32LE(&writeTime));
  EXPECT_EQ(writeTime, 0x5F000000u);

  DatabaseImage back;
  ASSERT_TRUE(Parse(bytes, &back));
  ASSERT_EQ(back.records.size(), 3u);
  EXPECT_EQ(back.records[1].SystemListed, 0);
  image.records[1].SystemListed = 0;
  EXPECT_EQ(SerialiseImage(back, 0x5F000000), SerialiseImage(image, 0x5F000000));
}

TEST(DatabaseImage, ReadingRenumbersRecordsByPosition) {
  DatabaseImage image = MakeImage(kThreeFaces);
  image.records[0].RecordIndex = 7;
  image.records[2].RecordIndex = 7;
  DatabaseImage back;
  ASSERT_TRUE(Parse(SerialiseImage(image, 0), &back));
  for (size_t i = 0; i < back.records.size(); ++i) EXPECT_EQ(back.records[i].RecordIndex, i);
}

TEST(DatabaseImage, BlocksAreReadFromTheirOffsets) {
  // Strings first, then a gap, then the records: a layout of another writer.
  DatabaseImage image = MakeImage(kThreeFaces);
  std::vector<uint8_t> records(reinterpret_cast<uint8_t*>(image.records.data()),
                               reinterpret_cast<uint8_t*>(image.records.data()) + 3 * 98);
  uint32_t stringSize = static_cast<uint32_t>(image.strings.size());
  uint32_t recordOffset = 24 + stringSize + 5;
  std::vector<uint8_t> bytes = Header(0x20000, recordOffset, 3 * 98, 24, stringSize);
  bytes.insert(bytes.end(), image.strings.begin(), image.strings.end());
  bytes.insert(bytes.end(), 5, 0xEE);
  bytes.insert(bytes.end(), records.begin(), records.end());
  DatabaseImage back;
  ASSERT_TRUE(Parse(bytes, &back));
  ASSERT_EQ(back.records.size(), 3u);
  EXPECT_EQ(back.strings, image.strings);
  EXPECT_STREQ(back.records[2].FamilyName, "Myri");
  EXPECT_EQ(Text(RecordNames(back, back.records[0])), std::string("Gara Bold\tBold", 15));
}

TEST(DatabaseImage, DamagedHeadersAndBlocksAreRefused) {
  std::vector<uint8_t> good = SerialiseImage(MakeImage(kThreeFaces), 0);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"empty file", {}});
  cases.push_back({"header of 23 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 23)});
  std::vector<uint8_t> v1 = good;
  StoreU32LE(&v1[0], 0x10000);
  cases.push_back({"version 0x10000", v1});
  cases.push_back({"record block cut short",
                   std::vector<uint8_t>(good.begin(), good.begin() + 24 + 2 * 98 + 50)});
  cases.push_back({"string block one byte short", std::vector<uint8_t>(good.begin(), good.end() - 1)});
  std::vector<uint8_t> huge = good;
  StoreU32LE(&huge[8], 0xFFFFFFF0u);
  cases.push_back({"record block size beyond the file", huge});
  std::vector<uint8_t> far = good;
  StoreU32LE(&far[12], 0xFFFFFFFFu);
  cases.push_back({"string block offset beyond 4 GB", far});
  std::vector<uint8_t> hugeStrings = good;
  StoreU32LE(&hugeStrings[16], 0x7FFFFFFFu);
  cases.push_back({"string block size of 2 GB", hugeStrings});
  for (const Case& c : cases) {
    DatabaseImage image = MakeImage(kThreeFaces);
    RecordingBytes recording{{c.bytes.data(), static_cast<uint32_t>(c.bytes.size())}, 0};
    ByteSource source{&recording, RecordingRead, recording.bytes.size};
    EXPECT_FALSE(ParseDatabase(source, &image)) << c.what;
    EXPECT_LE(recording.largestRead, std::max<size_t>(24, c.bytes.size())) << c.what;  // the header is always asked for
    EXPECT_TRUE(image.records.empty()) << c.what;
    EXPECT_TRUE(image.strings.empty()) << c.what;
  }
}

TEST(DatabaseImage, PartialRecordAtTheEndOfTheBlockIsIgnored) {
  DatabaseImage image = MakeImage(kThreeFaces);
  std::vector<uint8_t> good = SerialiseImage(image, 0);
  // Record block of two whole records and 40 bytes of a third.
  std::vector<uint8_t> bytes = Header(0x20000, 24, 2 * 98 + 40, 24 + 2 * 98 + 40,
                                      static_cast<uint32_t>(image.strings.size()));
  bytes.insert(bytes.end(), good.begin() + 24, good.begin() + 24 + 2 * 98 + 40);
  bytes.insert(bytes.end(), image.strings.begin(), image.strings.end());
  DatabaseImage back;
  ASSERT_TRUE(Parse(bytes, &back));
  ASSERT_EQ(back.records.size(), 2u);
  EXPECT_EQ(back.strings, image.strings);
  // The tail must still be there to be read.
  bytes.resize(24 + 2 * 98 + 20);
  StoreU32LE(&bytes[12], 24);
  StoreU32LE(&bytes[16], 0);
  EXPECT_FALSE(Parse(bytes, &back));
}

namespace {
// The bytes of a file changed by change, for the table below.
std::vector<uint8_t> Changed(std::vector<uint8_t> bytes, void (*change)(std::vector<uint8_t>*)) {
  change(&bytes);
  return bytes;
}
uint32_t Word(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v = 0;
  ByteReader(&b[at], 4).U32LE(&v);
  return v;
}
void AddTo(std::vector<uint8_t>* b, size_t at, int32_t delta) { StoreU32LE(&(*b)[at], Word(*b, at) + uint32_t(delta)); }
}  // namespace

// A file is judged by its records, not by where its blocks lie: the blocks of a sound file
// may lie anywhere (another writer lays them out otherwise), and only records that break what
// the format demands of them (a partial record, strings outside the block or of no length, a
// family key that is not its name's) make a file damaged. What the load accepts stays
// accepted. The strings are longer than a record, so that moved blocks still fit.
TEST(DatabaseImage, FilesAreJudgedDamagedByTheirRecordsNotTheirLayout) {
  const std::string longPath = "C:\\Fonts\\" + std::string(120, 'p') + ".ttf";
  DatabaseImage image = MakeImage({{"Gara", 32, 700, 0, 0, "Gara Bold\tBold", longPath},
                                   {"Myri", 17, 400, 0, 0, "Myri-Regular", longPath},
                                   {"Zeta", 32, 400, 0, 0, "Zeta Regular\tRegular", longPath}});
  const std::vector<uint8_t> sound = SerialiseImage(image, 9);
  const size_t record1 = 24 + 98;
  const uint32_t recordBytes = 3 * 98, stringBytes = static_cast<uint32_t>(image.strings.size());
  // The same records and strings in other layouts.
  auto laidOut = [&](bool stringsFirst, uint32_t gap, uint32_t after) {
    const uint32_t first = 24 + gap, second = first + (stringsFirst ? stringBytes : recordBytes) + gap;
    std::vector<uint8_t> b = Header(0x20000, stringsFirst ? second : first, recordBytes, stringsFirst ? first : second,
                                    stringBytes);
    b.insert(b.end(), gap, uint8_t(0xEE));
    const uint8_t* records = reinterpret_cast<const uint8_t*>(image.records.data());
    if (stringsFirst) b.insert(b.end(), image.strings.begin(), image.strings.end());
    else b.insert(b.end(), records, records + recordBytes);
    b.insert(b.end(), gap, uint8_t(0xEE));
    if (stringsFirst) b.insert(b.end(), records, records + recordBytes);
    else b.insert(b.end(), image.strings.begin(), image.strings.end());
    b.insert(b.end(), after, uint8_t(0x55));
    return b;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool loads, wholeRecords, recordsSound;
  };
  const Case cases[] = {
      {"as a write-back leaves it", sound, true, true, true},
      {"the empty database", EmptyDatabaseBytes(), true, true, true},
      {"blocks after gaps", laidOut(false, 10, 0), true, true, true},
      {"strings first, then the records", laidOut(true, 0, 0), true, true, true},
      {"strings first, gaps, bytes after the blocks", laidOut(true, 7, 3), true, true, true},
      {"bytes after the string block", Changed(sound, [](std::vector<uint8_t>* b) { b->push_back(0); }), true, true,
       true},
      {"string block over the header (records still sound)",
       Changed(sound, [](std::vector<uint8_t>* b) { StoreU32LE(&(*b)[12], 0); }), true, true, true},
      {"record block of a partial record", Changed(sound, [](std::vector<uint8_t>* b) { AddTo(b, 8, -10); }), true,
       false, true},
      {"a record's strings outside the block",
       Changed(sound, [](std::vector<uint8_t>* b) { StoreU32LE(&(*b)[record1 + 56], 0x00FFFF00); }), true, true, false},
      {"a string block a byte short", Changed(sound, [](std::vector<uint8_t>* b) { AddTo(b, 16, -1); }), true, true,
       false},
      {"a record's names of no length", Changed(sound, [](std::vector<uint8_t>* b) { (*b)[record1 + 60] = 0; }), true,
       true, false},
      {"a record's path of no length", Changed(sound, [](std::vector<uint8_t>* b) { (*b)[record1 + 61] = 0; }), true,
       true, false},
      {"a family key that is not its name's", Changed(sound, [](std::vector<uint8_t>* b) { AddTo(b, record1 + 42, 1); }),
       true, true, false},
      {"a family name changed under its key", Changed(sound, [](std::vector<uint8_t>* b) { (*b)[record1 + 4] = 'Q'; }),
       true, true, false},
      {"a deleted record's strings outside the block",
       Changed(sound,
               [](std::vector<uint8_t>* b) {
                 StoreU32LE(&(*b)[record1 + 42], 0);  // FamilyKey 0: no write-back keeps it
                 StoreU32LE(&(*b)[record1 + 56], 0x00FFFF00);
               }),
       true, true, true},
      {"cut short", Changed(sound, [](std::vector<uint8_t>* b) { b->resize(b->size() - 1); }), false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryBytes memory{c.bytes.data(), static_cast<uint32_t>(c.bytes.size())};
    DatabaseImage parsed;
    ParseReport report;
    report.wholeRecords = !c.wholeRecords;
    ASSERT_EQ(ParseDatabase(MemorySource(&memory), &parsed, &report), c.loads);
    if (!c.loads) continue;
    EXPECT_EQ(report.wholeRecords, c.wholeRecords);
    EXPECT_EQ(report.stringsInside && FamilyKeysMatchNames(parsed, Cp1252Codec()), c.recordsSound);
  }
  // Another layout reads as the same records and strings.
  DatabaseImage other;
  ASSERT_TRUE(Parse(laidOut(true, 7, 3), &other));
  EXPECT_EQ(SerialiseImage(other, 9), sound);
}

TEST(DatabaseImage, CompactionDropsDeletedAndDiscardedAndRebuildsStrings) {
  DatabaseImage image = MakeImage({
      {"Gone", 32, 400, 0, 0, "Gone Regular\tRegular", "C:\\Fonts\\gone.ttf"},
      {"Keep", 32, 400, 0, 0x04, "Keep Regular\tRegular", "C:\\Fonts\\keep.ttf"},
      {"Drop", 17, 400, 0, 0x02, "Drop-Regular", "C:\\psfonts\\pfm\\drop.pfm"},
      {"Also", 17, 700, 0, 0x01, "Also-Bold", "C:\\psfonts\\pfm\\alsob.pfm"},
  });
  image.records[0].FamilyKey = 0;
  // Leftover strings of an update: bytes no record references.
  const char stale[] = "stale text";
  image.strings.insert(image.strings.begin() + 1, stale, stale + sizeof stale);
  for (FontRecord& r : image.records) r.StringOffset += sizeof stale;

  CompactImage(&image);
  ASSERT_EQ(image.records.size(), 2u);
  EXPECT_STREQ(image.records[0].FamilyName, "Keep");
  EXPECT_STREQ(image.records[1].FamilyName, "Also");
  size_t expected = 1;
  for (size_t i = 0; i < image.records.size(); ++i) {
    EXPECT_EQ(image.records[i].RecordIndex, i);
    expected += image.records[i].NamesLength + image.records[i].PathLength;
  }
  EXPECT_EQ(image.strings.size(), expected);
  EXPECT_EQ(image.strings[0], 0);
  EXPECT_EQ(Text(RecordNames(image, image.records[0])), std::string("Keep Regular\tRegular", 21));
  EXPECT_EQ(Text(RecordPath(image, image.records[1])), std::string("C:\\psfonts\\pfm\\alsob.pfm", 25));
}

TEST(DatabaseImage, CompactionOfDamagedReferencesStaysInsideTheBlock) {
  DatabaseImage image = MakeImage(kThreeFaces);
  image.records[0].StringOffset = 0xFFFFFF00u;  // far outside
  image.records[1].StringOffset = static_cast<uint32_t>(image.strings.size() - 3);  // runs over the end
  CompactImage(&image);
  ASSERT_EQ(image.records.size(), 3u);
  size_t expected = 1;
  for (const FontRecord& r : image.records) expected += r.NamesLength + r.PathLength;
  EXPECT_EQ(image.strings.size(), expected);
  // Bytes that lay outside arrive as zeros.
  StringView names = RecordNames(image, image.records[0]);
  ASSERT_EQ(names.length, 15u);
  for (uint32_t i = 0; i < names.length; ++i) EXPECT_EQ(names.data[i], 0);
  EXPECT_EQ(Text(RecordPath(image, image.records[2])), std::string("C:\\psfonts\\pfm\\Myri.pfm", 24));
}

TEST(DatabaseImage, AccessorsGiveEmptyViewsForReferencesOutsideTheBlock) {
  DatabaseImage image = MakeImage(kThreeFaces);
  uint32_t size = static_cast<uint32_t>(image.strings.size());
  struct Case {
    uint32_t offset;
    uint8_t names, path;
    bool namesInside, pathInside;
  };
  const Case cases[] = {
      {1, 15, 19, true, true},              // as stored
      {0xFFFFFFF0u, 15, 19, false, false},  // offset beyond 4 GB - 16: no wrap-around
      {size - 10, 5, 6, true, false},       // path runs one byte over the end
      {size - 10, 11, 0, false, false},     // names over the end; zero path length
      {1, 0, 19, false, true},              // zero names length
      {size, 0, 0, false, false},
  };
  for (const Case& c : cases) {
    FontRecord r = image.records[0];
    r.StringOffset = c.offset;
    r.NamesLength = c.names;
    r.PathLength = c.path;
    StringView names = RecordNames(image, r), path = RecordPath(image, r);
    EXPECT_EQ(names.length != 0, c.namesInside) << c.offset << "/" << int(c.names);
    EXPECT_EQ(path.length != 0, c.pathInside) << c.offset << "/" << int(c.path);
    if (c.namesInside) EXPECT_EQ(names.data, reinterpret_cast<const char*>(image.strings.data()) + c.offset);
    if (c.pathInside)
      EXPECT_EQ(path.data, reinterpret_cast<const char*>(image.strings.data()) + c.offset + c.names);
  }
}

TEST(DatabaseImage, SortOrder) {
  struct Case {
    const char* what;
    Face a, b;
    int sign;  // of CompareRecords(a, b)
  };
  const Case cases[] = {
      {"family names ignore ASCII case", {"gara", 32, 400, 0, 0, "", ""}, {"GARB", 17, 400, 0, 0, "", ""}, -1},
      {"equal names ignoring case fall to the format", {"GARA", 32, 400, 0, 0, "", ""}, {"gara", 17, 400, 0, 0, "", ""}, 1},
      {"bytes above 0x7F compare unsigned", {"Gar\xE9", 17, 400, 0, 0, "", ""}, {"Garz", 17, 400, 0, 0, "", ""}, 1},
      {"prefix first", {"Gar", 66, 900, 1, 0, "", ""}, {"Gara", 17, 100, 0, 0, "", ""}, -1},
      {"Type 1 before TrueType", {"Gara", 17, 700, 0, 0, "", ""}, {"Gara", 32, 400, 0, 0, "", ""}, -1},
      {"TrueType before OpenType", {"Gara", 32, 400, 0, 0, "", ""}, {"Gara", 65, 400, 0, 0, "", ""}, -1},
      {"regular before italic", {"Gara", 32, 400, 0, 0, "", ""}, {"Gara", 32, 400, 1, 0, "", ""}, -1},
      {"italic before bold", {"Gara", 32, 400, 1, 0, "", ""}, {"Gara", 32, 700, 0, 0, "", ""}, -1},
      {"401 upright equals 400 italic", {"Gara", 32, 401, 0, 0, "", ""}, {"Gara", 32, 400, 1, 0, "", ""}, 0},
      {"hidden after its twin", {"Gara", 32, 400, 0, 0x04, "", ""}, {"Gara", 32, 400, 0, 0, "", ""}, 1},
      {"other flags do not count", {"Gara", 32, 400, 0, 0x20, "", ""}, {"Gara", 32, 400, 0, 0x01, "", ""}, 0},
  };
  for (const Case& c : cases) {
    DatabaseImage image = MakeImage({c.a, c.b});
    int r = CompareRecords(image.records[0], image.records[1]);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.what;
    int back = CompareRecords(image.records[1], image.records[0]);
    EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.what;
  }
}

TEST(DatabaseImage, SortingMovesRecordsNotStringsAndRenumbers) {
  DatabaseImage image = MakeImage({
      {"Zeta", 32, 400, 0, 0, "Zeta\tRegular", "C:\\z.ttf"},
      {"Gara", 32, 400, 0, 0x04, "Gara hidden\tRegular", "C:\\gh.ttf"},
      {"Gara", 32, 400, 0, 0, "Gara\tRegular", "C:\\g.ttf"},
      {"Gara", 17, 700, 0, 0, "Gara-Bold", "C:\\gb.pfm"},
  });
  StringBlock strings = image.strings;
  SortImage(&image);
  EXPECT_EQ(image.strings, strings);
  const char* expectedPaths[] = {"C:\\gb.pfm", "C:\\g.ttf", "C:\\gh.ttf", "C:\\z.ttf"};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(image.records[i].RecordIndex, i);
    EXPECT_STREQ(RecordPath(image, image.records[i]).data, expectedPaths[i]);
  }
}

// Family names as _stricmp in the C locale sees them, byte by byte: the sort's word-wise
// walk must answer the same wherever the first difference, a case-only difference or the
// end of the name falls, and whatever lies after the end.
TEST(DatabaseImage, NameOrderIsThePlainFoldedCompareOnRandomNames) {
  auto fold = [](char c) {
    unsigned u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? u + 32 : u;
  };
  auto plain = [&](const char* a, const char* b) {
    for (size_t i = 0; i < 32; ++i) {
      unsigned ca = fold(a[i]), cb = fold(b[i]);
      if (ca != cb) return ca < cb ? -1 : 1;
      if (ca == 0) return 0;
    }
    return 0;
  };
  const char alphabet[] = {'a', 'A', 'b', 'B', '\0', '\xE9', ' '};
  std::mt19937 rng(20261224);
  auto next = [&] { return static_cast<uint32_t>(rng()); };
  DatabaseImage image = MakeImage({kThreeFaces[0], kThreeFaces[0]});
  FontRecord& a = image.records[0];
  FontRecord& b = image.records[1];
  for (int round = 0; round < 20000; ++round) {
    for (char& c : a.FamilyName) c = alphabet[next() % sizeof alphabet];
    std::memcpy(b.FamilyName, a.FamilyName, 32);
    // Long shared runs: a few changes at random places, often late in the field.
    for (unsigned k = next() % 3; k > 0; --k) b.FamilyName[next() % 32] = alphabet[next() % sizeof alphabet];
    const int expected = plain(a.FamilyName, b.FamilyName);
    const int r = CompareRecords(a, b);
    ASSERT_EQ((r > 0) - (r < 0), expected) << "round " << round;
  }
}

TEST(DatabaseImage, CompareToleratesNamesWithoutTerminator) {
  DatabaseImage image = MakeImage({kThreeFaces[0], kThreeFaces[0]});
  std::memset(image.records[0].FamilyName, 'A', 32);
  std::memset(image.records[1].FamilyName, 'a', 32);
  EXPECT_EQ(CompareRecords(image.records[0], image.records[1]), 0);
}

TEST(FamilyKeyComputation, KnownKeys) {
  const TextCodec& cp = Cp1252Codec();
  EXPECT_EQ(ComputeFamilyKey("a", cp), 610500055u);
  EXPECT_EQ(ComputeFamilyKey("abc", cp), 2853781978u);
  EXPECT_EQ(ComputeFamilyKey("ABC", cp), 2853781978u);
  EXPECT_EQ(ComputeFamilyKey("aBc", cp), 2853781978u);
  EXPECT_EQ(ComputeFamilyKey("", cp), 0u);
  EXPECT_EQ(ComputeFamilyKey(nullptr, cp), 0u);
}

TEST(FamilyKeyComputation, BytesAbove0x7FCountNegative) {
  const TextCodec& cp = Cp1252Codec();
  // "xé": the second byte counts as -23, not as 233.
  uint32_t m1 = 6293815u, m2 = m1 * 6293815u;
  uint32_t asSigned = uint32_t('x') * 1u * m1 + uint32_t(int32_t(-23)) * 2u * m2;
  uint32_t asUnsigned = uint32_t('x') * 1u * m1 + 233u * 2u * m2;
  EXPECT_EQ(ComputeFamilyKey("x\xE9", cp), asSigned);
  EXPECT_NE(asSigned, asUnsigned);
  // Upper-case É lowers to é in code page 1252.
  EXPECT_EQ(ComputeFamilyKey("X\xC9", cp), asSigned);
}

TEST(FamilyKeyComputation, LongTextsAreKeyedWhole) {
  std::string longText(1000, 'q');
  std::string other = longText;
  other[999] = 'r';
  EXPECT_NE(ComputeFamilyKey(longText.c_str(), Cp1252Codec()), ComputeFamilyKey(other.c_str(), Cp1252Codec()));
}

// --- compaction, sort and serialisation against a plain reference ---

namespace {
// The write-back written from the format alone: a new block filled byte by byte, record by
// record, the records sorted by the order of the format (stably, so that ties keep their
// order), the header made field by field.
// The order of the format: family names folded A-Z to a-z, compared bytewise up to their
// NUL or the end of the field; then format code; weight + italic; visible before Hidden.
bool ReferenceLess(const FontRecord& a, const FontRecord& b) {
  auto fold = [](char c) { return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); };
  for (size_t i = 0; i < 32; ++i) {
    unsigned ca = fold(a.FamilyName[i]), cb = fold(b.FamilyName[i]);
    if (ca != cb) return ca < cb;
    if (ca == 0) break;
  }
  if (a.FormatCode != b.FormatCode) return a.FormatCode < b.FormatCode;
  if (a.Weight + a.Italic != b.Weight + b.Italic) return a.Weight + a.Italic < b.Weight + b.Italic;
  return !(a.Flags & 0x04) && (b.Flags & 0x04);
}

std::vector<uint8_t> ReferenceWriteBack(DatabaseImage image, uint32_t writeTime) {
  std::vector<FontRecord> kept;
  std::vector<uint8_t> strings(1, 0);
  for (const FontRecord& old : image.records) {
    if (old.FamilyKey == 0 || (old.Flags & 0x02)) continue;
    FontRecord r = old;
    r.StringOffset = static_cast<uint32_t>(strings.size());
    for (uint32_t i = 0; i < uint32_t(old.NamesLength) + old.PathLength; ++i) {
      uint64_t at = uint64_t(old.StringOffset) + i;
      strings.push_back(at < image.strings.size() ? image.strings[at] : 0);
    }
    kept.push_back(r);
  }
  std::stable_sort(kept.begin(), kept.end(), ReferenceLess);
  for (size_t i = 0; i < kept.size(); ++i) kept[i].RecordIndex = static_cast<uint16_t>(i);
  std::vector<uint8_t> out = Header(0x20000, 24, static_cast<uint32_t>(kept.size() * 98),
                                    static_cast<uint32_t>(24 + kept.size() * 98), static_cast<uint32_t>(strings.size()));
  StoreU32LE(&out[20], writeTime);
  const uint8_t* records = reinterpret_cast<const uint8_t*>(kept.data());
  out.insert(out.end(), records, records + kept.size() * 98);
  out.insert(out.end(), strings.begin(), strings.end());
  return out;
}

// The product's compaction and sort, serialised: the two steps apart, and as the write-back
// takes them together (both must give the same bytes).
std::vector<uint8_t> WriteBackBytes(DatabaseImage image, uint32_t writeTime) {
  DatabaseImage together = image;
  CompactImage(&image);
  SortImage(&image);
  CompactAndSortImage(&together);
  std::vector<uint8_t> bytes = SerialiseImage(image, writeTime);
  EXPECT_EQ(SerialiseImage(together, writeTime), bytes);
  return bytes;
}

// Family names chosen to collide: case variants, names equal in their first 16 bytes,
// a name of exactly 16 bytes, one of 31 bytes, one filling all 32 bytes without a NUL,
// bytes above 0x7F and bytes next to the letters in the code table.
const char* const kFamilyPool[] = {
    "Gara", "GARA", "gara", "Gar", "Garb", "Gar\xE9", "Gar\xC9", "Gar@", "Gar[", "Gar`", "Gar{",
    "Sixteen Bytes Ab", "Sixteen Bytes AB", "Sixteen Bytes Abc", "Sixteen Bytes Abd", "SIXTEEN BYTES ABC",
    "A Rather Long Family Name, Bold", "A Rather Long Family Name, bold", "A Rather Long Family Name, Book",
    "", "Zeta"};

struct Random {
  uint64_t state;
  uint32_t Next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state >> 33);
  }
  uint32_t Below(uint32_t n) { return Next() % n; }
};

DatabaseImage RandomImage(Random& random, size_t count) {
  static const uint8_t kCodes[] = {17, 18, 20, 32, 65, 66};
  static const uint16_t kWeights[] = {400, 401, 700, 0, 65535};
  DatabaseImage image;
  image.strings.push_back(0);
  for (size_t i = 0; i < count; ++i) {
    FontRecord r{};
    uint32_t pick = random.Below(sizeof kFamilyPool / sizeof kFamilyPool[0] + 1);
    if (pick == sizeof kFamilyPool / sizeof kFamilyPool[0])
      std::memset(r.FamilyName, 'Q', sizeof r.FamilyName);  // no terminator
    else
      std::strncpy(r.FamilyName, kFamilyPool[pick], sizeof r.FamilyName - 1);
    r.FamilyName[sizeof r.FamilyName - 1] = random.Below(4) == 0 ? 'x' : r.FamilyName[31];
    r.FormatCode = kCodes[random.Below(6)];
    r.Weight = kWeights[random.Below(5)];
    r.Italic = static_cast<uint8_t>(random.Below(2));
    r.Flags = static_cast<uint8_t>(random.Below(256)) & (random.Below(3) == 0 ? 0xFF : 0xFD);
    r.FamilyKey = random.Below(10) == 0 ? 0 : 1 + random.Below(1000);
    r.Installed = static_cast<uint8_t>(random.Below(2));
    r.WidthChecksum = static_cast<uint32_t>(i);  // tells records that compare equal apart
    r.NamesLength = static_cast<uint8_t>(1 + random.Below(40));
    r.PathLength = static_cast<uint8_t>(1 + random.Below(60));
    // Leftover bytes between strings now and then, as updates leave them.
    if (random.Below(5) == 0) image.strings.insert(image.strings.end(), random.Below(9), uint8_t('~'));
    r.StringOffset = static_cast<uint32_t>(image.strings.size());
    for (uint32_t b = 0; b < uint32_t(r.NamesLength) + r.PathLength; ++b)
      image.strings.push_back(static_cast<uint8_t>(random.Next()));
    if (random.Below(40) == 0) r.StringOffset = random.Below(2) ? 0xFFFFFF00u : r.StringOffset + 90;  // damaged
    image.records.push_back(r);
  }
  // Strings in another order than the records, as in a database grown by updates.
  for (size_t i = 0; i + 1 < image.records.size(); i += 1 + random.Below(4))
    std::swap(image.records[i], image.records[i + 1 + random.Below(static_cast<uint32_t>(image.records.size() - i - 1))]);
  return image;
}
}  // namespace

TEST(DatabaseImage, WriteBackBytesEqualThePlainReferenceOnRandomImages) {
  Random random{20240611};
  const size_t sizes[] = {0, 1, 2, 3, 17, 100, 1000, 5000};
  for (size_t count : sizes) {
    for (int round = 0; round < 4; ++round) {
      SCOPED_TRACE("records " + std::to_string(count) + ", round " + std::to_string(round));
      DatabaseImage image = RandomImage(random, count);
      std::vector<uint8_t> expected = ReferenceWriteBack(image, 77);
      ASSERT_EQ(WriteBackBytes(image, 77), expected);

      // Written again after reading back (already sorted), after deleting a few faces, and
      // after entering a few faces at the end: the usual life of a database.
      DatabaseImage back;
      ASSERT_TRUE(Parse(expected, &back));
      EXPECT_EQ(WriteBackBytes(back, 77), ReferenceWriteBack(back, 77));
      DatabaseImage deleted = back;
      for (size_t k = 0; k < 3 && !deleted.records.empty(); ++k)
        std::memset(&deleted.records[random.Below(static_cast<uint32_t>(deleted.records.size()))], 0, 98);
      EXPECT_EQ(WriteBackBytes(deleted, 77), ReferenceWriteBack(deleted, 77));
      DatabaseImage more = RandomImage(random, 5);
      for (FontRecord r : more.records) {
        r.StringOffset += static_cast<uint32_t>(back.strings.size());
        back.records.push_back(r);
      }
      back.strings.insert(back.strings.end(), more.strings.begin(), more.strings.end());
      EXPECT_EQ(WriteBackBytes(back, 77), ReferenceWriteBack(back, 77));
    }
  }
}

TEST(DatabaseImage, RecordsThatCompareEqualKeepTheirOrder) {
  // 401 upright and 400 italic tie; so do flags other than Hidden and every other field.
  DatabaseImage image = MakeImage({{"Gara", 32, 401, 0, 0, "first", "a"}, {"gara", 32, 400, 1, 0x01, "second", "b"},
                                   {"GARA", 32, 401, 0, 0x20, "third", "c"}, {"Abel", 32, 400, 0, 0, "abel", "d"}});
  SortImage(&image);
  const char* expected[] = {"abel", "first", "second", "third"};
  for (size_t i = 0; i < 4; ++i) EXPECT_STREQ(RecordNames(image, image.records[i]).data, expected[i]) << i;
}
