// Family keys, format masks, reading records and the lookups over the record array.
// A lookup answers the first match in array order: through the key index, at the cost of
// the records that share the key, or by a walk while the index is not worth building.
#include <cstring>
#include <string>

#include "base/fault.h"
#include "base/path.h"
#include "db/database_image.h"
#include "db/database_state.h"
#include "db/font_database.h"
#include "sys/files.h"

namespace {
RecordArray& Records() { return Database.image.records; }

// Lookups never answer with a deleted record or one the main application hid.
bool Findable(const FontRecord& r) { return r.FamilyKey != 0 && !(r.Flags & record_flags::Hidden); }

// test checks the record's key of that kind itself, and never passes a deleted record
// (which the index leaves out): the walk and the index answer alike.
template <typename Test>
long FirstIndexedRecord(IndexedKey kind, uint32_t key, Test&& test) {
  const RecordArray& records = Records();
  if (const RecordIndex* index = IndexForLookup())
    return FirstIndexed(*index, kind, key, [&](size_t p) { return test(records[p]); });
  for (size_t p = 0; p < records.size(); ++p)
    if (test(records[p])) return long(p);
  return kNoRecord;
}

// Copies a string of the block into out (outSize bytes), stopping at its NUL.
void CopyView(char* out, size_t outSize, StringView view) {
  size_t n = FieldLength(view.data, view.length);
  if (n > outSize - 1) n = outSize - 1;
  std::memcpy(out, view.data, n);
  out[n] = 0;
}

// The outline file of a Type 1 face whose outline lies in the parent folder of the
// metrics file's folder: drive + folder + "..\", normalised, then name and extension.
bool MoveToParentFolder(char* path) {
  PathParts parts;
  char parent[kMaxPath];
  if (!SplitPath(path, &parts) || !JoinPath(parent, parts.drive, parts.folder, "..\\")) return false;
  char full[kMaxPath] = {0};
  DWORD n = Sys.GetFullPathNameA(parent, sizeof full, full, nullptr);
  if (n == 0 || n >= sizeof full) return false;
  AddTrailingBackslash(full);
  char joined[kMaxPath];
  if (!JoinPath(joined, full, parts.name, parts.extension)) return false;
  std::memcpy(path, joined, kMaxPath);
  return true;
}

// Replaces everything from dot (a position inside path) with extension.
void ReplaceExtension(char* path, char* dot, const char* extension, char* out) {
  size_t stem = size_t(dot - path);
  std::memcpy(out, path, stem);
  CopyText(out + stem, extension, kMaxPath - 1 - stem);
}

// Splits the names string of a TrueType record at tabs as a tokenizer does.
bool SplitNames(const char* names, char* fullName, char* styleName) {
  const char* p = names;
  const char* pieces[2];
  size_t lengths[2];
  for (int k = 0; k < 2; ++k) {
    while (*p == '\t') ++p;
    if (!*p) return false;
    pieces[k] = p;
    while (*p && *p != '\t') ++p;
    lengths[k] = size_t(p - pieces[k]);
  }
  size_t n0 = lengths[0] < 63 ? lengths[0] : 63, n1 = lengths[1] < 31 ? lengths[1] : 31;
  std::memcpy(fullName, pieces[0], n0);
  fullName[n0] = 0;
  std::memcpy(styleName, pieces[1], n1);
  styleName[n1] = 0;
  return true;
}

// The paths of record into the outputs that are given; false when one cannot be made.
bool DerivePaths(const FontRecord& record, char* filePath, char* outlinePath, char* multipleMasterPath) {
  char work[kMaxPath] = {0};
  CopyView(work, sizeof work, RecordPath(Database.image, record));
  if (filePath) std::memcpy(filePath, work, kMaxPath);
  if (record.FormatCode == format_code::TrueType) return true;
  char* dot = std::strrchr(work, '.');
  if (!dot) return true;
  if (record.FormatCode == format_code::Type1MultipleMaster && multipleMasterPath)
    ReplaceExtension(work, dot, ".mmm", multipleMasterPath);
  if (outlinePath) {
    char outline[kMaxPath];
    ReplaceExtension(work, dot, record.FormatCode == format_code::Type1Pss ? ".PSS" : ".PFB", outline);
    if ((record.Flags & record_flags::OutlineInParentFolder) && !MoveToParentFolder(outline)) return false;
    std::memcpy(outlinePath, outline, kMaxPath);
  }
  return true;
}

// Fills out from record; false when its names or paths cannot be made.
bool Expand(long position, const FontRecord& record, FontFileRecord* out) {
  out->Record = record;
  char names[kMaxPath] = {0};
  CopyView(names, sizeof names, RecordNames(Database.image, record));
  if (record.FormatCode == format_code::TrueType) {
    if (!SplitNames(names, out->FullName, out->StyleName)) return false;
  } else {
    CopyText(out->FullName, names, sizeof out->FullName - 1);
  }
  return RecordPaths(position, out->FilePath, out->OutlinePath, out->MultipleMasterPath) != nullptr;
}

// The masks tried for a request's FormatCode: first, then fallback (0: none); false for a
// code that names no group.
bool RequestMasks(uint8_t code, uint32_t* first, uint32_t* fallback) {
  *fallback = 0;
  switch (code) {
    case format_code::Type1Group:
    case format_code::Type1:
    case format_code::Type1MultipleMaster:
    case format_code::Type1Pss:
    case format_code::TrueType:
    case format_code::OpenTypeGroup:
    case format_code::OpenTypeTT:
    case format_code::OpenTypePS:
    case format_code::Any: *first = code; return true;
    case format_code::TrueTypeElseType1:
      *first = format_code::TrueTypeGroup;
      *fallback = format_code::Type1Group;
      return true;
    case format_code::Type1ElseTrueType:
      *first = format_code::Type1Group;
      *fallback = format_code::TrueTypeGroup;
      return true;
    case format_code::OpenTypeElseTrueType:
      *first = format_code::OpenTypeGroup;
      *fallback = format_code::TrueTypeGroup;
      return true;
    default: return false;
  }
}
}  // namespace

uint32_t FamilyKey(const char* text) { return ComputeFamilyKey(text, SystemCodec()); }

long ContainsText(const char* text, const char* pattern) {
  if (!text || !pattern) return -1;
  std::string t(text), p(pattern);
  if (!t.empty()) SystemCodec().lowerInPlace(&t[0], t.size());
  if (!p.empty()) SystemCodec().lowerInPlace(&p[0], p.size());
  size_t at = t.find(p);
  return at == std::string::npos ? -1 : long(at);
}

size_t RecordCount() { return Records().size(); }

const FontRecord* RecordAt(long position) {
  if (position < 0 || size_t(position) >= Records().size()) return nullptr;
  return &Records()[size_t(position)];
}

long FindRecordByKey(uint32_t key, uint32_t formatMask) {
  return FirstIndexedRecord(IndexedKey::Family, key, [&](const FontRecord& r) {
    return Findable(r) && r.FamilyKey == key && FormatMatches(r.FormatCode, formatMask);
  });
}

long FindFace(const char* familyName, uint32_t formatMask, uint32_t weight, uint32_t italic) {
  if (!familyName || strnlen(familyName, 33) > 32) return kNoRecord;
  uint32_t key = FamilyKey(familyName);
  uint8_t wantItalic = (italic & 0xFF) ? 1 : 0;
  return FirstIndexedRecord(IndexedKey::Family, key, [&](const FontRecord& r) {
    return Findable(r) && r.FamilyKey == key && FormatMatches(r.FormatCode, formatMask) &&
           uint32_t(r.Weight) == weight && r.Italic == wantItalic;
  });
}

long FindFaceWithCode(const char* familyName, uint8_t formatCode, uint32_t weight, uint32_t italic) {
  if (!familyName || strnlen(familyName, 33) > 32) return kNoRecord;
  uint32_t key = FamilyKey(familyName);
  uint8_t wantItalic = (italic & 0xFF) ? 1 : 0;
  return FirstIndexedRecord(IndexedKey::Family, key, [&](const FontRecord& r) {
    return Findable(r) && r.FamilyKey == key && r.FormatCode == formatCode && uint32_t(r.Weight) == weight &&
           r.Italic == wantItalic;
  });
}

long FindRecordByFullName(uint32_t fullNameKey, uint8_t formatCode) {
  return FirstIndexedRecord(IndexedKey::FullName, fullNameKey, [&](const FontRecord& r) {
    return Findable(r) && r.FullNameKey == fullNameKey && r.FormatCode == formatCode;
  });
}

long FindRecordByFilePath(uint32_t filePathKey) {
  return FirstIndexedRecord(IndexedKey::FilePath, filePathKey,
                            [&](const FontRecord& r) { return r.FamilyKey != 0 && r.FilePathKey == filePathKey; });
}

long FindRecordByFileFace(uint32_t filePathKey, uint32_t fullNameKey) {
  return FirstIndexedRecord(IndexedKey::FilePath, filePathKey, [&](const FontRecord& r) {
    return r.FamilyKey != 0 && r.FilePathKey == filePathKey && r.FullNameKey == fullNameKey;
  });
}

long FindRecordForRequest(const FontRequest& request) {
  return Guarded<long>(kNoRecord, [&]() -> long {
    uint32_t first = 0, fallback = 0;
    if (!RequestMasks(request.FormatCode, &first, &fallback)) return kNoRecord;
    char name[sizeof request.FamilyName + 1];
    CopyText(name, request.FamilyName, FieldLength(request.FamilyName, sizeof request.FamilyName));
    uint32_t key = FamilyKey(name);
    long found = FindRecordByKey(key, first);
    if (found == kNoRecord && fallback) found = FindRecordByKey(key, fallback);
    return found;
  });
}

const FontRecord* ExpandRecord(long position, FontFileRecord* out) {
  if (!out) return nullptr;
  std::memset(out, 0, sizeof *out);
  const FontRecord* record = RecordAt(position);
  if (!record) return nullptr;
  if (!Expand(position, *record, out)) {
    std::memset(out, 0, sizeof *out);
    return nullptr;
  }
  return record;
}

const FontRecord* RecordPaths(long position, char* filePath, char* outlinePath, char* multipleMasterPath) {
  const FontRecord* record = RecordAt(position);
  if (!record || record->FamilyKey == 0) return nullptr;
  return DerivePaths(*record, filePath, outlinePath, multipleMasterPath) ? record : nullptr;
}
