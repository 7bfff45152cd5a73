// The key index against the linear walk it stands in for: on random record arrays
// (few distinct keys, so chains and bucket collisions are long; deleted and Hidden
// records; records appended after the build) every lookup answers the same position.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "db/record_index.h"

namespace {
struct Query {
  IndexedKey kind;
  uint32_t key;
  uint8_t format;
  bool skipHidden;
};

bool Passes(const FontRecord& r, const Query& q) {
  if (r.FamilyKey == 0) return false;
  if (q.skipHidden && (r.Flags & record_flags::Hidden)) return false;
  return (r.FormatCode & q.format) != 0;
}

uint32_t KeyOf(const FontRecord& r, IndexedKey kind) {
  return kind == IndexedKey::Family ? r.FamilyKey : kind == IndexedKey::FullName ? r.FullNameKey : r.FilePathKey;
}

long Walk(const RecordArray& records, const Query& q) {
  for (size_t i = 0; i < records.size(); ++i)
    if (KeyOf(records[i], q.kind) == q.key && Passes(records[i], q)) return long(i);
  return -1;
}

long Indexed(const RecordIndex& index, const RecordArray& records, const Query& q) {
  return FirstIndexed(index, q.kind, q.key, [&](size_t p) { return Passes(records[p], q); });
}

// Keys drawn from a small set; some collide in the hash buckets by construction
// (multiples of a large power of two land in bucket 0 of every table size).
uint32_t RandomKey(std::mt19937& rng) {
  static const uint32_t keys[] = {1, 2, 3, 0x1000000, 0x2000000, 0x3000000, 0xDEADBEEF, 0x80000000, 0x80000001};
  return keys[rng() % (sizeof keys / sizeof keys[0])];
}

FontRecord RandomRecord(std::mt19937& rng) {
  static const uint8_t formats[] = {17, 18, 20, 32, 65, 66};
  FontRecord r{};
  r.FamilyKey = rng() % 8 == 0 ? 0 : RandomKey(rng);
  r.FullNameKey = RandomKey(rng);
  r.FilePathKey = rng() % 6 == 0 ? 0 : RandomKey(rng);
  r.FormatCode = formats[rng() % 6];
  r.Flags = rng() % 4 == 0 ? record_flags::Hidden : 0;
  return r;
}

void ExpectSameAnswers(const RecordIndex& index, const RecordArray& records, std::mt19937& rng,
                       int round) {
  static const uint8_t masks[] = {16, 32, 64, 66, 255, 1, 2};
  for (int k = 0; k < 200; ++k) {
    Query q{static_cast<IndexedKey>(rng() % 3), rng() % 10 == 0 ? 0u : RandomKey(rng), masks[rng() % 7],
            rng() % 2 == 0};
    ASSERT_EQ(Indexed(index, records, q), Walk(records, q))
        << "round " << round << " kind " << int(q.kind) << " key " << q.key << " mask " << int(q.format);
  }
}
}  // namespace

// True when the index holds exactly the keys of the records, at their positions.
bool HoldsTheKeysOf(const RecordIndex& index, const RecordArray& records) {
  if (!index.built || index.keys.size() != records.size()) return false;
  for (size_t i = 0; i < records.size(); ++i) {
    const RecordKeys& k = index.keys[i];
    if (k.family != records[i].FamilyKey || k.fullName != records[i].FullNameKey ||
        k.filePath != records[i].FilePathKey)
      return false;
  }
  return true;
}

TEST(RecordIndex, AnswersAsTheLinearWalkOnRandomArrays) {
  std::mt19937 rng(20240611);
  for (int round = 0; round < 200; ++round) {
    RecordArray records(rng() % 300);
    for (FontRecord& r : records) r = RandomRecord(rng);
    RecordIndex index;
    BuildRecordIndex(&index, records);
    EXPECT_TRUE(HoldsTheKeysOf(index, records));
    ExpectSameAnswers(index, records, rng, round);
    // Appended records join the index; the table grows when it fills up.
    size_t more = rng() % 400;
    for (size_t i = 0; i < more; ++i) {
      records.push_back(RandomRecord(rng));
      if (rng() % 3 == 0) ExtendRecordIndex(&index, records);
    }
    ExtendRecordIndex(&index, records);
    EXPECT_TRUE(HoldsTheKeysOf(index, records));
    ExpectSameAnswers(index, records, rng, round);
  }
}

TEST(RecordIndex, EmptyAndDeletedRecordsAnswerNothing) {
  RecordArray records(3, FontRecord{});  // zeroed
  RecordIndex index;
  EXPECT_EQ(Indexed(index, records, Query{IndexedKey::Family, 0, 255, false}), -1) << "never built";
  BuildRecordIndex(&index, records);
  for (IndexedKey kind : {IndexedKey::Family, IndexedKey::FullName, IndexedKey::FilePath})
    EXPECT_EQ(Indexed(index, records, Query{kind, 0, 255, false}), -1) << "zeroed records are never found";
  RecordArray none;
  BuildRecordIndex(&index, none);
  EXPECT_EQ(Indexed(index, none, Query{IndexedKey::Family, 1, 255, false}), -1);
}
