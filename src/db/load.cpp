// Loading the database file, the staleness check and the empty database of the
// library's own mode.
#include <vector>

#include "base/fault.h"
#include "da3zor.h"
#include "db/database_image.h"
#include "db/database_state.h"
#include "db/font_database.h"
#include "db/write_back.h"
#include "sys/files.h"

FontDatabase Database;

void ResetDatabase() {
  // The version goes on counting: whoever remembered one must see the change.
  uint32_t version = Database.RecordsVersion;
  Database = FontDatabase();
  Database.RecordsVersion = version + 1;
}

void SetDatabasePath(const char* path) {
  Database.DatabasePath = path;
  Database.DatabasePathSet = true;
}

void ClearDatabasePath() { Database.DatabasePath.clear(); }

bool DatabaseHeld() { return Database.present; }
bool DatabaseModified() { return Database.Modified; }
FILETIME DatabaseLoadTime() { return Database.LoadTimeStamp; }
const DatabaseImage& HeldImage() { return Database.image; }

namespace {
void DropImage() {
  NoteRecordsReplaced();
  Database.index = RecordIndex();
  RecordArray().swap(Database.image.records);
  StringBlock().swap(Database.image.strings);
  Database.present = false;
}

// Empties the image for a reload that reads into the memory it held: memory taken
// fresh is costly to touch, and a reload is usually of a file of about the same size.
void EmptyImageForReload() {
  NoteRecordsReplaced();
  Database.image.records.clear();
  Database.image.strings.clear();
  Database.present = false;
}

// A file much smaller than the one before gives back the memory it does not need.
template <typename Block>
void FitCapacity(Block* block) {
  if (block->capacity() / 2 > block->size()) block->shrink_to_fit();
}

// The directory entry of the database file. A database that a crashed write-back
// left only as its backup is moved back first, never treated as missing.
bool FindDatabaseEntry(const char* path, WIN32_FIND_DATAA* entry) {
  if (FindFileEntry(path, entry)) return true;
  return RestoreMissingDatabase(path) && FindFileEntry(path, entry);
}

// Reads the file whose directory entry was just found. The reads go on where the last one
// stopped, so a file laid out as the library writes it is read without a seek.
bool ReadDatabaseFile(const char* path, const WIN32_FIND_DATAA& entry) {
  // Taken before the file is opened, and kept even when the read below fails.
  Database.LoadTimeStamp = entry.ftLastWriteTime;
  FileSource file = OpenFileSource(path);
  if (!file) return false;
  // The header, then each block read once into its place in the image.
  if (!ParseDatabase(file.source, &Database.image)) return false;
  file = FileSource();
  FitCapacity(&Database.image.records);
  FitCapacity(&Database.image.strings);
  Database.present = true;
  RemoveLeftovers(path, entry.ftLastWriteTime);
  return true;
}

// The load with the entry the caller's directory search found.
bool LoadFoundDatabase(const char* path, const WIN32_FIND_DATAA& entry) {
  EmptyImageForReload();
  bool ok = Guarded(false, [&] { return ReadDatabaseFile(path, entry); });
  if (!ok) DropImage();
  return ok;
}
}  // namespace

bool LoadDatabase() {
  DropImage();
  const char* path = Database.DatabasePath.c_str();
  WIN32_FIND_DATAA entry;
  if (!Guarded(false, [&] { return FindDatabaseEntry(path, &entry); })) return false;
  return LoadFoundDatabase(path, entry);
}

bool EnsureLoaded() {
  if (!Database.image.records.empty()) return true;
  return LoadDatabase();
}

bool FreeDatabase() {
  return Guarded(false, [] {
    DropImage();
    return true;
  });
}

int32_t CheckDatabase() {
  if (!Database.DatabasePathSet) return result::NoDatabasePath;
  return Guarded<int32_t>(result::Fault, []() -> int32_t {
    const char* path = Database.DatabasePath.c_str();
    if (!*path) return result::Missing;
    WIN32_FIND_DATAA entry;
    if (!FindDatabaseEntry(path, &entry)) return result::Missing;
    if (Database.present && Sys.CompareFileTime(&entry.ftLastWriteTime, &Database.LoadTimeStamp) == 0)
      return result::Ok;
    // The held database is let go as the reload begins; the search above is the load's
    // own, so the file it found is the one read.
    if (!LoadFoundDatabase(path, entry)) return result::Missing;
    return result::Ok;
  });
}

int32_t CreateEmptyDatabase() {
  return Guarded<int32_t>(result::Fault, []() -> int32_t {
    const char* path = Database.DatabasePath.c_str();
    // A database that a crashed write-back left only as its backup is brought back,
    // never replaced by an empty one.
    RestoreMissingDatabase(path);
    UniqueFile file(Sys.CreateFileA(path, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return result::Ok;  // the check that follows reports what it finds
    std::vector<uint8_t> bytes = EmptyDatabaseBytes();
    DWORD written = 0;
    Sys.WriteFile(file.Get(), bytes.data(), kHeaderSize, &written, nullptr);
    Sys.WriteFile(file.Get(), bytes.data() + kHeaderSize, static_cast<DWORD>(bytes.size() - kHeaderSize),
                  &written, nullptr);
    return result::Ok;
  });
}
