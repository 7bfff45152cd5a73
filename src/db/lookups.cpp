// Family keys, format masks and the lookups over the in-memory record array.
#include <cstring>
#include <string>

#include "base/fault.h"
#include "base/path.h"
#include "db/database_image.h"
#include "db/font_database.h"
#include "db/indexed_lookups.h"
#include "sys/files.h"

namespace {
RecordArray& Records() {
  NoteRecordsHandedOut();  // callers may change what they are handed: the refresh then looks at every record
  return Database.image.records;
}

// Lookups never answer with a deleted record or one the main application hid.
bool Findable(const FontRecord& r) { return r.FamilyKey != 0 && !(r.Flags & record_flags::Hidden); }

template <typename Match>
FontRecord* FirstRecord(Match&& match) {
  for (FontRecord& r : Records())
    if (Findable(r) && match(r)) return &r;
  return nullptr;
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
void MoveToParentFolder(char* path) {
  PathParts parts;
  if (!SplitPath(path, &parts)) RaiseFailure();
  char parent[kMaxPath];
  if (!JoinPath(parent, parts.drive, parts.folder, "..\\")) RaiseFailure();
  char full[kMaxPath] = {0};
  DWORD n = Sys.GetFullPathNameA(parent, sizeof full, full, nullptr);
  if (n == 0 || n >= sizeof full) RaiseFailure();
  AddTrailingBackslash(full);
  char joined[kMaxPath];
  if (!JoinPath(joined, full, parts.name, parts.extension)) RaiseFailure();
  std::memcpy(path, joined, kMaxPath);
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

FontRecord* RecordAt(long index) {
  if (index < 0 || size_t(index) >= Records().size()) return nullptr;
  return &Records()[size_t(index)];
}

RecordSpan RecordRange() {
  if (Records().empty()) return RecordSpan{nullptr, nullptr};
  return RecordSpan{&Records().front(), &Records().back()};
}

FontRecord* FindRecordByKey(uint32_t key, uint32_t formatMask) {
  return FirstRecord([&](const FontRecord& r) { return r.FamilyKey == key && FormatMatches(r.FormatCode, formatMask); });
}

FontRecord* FindFace(const char* familyName, uint32_t formatMask, uint32_t weight, uint32_t italic) {
  if (!familyName || strnlen(familyName, 33) > 32) return nullptr;
  uint32_t key = FamilyKey(familyName);
  uint8_t wantItalic = (italic & 0xFF) ? 1 : 0;
  return FirstRecord([&](const FontRecord& r) {
    return r.FamilyKey == key && FormatMatches(r.FormatCode, formatMask) && uint32_t(r.Weight) == weight &&
           r.Italic == wantItalic;
  });
}

FontRecord* FindRecordByFullName(uint32_t fullNameKey, uint8_t formatCode) {
  return FirstRecord([&](const FontRecord& r) { return r.FullNameKey == fullNameKey && r.FormatCode == formatCode; });
}

FontRecord* FindRecordForRequest(const FontRequest& request) {
  return Guarded<FontRecord*>(nullptr, [&]() -> FontRecord* {
    char name[sizeof request.FamilyName + 1];
    CopyText(name, request.FamilyName, FieldLength(request.FamilyName, sizeof request.FamilyName));
    uint32_t key = FamilyKey(name);
    uint32_t first = 0, fallback = 0;
    switch (request.FormatCode) {
      case format_code::Type1Group:
      case format_code::Type1:
      case format_code::Type1MultipleMaster:
      case format_code::Type1Pss:
      case format_code::TrueType:
      case format_code::OpenTypeGroup:
      case format_code::OpenTypeTT:
      case format_code::OpenTypePS:
      case format_code::Any:
        first = request.FormatCode;
        break;
      case format_code::TrueTypeElseType1:
        first = format_code::TrueTypeGroup;
        fallback = format_code::Type1Group;
        break;
      case format_code::Type1ElseTrueType:
        first = format_code::Type1Group;
        fallback = format_code::TrueTypeGroup;
        break;
      case format_code::OpenTypeElseTrueType:
        first = format_code::OpenTypeGroup;
        fallback = format_code::TrueTypeGroup;
        break;
      default: return nullptr;
    }
    FontRecord* found = FindRecordByKey(key, first);
    if (!found && fallback) found = FindRecordByKey(key, fallback);
    return found;
  });
}

FontRecord* ExpandRecord(long index, FontFileRecord* out) {
  if (!out) return nullptr;
  std::memset(out, 0, sizeof *out);
  FontRecord* record = RecordAt(index);
  if (!record) return nullptr;
  FontRecord* done = Guarded<FontRecord*>(nullptr, [&]() -> FontRecord* {
    out->Record = *record;
    char names[kMaxPath] = {0};
    CopyView(names, sizeof names, RecordNames(Database.image, *record));
    if (record->FormatCode == format_code::TrueType) {
      if (!SplitNames(names, out->FullName, out->StyleName)) return nullptr;
    } else {
      CopyText(out->FullName, names, sizeof out->FullName - 1);
    }
    return RecordPaths(index, out->FilePath, out->OutlinePath, out->MultipleMasterPath);
  });
  if (!done) std::memset(out, 0, sizeof *out);
  return done;
}

FontRecord* RecordPaths(long index, char* filePath, char* outlinePath, char* multipleMasterPath) {
  FontRecord* record = RecordAt(index);
  if (!record || record->FamilyKey == 0) return nullptr;
  return Guarded<FontRecord*>(nullptr, [&]() -> FontRecord* {
    char work[kMaxPath] = {0};
    CopyView(work, sizeof work, RecordPath(Database.image, *record));
    if (filePath) std::memcpy(filePath, work, kMaxPath);
    if (record->FormatCode == format_code::TrueType) return record;
    char* dot = std::strrchr(work, '.');
    if (!dot) return record;
    if (record->FormatCode == format_code::Type1MultipleMaster && multipleMasterPath)
      ReplaceExtension(work, dot, ".mmm", multipleMasterPath);
    if (outlinePath) {
      char outline[kMaxPath];
      ReplaceExtension(work, dot, record->FormatCode == format_code::Type1Pss ? ".PSS" : ".PFB", outline);
      if (record->Flags & record_flags::OutlineInParentFolder) MoveToParentFolder(outline);
      std::memcpy(outlinePath, outline, kMaxPath);
    }
    return record;
  });
}

void ClearSystemListed() {
  for (FontRecord& r : Records()) r.SystemListed = 0;
}

void ClearInstalled() {
  for (FontRecord& r : Records()) r.Installed = 0;
}

void AddTrailingBackslash(char* path) {
  size_t n = strnlen(path, kMaxPath);
  // The backslash and the NUL must still fit a path buffer.
  if (n == 0 || n >= kMaxPath - 1 || path[n - 1] == '\\') return;
  path[n] = '\\';
  path[n + 1] = 0;
}
