// Loading the database file, the staleness check and the empty database of the
// library's own mode.
#include <vector>

#include "base/fault.h"
#include "da3zor.h"
#include "db/database_image.h"
#include "db/database_lock.h"
#include "db/database_state.h"
#include "db/font_database.h"
#include "db/write_back.h"
#include "sys/files.h"
#include "sys/session_lock.h"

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

bool StillTheFile(const FILETIME& loaded, const WIN32_FILE_ATTRIBUTE_DATA& now) {
  return Sys.CompareFileTime(&loaded, &now.ftLastWriteTime) == 0;
}

bool HeldImageIsOf(const WIN32_FILE_ATTRIBUTE_DATA& now) {
  return Database.present && StillTheFile(Database.LoadTimeStamp, now);
}

namespace {
void DropImage() {
  NoteRecordsReplaced();
  Database.LoadedFile = FileJudgement::Sound;
  Database.index = RecordIndex();
  RecordArray().swap(Database.image.records);
  StringBlock().swap(Database.image.strings);
  Database.present = false;
}

// Empties the image for a reload that reads into the memory it held: memory taken
// fresh is costly to touch, and a reload is usually of a file of about the same size.
void EmptyImageForReload() {
  NoteRecordsReplaced();
  Database.LoadedFile = FileJudgement::Sound;
  Database.image.records.clear();
  Database.image.strings.clear();
  Database.present = false;
}

// A file much smaller than the one before gives back the memory it does not need.
template <typename Block>
void FitCapacity(Block* block) {
  if (block->capacity() / 2 > block->size()) block->shrink_to_fit();
}

bool FoundFile(const char* path, WIN32_FILE_ATTRIBUTE_DATA* file) {
  return FileAttributeData(path, file) && !(file->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// What the system keeps of the database file (its last-write time above all), asked
// without a directory search and without opening it. A database that a crashed write-back
// left only as its backup is moved back first, never treated as missing. A file not found
// at first is looked for again under the lock: another process's write-back may stand
// between its two renames, and its next one could stand there again at the second look.
bool FindDatabaseFile(const char* path, WIN32_FILE_ATTRIBUTE_DATA* file) {
  if (FoundFile(path, file)) return true;
  DatabaseLock lock(path);
  return lock.Held() && RestoreMissingDatabase(path) && FoundFile(path, file);
}

// A backup beside a complete database is stale (a write-back ended between its last two
// steps): it would be brought back over a database deleted on purpose. It is removed only
// when the lock is free at once, since while another process holds it the backup may be
// that writer's; usually there is none, and one look at its attributes says so.
void RemoveStaleBackup(const char* path) {
  std::string backup = BackupPath(path);
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!FileAttributeData(backup.c_str(), &data) || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return;
  DatabaseLock lock(path, LockWait::None);
  if (lock.Held() && FileAttributeData(path, &data)) Sys.DeleteFileA(backup.c_str());
}

// How a load of the file ended.
enum class LoadEnd { Loaded, NotOpened, NotRead };

// Reads the file whose attributes were just taken. The reads go on where the last one
// stopped, so a file laid out as the library writes it is read without a seek.
LoadEnd ReadDatabaseFile(const char* path, const WIN32_FILE_ATTRIBUTE_DATA& found) {
  // Taken before the file is opened, and kept even when the read below fails.
  Database.LoadTimeStamp = found.ftLastWriteTime;
  // A load needs no lock: a write-back that replaces the file meanwhile renames it away
  // from under this reader, which goes on reading the file it opened.
  FileSource file = OpenFileSource(path, ReadSharing::ReadersAndReplacers);
  if (!file) return LoadEnd::NotOpened;
  // The header, then each block read once into its place in the image.
  ParseReport report;
  if (!ParseDatabase(file.source, &Database.image, &report)) return LoadEnd::NotRead;
  file = FileSource();
  FitCapacity(&Database.image.records);
  FitCapacity(&Database.image.strings);
  Database.present = true;
  // A file is judged damaged by its records, not by where its blocks lie (another writer may
  // lay out a sound file otherwise). Their keys are looked at when the file is to be written
  // over: most loads never are.
  Database.LoadedFile =
      report.wholeRecords && report.stringsInside ? FileJudgement::Unjudged : FileJudgement::Damaged;
  RemoveStaleBackup(path);
  return LoadEnd::Loaded;
}

// The load with the attributes the caller took.
LoadEnd LoadFoundDatabase(const char* path, const WIN32_FILE_ATTRIBUTE_DATA& found) {
  EmptyImageForReload();
  LoadEnd end = Guarded(LoadEnd::NotRead, [&] { return ReadDatabaseFile(path, found); });
  if (end != LoadEnd::Loaded) DropImage();
  return end;
}

// Another process's write-back moves the file to its backup and its new file into its
// place: an open that falls between the two finds no file, and one between the look and
// the open reads another file than the one looked at. A load that failed looks again and
// reads what stands now (a missing file is looked for under the lock, which no write-back
// holds between its renames). It gives up when a file it opened could not be read and
// stays as it was. After a few replacements the last attempt holds the lock throughout.
constexpr int kLoadAttempts = 3;

bool LoadStandingDatabase(const char* path, WIN32_FILE_ATTRIBUTE_DATA found) {
  for (int attempt = 1;; ++attempt) {
    const LoadEnd end = LoadFoundDatabase(path, found);
    if (end == LoadEnd::Loaded) return true;
    WIN32_FILE_ATTRIBUTE_DATA now;
    if (!Guarded(false, [&] { return FindDatabaseFile(path, &now); }) ||
        (end == LoadEnd::NotRead && StillTheFile(found.ftLastWriteTime, now)))
      return false;
    if (attempt == kLoadAttempts) {
      DatabaseLock lock(path);
      return lock.Held() && Guarded(false, [&] { return FindDatabaseFile(path, &now); }) &&
             LoadFoundDatabase(path, now) == LoadEnd::Loaded;
    }
    found = now;
  }
}
}  // namespace

bool LoadDatabase() {
  DropImage();
  const char* path = Database.DatabasePath.c_str();
  WIN32_FILE_ATTRIBUTE_DATA found;
  if (!Guarded(false, [&] { return FindDatabaseFile(path, &found); })) return false;
  return LoadStandingDatabase(path, found);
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
    WIN32_FILE_ATTRIBUTE_DATA found;
    if (!FindDatabaseFile(path, &found)) return result::Missing;
    if (HeldImageIsOf(found)) return result::Ok;
    // The held database is let go as the reload begins; the look above is the load's
    // own, so the file it found is the one read.
    if (!LoadStandingDatabase(path, found)) return result::Missing;
    return result::Ok;
  });
}

int32_t CreateEmptyDatabase() {
  return Guarded<int32_t>(result::Fault, []() -> int32_t {
    const std::string& path = Database.DatabasePath;
    // A database that a crashed write-back left only as its backup is brought back,
    // never replaced by an empty one.
    if (path.empty() || RestoreMissingDatabase(path.c_str())) return result::Ok;
    // Made whole beside its place and moved there only while no file stands there, so that
    // another process starting at the same moment never meets a part of it. Whatever fails,
    // the check that follows reports what it finds.
    const std::string made = TemporaryPath(path, CurrentProcessId());
    bool whole;
    {
      UniqueFile file(Sys.CreateFileA(made.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                      nullptr));
      if (!file) return result::Ok;
      std::vector<uint8_t> bytes = EmptyDatabaseBytes();
      whole = WriteAll(file.Get(), bytes.data(), static_cast<uint32_t>(bytes.size())) && file.Close();
    }
    if (!whole || !Sys.MoveFileExA(made.c_str(), path.c_str(), 0)) Sys.DeleteFileA(made.c_str());
    return result::Ok;
  });
}
