#include "db/record_index.h"

namespace {
constexpr uint32_t kSmallestTable = 64;

// Tables of at least as many buckets as records keep chains short; small tables are
// quicker to make and stay in the cache while they are filled.
void ResetChains(KeyChains* c, size_t records) {
  uint32_t buckets = kSmallestTable, shift = 26;
  while (buckets < records) buckets <<= 1, --shift;
  c->head.assign(buckets, -1);
  c->tail.assign(buckets, -1);
  c->next.resize(records);  // every entry is written by the build
  c->shift = shift;
}

// Chains one kind of key, walking the positions from the last to the first, so that each
// chain comes out in array order by putting each position at its front. One table at a
// time is filled, and the keys are read in one sequential walk.
void ChainKind(RecordIndex* index, int kind) {
  KeyChains& c = index->chains[kind];
  ResetChains(&c, index->keys.size());
  int32_t* head = c.head.data();
  int32_t* tail = c.tail.data();
  int32_t* next = c.next.data();
  for (size_t i = index->keys.size(); i-- > 0;) {
    const RecordKeys& k = index->keys[i];
    if (k.family == 0) {  // deleted records are never entered
      next[i] = -1;
      continue;
    }
    uint32_t bucket = BucketOf(c, KeyOf(k, static_cast<IndexedKey>(kind)));
    next[i] = head[bucket];
    if (head[bucket] < 0) tail[bucket] = static_cast<int32_t>(i);
    head[bucket] = static_cast<int32_t>(i);
  }
}

void Append(RecordIndex* index, const FontRecord& r) {
  int32_t position = static_cast<int32_t>(index->keys.size());
  RecordKeys k{r.FamilyKey, r.FullNameKey, r.FilePathKey};
  index->keys.push_back(k);
  for (int kind = 0; kind < 3; ++kind) {
    KeyChains& c = index->chains[kind];
    c.next.push_back(-1);
    if (k.family == 0) continue;
    uint32_t bucket = BucketOf(c, KeyOf(k, static_cast<IndexedKey>(kind)));
    if (c.head[bucket] < 0)
      c.head[bucket] = position;
    else
      c.next[size_t(c.tail[bucket])] = position;
    c.tail[bucket] = position;
  }
}
}  // namespace

void BuildRecordIndex(RecordIndex* index, const RecordArray& records) {
  index->built = false;
  index->keys.resize(records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    const FontRecord& r = records[i];
    index->keys[i] = RecordKeys{r.FamilyKey, r.FullNameKey, r.FilePathKey};
  }
  for (int kind = 0; kind < 3; ++kind) ChainKind(index, kind);
  index->built = true;
}

void ExtendRecordIndex(RecordIndex* index, const RecordArray& records) {
  const KeyChains& family = index->chains[0];
  if (!index->built || index->keys.size() > records.size() || records.size() > family.head.size()) {
    BuildRecordIndex(index, records);
    return;
  }
  for (size_t i = index->keys.size(); i < records.size(); ++i) Append(index, records[i]);
}
