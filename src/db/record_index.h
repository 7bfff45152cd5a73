// An index of a record array by its three keys (FamilyKey, FullNameKey, FilePathKey),
// so that looking a face up costs the records that share its key, not the whole array.
// The index holds positions only. The positions of one key are chained in array order,
// so the first candidate that passes a lookup's test is the first match of the linear
// walk. Records with FamilyKey 0 (deleted) are never entered. Pure code.
#pragma once
#include <cstdint>
#include <vector>

#include "da3zor.h"
#include "db/database_image.h"

enum class IndexedKey { Family, FullName, FilePath };

// Positions chained per hash bucket, ascending: head and tail of each bucket, and the
// next position of the same bucket (-1 ends a chain). At least as many buckets as records.
struct KeyChains {
  std::vector<int32_t> head, tail, next;
  uint32_t shift = 32;  // bucket = (key * golden ratio) >> shift
};

struct RecordKeys {
  uint32_t family, fullName, filePath;
};

struct RecordIndex {
  KeyChains chains[3];           // by IndexedKey
  std::vector<RecordKeys> keys;  // the keys of every record as they were indexed
  bool built = false;
};

// The bucket of a key in a table of chains.
inline uint32_t BucketOf(const KeyChains& chains, uint32_t key) {
  return static_cast<uint32_t>(key * 0x9E3779B1u) >> chains.shift;
}
// The key of one kind among a record's keys.
inline uint32_t KeyOf(const RecordKeys& keys, IndexedKey kind) {
  return kind == IndexedKey::Family ? keys.family : kind == IndexedKey::FullName ? keys.fullName : keys.filePath;
}

// Indexes every record anew.
void BuildRecordIndex(RecordIndex* index, const RecordArray& records);
// Indexes the records appended since the last build or extension (a rebuild when the
// tables grow too full or the index was never built).
void ExtendRecordIndex(RecordIndex* index, const RecordArray& records);

// Calls visit(position) for each indexed record whose key of that kind equals key, in
// array order, until visit answers true; returns that position or -1.
template <typename Visit>
long FirstIndexed(const RecordIndex& index, IndexedKey kind, uint32_t key, Visit&& visit) {
  const KeyChains& c = index.chains[static_cast<int>(kind)];
  if (!index.built || c.head.empty()) return -1;
  for (int32_t p = c.head[BucketOf(c, key)]; p >= 0; p = c.next[size_t(p)])
    if (KeyOf(index.keys[size_t(p)], kind) == key && visit(size_t(p))) return p;
  return -1;
}
