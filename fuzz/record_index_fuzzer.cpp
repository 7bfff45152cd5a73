// The record index against a linear walk of the records: bytes drive appends, extensions,
// rebuilds, shrinking and key changes of a record array, and every lookup of the index must
// find the position that walking the array in order finds. Keys come mostly from a small
// set, so that many records share keys and buckets.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>

#include "db/record_index.h"

namespace {
constexpr size_t kMostRecords = 3000;

uint32_t TakeKey(FuzzedDataProvider& in) {
  uint8_t pick = in.ConsumeIntegral<uint8_t>();
  if (pick < 200) return pick % 12;  // shared keys; 0 is a deleted record's family key
  return in.ConsumeIntegral<uint32_t>();
}

FontRecord TakeRecord(FuzzedDataProvider& in) {
  FontRecord r;
  std::memset(&r, 0, sizeof r);
  r.FamilyKey = TakeKey(in);
  r.FullNameKey = TakeKey(in);
  r.FilePathKey = TakeKey(in);
  return r;
}

uint32_t KeyOf(const FontRecord& r, IndexedKey kind) {
  switch (kind) {
    case IndexedKey::Family: return r.FamilyKey;
    case IndexedKey::FullName: return r.FullNameKey;
    case IndexedKey::FilePath: return r.FilePathKey;
  }
  return 0;
}

// One lookup: the visit accepts the positions whose number leaves remainder `rest` by
// `every`, so that lookups also pass over candidates they turn down.
void CheckLookup(const RecordIndex& index, const RecordArray& records, IndexedKey kind, uint32_t key,
                 uint32_t every, uint32_t rest) {
  long expected = -1;
  for (size_t i = 0; i < records.size(); ++i) {
    const FontRecord& r = records[i];
    if (r.FamilyKey != 0 && KeyOf(r, kind) == key && i % every == rest) {
      expected = long(i);
      break;
    }
  }
  long previous = -1;
  long found = FirstIndexed(index, kind, key, [&](size_t p) {
    // Candidates come in array order, each a live record of that key.
    if (p >= records.size() || long(p) <= previous) __builtin_trap();
    if (records[p].FamilyKey == 0 || KeyOf(records[p], kind) != key) __builtin_trap();
    previous = long(p);
    return p % every == rest;
  });
  if (found != expected) __builtin_trap();
}

void CheckSomeLookups(FuzzedDataProvider& in, const RecordIndex& index, const RecordArray& records) {
  int lookups = in.ConsumeIntegralInRange<int>(1, 8);
  for (int n = 0; n < lookups && in.remaining_bytes() > 0; ++n) {
    IndexedKey kind = static_cast<IndexedKey>(in.ConsumeIntegralInRange<int>(0, 2));
    uint32_t key = records.empty() || in.ConsumeBool() ? TakeKey(in)
                                                       : KeyOf(records[in.ConsumeIntegralInRange<size_t>(
                                                                   0, records.size() - 1)],
                                                               kind);
    uint32_t every = in.ConsumeIntegralInRange<uint32_t>(1, 4);
    uint32_t rest = in.ConsumeIntegralInRange<uint32_t>(0, every - 1);
    CheckLookup(index, records, kind, key, every, rest);
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  RecordArray records;
  RecordIndex index;
  // An index never built finds nothing.
  if (FirstIndexed(index, IndexedKey::Family, 1, [](size_t) { return true; }) != -1) __builtin_trap();
  while (in.remaining_bytes() > 0) {
    switch (in.ConsumeIntegralInRange<int>(0, 4)) {
      case 0: {  // records appended, then the index extended
        size_t count = in.ConsumeIntegralInRange<size_t>(0, in.ConsumeBool() ? 4 : 400);
        for (size_t i = 0; i < count && records.size() < kMostRecords; ++i) records.push_back(TakeRecord(in));
        ExtendRecordIndex(&index, records);
        break;
      }
      case 1: BuildRecordIndex(&index, records); break;
      case 2: {  // fewer records: an extension must not keep positions that are gone
        records.resize(in.ConsumeIntegralInRange<size_t>(0, records.size()));
        ExtendRecordIndex(&index, records);
        break;
      }
      case 3: {  // a record's keys change (deleted, say): the index is built again
        if (records.empty()) break;
        records[in.ConsumeIntegralInRange<size_t>(0, records.size() - 1)] = TakeRecord(in);
        BuildRecordIndex(&index, records);
        break;
      }
      case 4: CheckSomeLookups(in, index, records); continue;
    }
    CheckSomeLookups(in, index, records);
  }
  return 0;
}
