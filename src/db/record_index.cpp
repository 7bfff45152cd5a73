/*
 * Hashes the three keys of each record into chained tables that give positions in array order. A
 * build clears the tables and appends the records one by one; an extension appends just the new
 * ones while the tables have room, and otherwise builds anew. Both use the same append step, which
 * keeps a record's place in the saved keys equal to its position in the array.
 */
#include "db/record_index.h"

namespace {
constexpr uint32_t kSmallestTable = 64;

RecordKeys KeysOf(const FontRecord& r) { return RecordKeys{r.FamilyKey, r.FullNameKey, r.FilePathKey}; }

uint32_t KeyOf(const RecordKeys& k, int kind) {
  return kind == 0 ? k.family : kind == 1 ? k.fullName : k.filePath;
}

// Tables of at least twice as many buckets as records keep chains short.
void ResetChains(KeyChains* c, size_t records) {
  // The shift keeps the top bits of the hash: 64 buckets need 6, so 32 - 6 = 26. For 100 records
  // the loop doubles to 256 buckets and the shift falls to 24.
  uint32_t buckets = kSmallestTable, shift = 26;
  while (buckets < records * 2) buckets <<= 1, --shift;
  c->head.assign(buckets, -1);
  c->tail.assign(buckets, -1);
  c->next.clear();
  c->next.reserve(records);
  c->shift = shift;
}

void Chain(KeyChains* c, uint32_t key, int32_t position, bool indexed) {
  // Deleted records get an entry too, or next would no longer line up with positions.
  c->next.push_back(-1);
  if (!indexed) return;
  uint32_t bucket = static_cast<uint32_t>(key * 0x9E3779B1u) >> c->shift;
  if (c->head[bucket] < 0)
    c->head[bucket] = position;
  else
    c->next[size_t(c->tail[bucket])] = position;
  c->tail[bucket] = position;
}

void Append(RecordIndex* index, const FontRecord& r) {
  int32_t position = static_cast<int32_t>(index->keys.size());
  RecordKeys k = KeysOf(r);
  index->keys.push_back(k);
  for (int kind = 0; kind < 3; ++kind) Chain(&index->chains[kind], KeyOf(k, kind), position, k.family != 0);
}
}  // namespace

void BuildRecordIndex(RecordIndex* index, const RecordArray& records) {
  index->built = false;
  index->keys.clear();
  index->keys.reserve(records.size());
  for (KeyChains& c : index->chains) ResetChains(&c, records.size());
  for (const FontRecord& r : records) Append(index, r);
  index->built = true;
}

void ExtendRecordIndex(RecordIndex* index, const RecordArray& records) {
  const KeyChains& family = index->chains[0];
  // 64 buckets serve 32 records; a 33rd makes 66 > 64 and forces a rebuild.
  if (!index->built || index->keys.size() > records.size() || records.size() * 2 > family.head.size()) {
    BuildRecordIndex(index, records);
    return;
  }
  for (size_t i = index->keys.size(); i < records.size(); ++i) Append(index, records[i]);
}
