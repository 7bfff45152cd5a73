/*
 * Turns a described face into a stored record of the global Database. EnterFontRecord stamps the
 * file, sets the drive bits, rewrites mapped paths and computes the keys. StoreEnteredRecord then
 * looks the face up by full name and format, and either overwrites the match or appends. Both ways
 * put the strings into the string block first and the record second, so a refused string leaves
 * the records as they were. A successful store sets Modified and notes the change for the index;
 * writing the file is left to the caller.
 */
#include "db/enter_record.h"

#include <cstring>
#include <new>
#include <string>

#include "base/fault.h"
#include "base/path.h"
#include "base/text.h"
#include "db/database_state.h"
#include "db/font_database.h"
#include "sys/files.h"

namespace {
constexpr size_t kMaxStoredText = 254;  // a stored length is one byte and counts the NUL
constexpr DWORD kRemoteNameSize = 128;

RecordArray& Records() { return Database.image.records; }

// An empty path counts as network form, and so does a relative one such as fonts\a.ttf. The test
// for the NUL comes before path[1] is read, so nothing past the terminator is touched.
bool IsNetworkForm(const char* path) { return path[0] == '\\' || path[0] == 0 || path[1] != ':'; }

void NoteDriveKind(FontFileRecord* record) {
  uint8_t& flags = record->Record.Flags;
  // Both bits are cleared first, since the caller's record may carry them from an earlier entry on
  // another drive.
  flags &= uint8_t(~(record_flags::OnRemovableDrive | record_flags::OnNetworkDrive));
  const char* path = record->FilePath;
  if (IsNetworkForm(path)) {
    flags |= record_flags::OnNetworkDrive;
    return;
  }
  // GetDriveTypeA wants the root with its trailing backslash, as in "D:\".
  const char root[4] = {path[0], ':', '\\', 0};
  switch (Sys.GetDriveTypeA(root)) {
    case DRIVE_REMOVABLE:
    case DRIVE_CDROM: flags |= record_flags::OnRemovableDrive; break;
    case DRIVE_REMOTE: flags |= record_flags::OnNetworkDrive; break;
    default: break;
  }
}

// The names string: the full name; for TrueType the full name, a tab and the style name.
std::string NamesOf(const FontFileRecord& record) {
  std::string names(record.FullName, FieldLength(record.FullName, sizeof record.FullName));
  if (record.Record.FormatCode == format_code::TrueType) {
    names += '\t';
    names.append(record.StyleName, FieldLength(record.StyleName, sizeof record.StyleName));
  }
  return names;
}

std::string PathOf(const FontFileRecord& record) {
  return std::string(record.FilePath, FieldLength(record.FilePath, sizeof record.FilePath));
}

bool SameFolder(const char* a, const char* b) {
  PathParts pa, pb;
  SplitPath(a, &pa);
  SplitPath(b, &pb);
  return CompareTextAsciiNoCase(pa.folder, pb.folder) == 0;
}

// Appends the names string and the path string back to back; on a failure the block
// is as it was. The offset of the names string, or -1.
long AppendStrings(const std::string& names, const std::string& path) {
  // The record keeps one offset for both strings: the path starts NamesLength bytes after the
  // names, so nothing may come between the two appends.
  StringBlock& block = Database.image.strings;
  size_t before = block.size();
  long offset = AppendString(names.c_str());
  if (offset < 0) return -1;
  if (AppendString(path.c_str()) < 0) {
    block.resize(before);
    return -1;
  }
  return offset;
}

// Fills the string references of record for strings at offset.
void SetStringReferences(FontRecord* r, long offset, const std::string& names, const std::string& path) {
  r->StringOffset = static_cast<uint32_t>(offset);
  // The stored length counts the NUL: names of 18 characters give 19, and the longest allowed,
  // 254, gives 255. Storable must have passed before, because 255 characters would give 256, which
  // a byte holds as 0.
  r->NamesLength = static_cast<uint8_t>(names.size() % 256 + 1);
  r->PathLength = static_cast<uint8_t>(path.size() % 256 + 1);
}

bool Storable(const std::string& names, const std::string& path) {
  return names.size() <= kMaxStoredText && path.size() <= kMaxStoredText;
}

int32_t StoreAppended(FontFileRecord* record) {
  const std::string names = NamesOf(*record), path = PathOf(*record);
  if (!Storable(names, path)) return result::NoRecord;
  RecordArray& records = Records();
  // With at most 65535 records present, the new position still fits the 16-bit RecordIndex.
  if (records.size() >= kMaxRecords) return result::NoDatabaseMemory;
  StringBlock& block = Database.image.strings;
  size_t stringsBefore = block.size();
  long offset = AppendStrings(names, path);
  if (offset < 0) return result::NoDatabaseMemory;
  FontRecord& r = record->Record;
  SetStringReferences(&r, offset, names, path);
  if (r.FormatCode != format_code::TrueType) {
    // Only the path of FilePath goes into the string block, so where the outline file lies is kept
    // as this one bit.
    if (SameFolder(record->FilePath, record->OutlinePath))
      r.Flags &= uint8_t(~record_flags::OutlineInParentFolder);
    else
      r.Flags |= record_flags::OutlineInParentFolder;
  }
  r.RecordIndex = static_cast<uint16_t>(records.size());
  try {
    records.push_back(r);
  } catch (const std::bad_alloc&) {
    // Takes back the strings just appended, which no record refers to.
    block.resize(stringsBefore);
    return result::NoDatabaseMemory;
  }
  Database.Modified = true;
  NoteRecordsAppended();
  return result::Ok;
}

int32_t StoreUpdated(FontFileRecord* record, long position) {
  // Stays valid across AppendStrings, which grows the string block and not the record array.
  FontRecord* existing = &Records()[size_t(position)];
  const std::string names = NamesOf(*record), path = PathOf(*record);
  if (!Storable(names, path)) return result::NoRecord;
  // The old strings are not reused: they stay in the block unreferenced until a compaction
  // rebuilds it.
  long offset = AppendStrings(names, path);
  if (offset < 0) return result::NoDatabaseMemory;
  FontRecord& r = record->Record;
  SetStringReferences(&r, offset, names, path);
  r.RecordIndex = existing->RecordIndex;
  *existing = r;
  Database.Modified = true;
  NoteRecordChanged(size_t(position));
  return result::Ok;
}
}  // namespace

uint16_t FileStampOf(const WIN32_FIND_DATAA& e) {
  uint32_t s = e.dwFileAttributes + e.ftCreationTime.dwLowDateTime + e.ftCreationTime.dwHighDateTime +
               e.ftLastWriteTime.dwLowDateTime + e.ftLastWriteTime.dwHighDateTime + e.nFileSizeHigh +
               e.nFileSizeLow;
  // Adds the upper half to the lower and drops the carry: 0x1234F000 gives 0xF000 + 0x1234 =
  // 0x10234, stored as 0x0234.
  return static_cast<uint16_t>(s + (s >> 16));
}

long AppendString(const char* text) {
  StringBlock& block = Database.image.strings;
  size_t length = std::strlen(text);
  size_t offset = block.size();
  if (offset > 0xFFFFFFFFu - length - 1) return -1;  // offsets are 32 bits in the file
  try {
    block.insert(block.end(), text, text + length + 1);
  } catch (const std::bad_alloc&) {
    block.resize(offset);
    return -1;
  }
  return static_cast<long>(offset);
}

void ToUncPath(char* path) {
  if (IsNetworkForm(path)) return;
  const char device[3] = {path[0], ':', 0};
  char remote[kRemoteNameSize] = {0};
  DWORD size = sizeof remote;
  // A local drive, or a remote name too long for the buffer, ends here with the path untouched.
  if (Sys.WNetGetConnectionA(device, remote, &size) != NO_ERROR) return;
  remote[sizeof remote - 1] = 0;
  PathParts parts;
  // Built apart from path, so that a join that fails leaves the caller's path whole.
  char unc[kMaxPath];
  // A remote form longer than a path may be stays with its drive letter.
  if (!SplitPath(path, &parts) || !JoinPath(unc, remote, parts.folder, parts.name, parts.extension)) return;
  std::memcpy(path, unc, std::strlen(unc) + 1);
}

int32_t AppendRecord(FontFileRecord* record) {
  // FamilyKey 0 marks a deleted record, so one stored with it would be invisible to lookups and
  // dropped by the write-back.
  if (!record || record->Record.FamilyKey == 0) return result::NoRecord;
  return Guarded<int32_t>(result::Fault, [&] { return StoreAppended(record); });
}

int32_t UpdateRecord(FontFileRecord* record, long position) {
  if (!record || position < 0 || size_t(position) >= Records().size() || record->Record.FamilyKey == 0)
    return result::NoRecord;
  return Guarded<int32_t>(result::Fault, [&] { return StoreUpdated(record, position); });
}

int32_t EnterFontRecord(FontFileRecord* record) {
  if (!record) return result::NoRecord;
  return Guarded<int32_t>(result::Fault, [&]() -> int32_t {
    record->FilePath[sizeof record->FilePath - 1] = 0;
    WIN32_FIND_DATAA entry;
    if (!FindFileEntry(record->FilePath, &entry)) return result::FileNotFound;
    FontRecord& r = record->Record;
    r.FileStamp = FileStampOf(entry);
    // Must run before ToUncPath, as it sets the bit that decides whether the paths are rewritten.
    NoteDriveKind(record);
    if (r.Flags & record_flags::OnNetworkDrive) {
      ToUncPath(record->FilePath);
      if (record->OutlinePath[0]) ToUncPath(record->OutlinePath);
      if (record->MultipleMasterPath[0]) ToUncPath(record->MultipleMasterPath);
    }
    // FamilyName may fill its field without a NUL; the extra byte leaves room for one.
    char family[sizeof r.FamilyName + 1];
    CopyText(family, r.FamilyName, FieldLength(r.FamilyName, sizeof r.FamilyName));
    record->FullName[sizeof record->FullName - 1] = 0;
    // Computed after the rewrite, so the key belongs to the path as it is stored, not to its
    // drive-letter form.
    r.FilePathKey = FamilyKey(record->FilePath);
    r.FamilyKey = FamilyKey(family);
    r.FullNameKey = FamilyKey(record->FullName);
    r.Flags &= uint8_t(~(record_flags::Discarded | record_flags::Hidden));
    return StoreEnteredRecord(record);
  });
}

int32_t StoreEnteredRecord(FontFileRecord* record) {
  if (!record) return result::NoRecord;
  return Guarded<int32_t>(result::Fault, [&]() -> int32_t {
    // The lookup passes over Hidden records, so a face whose only match is Hidden is appended as a
    // new record.
    long existing = FindRecordByFullName(record->Record.FullNameKey, record->Record.FormatCode);
    return existing != kNoRecord ? UpdateRecord(record, existing) : AppendRecord(record);
  });
}
