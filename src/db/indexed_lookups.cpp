#include "db/indexed_lookups.h"

#include <cstring>

#include "db/font_database.h"
#include "db/record_index.h"

namespace {
RecordIndex KeyIndex;
const FontRecord* IndexedData = nullptr;  // where the records lay when they were indexed

std::vector<FontRecord>& Records() { return Database.image.records; }

bool Findable(const FontRecord& r) { return r.FamilyKey != 0 && !(r.Flags & record_flags::Hidden); }

// The index answers for the records as they are: a different count or a different
// array (replaced wholesale) means a rebuild.
void EnsureIndex() {
  if (KeyIndex.built && KeyIndex.keys.size() == Records().size() && IndexedData == Records().data()) return;
  BuildRecordIndex(&KeyIndex, Records());
  IndexedData = Records().data();
}

template <typename Test>
FontRecord* First(IndexedKey kind, uint32_t key, Test&& test) {
  EnsureIndex();
  std::vector<FontRecord>& records = Records();
  long at = FirstIndexed(KeyIndex, kind, key, [&](size_t p) { return test(records[p]); });
  return at < 0 ? nullptr : &records[size_t(at)];
}
}  // namespace

void ForgetRecordIndex() {
  KeyIndex = RecordIndex();
  IndexedData = nullptr;
}

void NoteAppendedRecords() {
  // Only an index that was in step before the append may simply grow.
  if (!KeyIndex.built || KeyIndex.keys.size() > Records().size()) {
    ForgetRecordIndex();
    return;
  }
  ExtendRecordIndex(&KeyIndex, Records());
  IndexedData = Records().data();
}

void NoteChangedRecord(size_t position) {
  if (!KeyIndex.built || position >= KeyIndex.keys.size()) return;
  const FontRecord& r = Records()[position];
  const RecordKeys& k = KeyIndex.keys[position];
  if (k.family != r.FamilyKey || k.fullName != r.FullNameKey || k.filePath != r.FilePathKey) ForgetRecordIndex();
}

void VerifyRecordIndex() {
  if (!RecordIndexMatches(KeyIndex, Records())) ForgetRecordIndex();
  EnsureIndex();
}

FontRecord* IndexedFindFace(const char* familyName, uint32_t formatMask, uint32_t weight, uint32_t italic) {
  if (!familyName || strnlen(familyName, 33) > 32) return nullptr;
  uint32_t key = FamilyKey(familyName);
  uint8_t wantItalic = (italic & 0xFF) ? 1 : 0;
  return First(IndexedKey::Family, key, [&](const FontRecord& r) {
    return Findable(r) && r.FamilyKey == key && FormatMatches(r.FormatCode, formatMask) &&
           uint32_t(r.Weight) == weight && r.Italic == wantItalic;
  });
}

FontRecord* IndexedFindByFullName(uint32_t fullNameKey, uint8_t formatCode) {
  return First(IndexedKey::FullName, fullNameKey, [&](const FontRecord& r) {
    return Findable(r) && r.FullNameKey == fullNameKey && r.FormatCode == formatCode;
  });
}

FontRecord* IndexedFindByFilePath(uint32_t filePathKey) {
  return First(IndexedKey::FilePath, filePathKey,
               [&](const FontRecord& r) { return r.FamilyKey != 0 && r.FilePathKey == filePathKey; });
}
