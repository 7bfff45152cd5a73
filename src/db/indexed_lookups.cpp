/*
 * Answers lookups by family, full name and file path from one key index over the record array, and
 * resets the listed flags at the start of a refresh. The index is built at first use and dropped
 * when a change it can't follow is noted; the next lookup builds it again. A refresh runs
 * StartListedState, then NoteListedRecord for the records it flags, then FinishListedState. The
 * positions gathered this way let the next refresh clear those records alone, provided nothing
 * else could have touched the array in between.
 */
#include "db/indexed_lookups.h"

#include <cstring>

#include "db/font_database.h"
#include "db/record_index.h"

namespace {
RecordIndex KeyIndex;
const FontRecord* IndexedData = nullptr;  // where the records lay when they were indexed
uint32_t HandOuts = 0;

// What the last complete refresh left marked, and the state of the records then.
struct ListedTracking {
  // False from the start of a refresh until its finish, so one that breaks off midway makes the
  // next one clear every record.
  bool valid = false;
  bool clearsInstalled = false;
  uint32_t handOuts = 0;
  const FontRecord* data = nullptr;
  size_t count = 0;
  // May hold a position twice; clearing a record again does no harm.
  std::vector<uint32_t> marked;
};
ListedTracking Tracking;

RecordArray& Records() { return Database.image.records; }

bool Findable(const FontRecord& r) { return r.FamilyKey != 0 && !(r.Flags & record_flags::Hidden); }

// The index answers for the records as they are: a different count or a different
// array (replaced wholesale) means a rebuild.
void EnsureIndex() {
  // Count and address don't reveal a key changed in place. That is left to NoteChangedRecord and
  // VerifyRecordIndex.
  if (KeyIndex.built && KeyIndex.keys.size() == Records().size() && IndexedData == Records().data()) return;
  BuildRecordIndex(&KeyIndex, Records());
  IndexedData = Records().data();
}

// The pointer returned leads into the record array, so it is good only until the array grows or is
// replaced.
template <typename Test>
FontRecord* First(IndexedKey kind, uint32_t key, Test&& test) {
  EnsureIndex();
  RecordArray& records = Records();
  long at = FirstIndexed(KeyIndex, kind, key, [&](size_t p) { return test(records[p]); });
  return at < 0 ? nullptr : &records[size_t(at)];
}
}  // namespace

void ForgetRecordIndex() {
  KeyIndex = RecordIndex();
  IndexedData = nullptr;
  // The marked positions may name other records after a reorder, so the short way of clearing is
  // given up too.
  Tracking.valid = false;
}

void NoteRecordsHandedOut() { ++HandOuts; }

void NoteAppendedRecords() {
  // Only an index that was in step before the append may simply grow.
  if (!KeyIndex.built || KeyIndex.keys.size() > Records().size()) {
    ForgetRecordIndex();
    return;
  }
  ExtendRecordIndex(&KeyIndex, Records());
  // Growth may have moved the array; with the old address EnsureIndex would rebuild an index that
  // is already right.
  IndexedData = Records().data();
}

void NoteChangedRecord(size_t position) {
  if (!KeyIndex.built || position >= KeyIndex.keys.size()) return;
  const FontRecord& r = Records()[position];
  const RecordKeys& k = KeyIndex.keys[position];
  // One changed key drops the whole index, while a change of flags or strings alone keeps it.
  if (k.family != r.FamilyKey || k.fullName != r.FullNameKey || k.filePath != r.FilePathKey) ForgetRecordIndex();
}

void VerifyRecordIndex() {
  if (!RecordIndexMatches(KeyIndex, Records())) ForgetRecordIndex();
  EnsureIndex();
}

namespace {
// One pass over a large array: each record's line is read once, and written only when
// a flag was set.
void ClearEveryRecord(bool clearInstalled) {
  RecordArray& records = Records();
  // Keys are compared only if the index covers this very array; otherwise it is dropped after the
  // pass anyway.
  bool matches = KeyIndex.built && KeyIndex.keys.size() == records.size() && IndexedData == records.data();
  const RecordKeys* keys = matches ? KeyIndex.keys.data() : nullptr;
  for (size_t i = 0; i < records.size(); ++i) {
    FontRecord& r = records[i];
    if (r.SystemListed) r.SystemListed = 0;
    if (clearInstalled && r.Installed) r.Installed = 0;
    // The first difference ends the comparing, but the loop goes on, since the remaining flags
    // must still be cleared.
    if (keys && (keys[i].family != r.FamilyKey || keys[i].fullName != r.FullNameKey ||
                 keys[i].filePath != r.FilePathKey))
      keys = nullptr, matches = false;
  }
  if (!matches) ForgetRecordIndex();
}

// With 1000 records of which the last refresh marked 30, a yes here means 30 visits instead of
// 1000. A single hand-out since then is enough for a no, as the caller may have changed the record
// through its pointer.
bool OnlyTheRefreshTouchedTheRecords(bool clearInstalled) {
  const RecordArray& records = Records();
  return Tracking.valid && Tracking.clearsInstalled == clearInstalled && Tracking.handOuts == HandOuts &&
         Tracking.data == records.data() && Tracking.count == records.size() && KeyIndex.built &&
         KeyIndex.keys.size() == records.size() && IndexedData == records.data();
}
}  // namespace

void StartListedState(bool clearInstalled) {
  if (OnlyTheRefreshTouchedTheRecords(clearInstalled)) {
    RecordArray& records = Records();
    for (uint32_t p : Tracking.marked) {
      if (p >= records.size()) continue;
      records[p].SystemListed = 0;
      if (clearInstalled) records[p].Installed = 0;
    }
  } else {
    ClearEveryRecord(clearInstalled);
  }
  Tracking.valid = false;
  Tracking.clearsInstalled = clearInstalled;
  Tracking.marked.clear();
  EnsureIndex();
}

void NoteListedRecord(const FontRecord* record) {
  const RecordArray& records = Records();
  // A pointer from outside the array, null included, is ignored. A record flagged without this
  // call would keep its flags when the next refresh clears only the marked ones.
  if (record >= records.data() && record < records.data() + records.size())
    Tracking.marked.push_back(static_cast<uint32_t>(record - records.data()));
}

void FinishListedState() {
  Tracking.valid = true;
  // Taken at the end, so hand-outs during the refresh itself don't count against the next one.
  Tracking.handOuts = HandOuts;
  Tracking.data = Records().data();
  Tracking.count = Records().size();
}

FontRecord* IndexedRecordAt(long position) {
  if (position < 0 || size_t(position) >= Records().size()) return nullptr;
  return &Records()[size_t(position)];
}

FontRecord* IndexedFindFace(const char* familyName, uint32_t formatMask, uint32_t weight, uint32_t italic) {
  // A name of 32 characters is accepted, one of 33 is not.
  if (!familyName || strnlen(familyName, 33) > 32) return nullptr;
  uint32_t key = FamilyKey(familyName);
  // Only the low byte counts: 255 asks for italic, 256 for upright.
  uint8_t wantItalic = (italic & 0xFF) ? 1 : 0;
  return First(IndexedKey::Family, key, [&](const FontRecord& r) {
    return Findable(r) && r.FamilyKey == key && FormatMatches(r.FormatCode, formatMask) &&
           uint32_t(r.Weight) == weight && r.Italic == wantItalic;
  });
}

FontRecord* IndexedFindByFullName(uint32_t fullNameKey, uint8_t formatCode) {
  // The format must be equal here, whereas IndexedFindFace accepts any format that shares a bit
  // with its mask.
  return First(IndexedKey::FullName, fullNameKey, [&](const FontRecord& r) {
    return Findable(r) && r.FullNameKey == fullNameKey && r.FormatCode == formatCode;
  });
}

FontRecord* IndexedFindByFilePath(uint32_t filePathKey) {
  return First(IndexedKey::FilePath, filePathKey,
               [&](const FontRecord& r) { return r.FamilyKey != 0 && r.FilePathKey == filePathKey; });
}
