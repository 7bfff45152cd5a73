// Writing the whole database back. The new file is written completely beside the old
// one (over the spare the write-back before kept) and only then takes the database's
// name, so that at every moment either the old or the new database stands under
// DatabasePath or under its backup name. Every
// write-back runs under the database's lock, so no two processes swap files at once.
#include "db/write_back.h"

#include <cstring>
#include <new>
#include <vector>

#include "base/fault.h"
#include "da3zor.h"
#include "db/database_image.h"
#include "db/database_lock.h"
#include "db/database_state.h"
#include "db/font_database.h"
#include "sys/files.h"
#include "sys/session_lock.h"

namespace {
constexpr int kMostDamagedCopies = 1000;

// The position of the last "." of path's file name (npos when it has none).
size_t ExtensionDot(const std::string& path) {
  size_t dot = path.rfind('.');
  size_t separator = path.find_last_of("\\/");
  // A dot in a folder name is no extension.
  if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) return std::string::npos;
  return dot;
}

std::string WithExtension(const std::string& path, const std::string& extension) {
  size_t dot = ExtensionDot(path);
  return (dot == std::string::npos ? path : path.substr(0, dot)) + extension;
}

// A file (not a folder) stands under path.
bool Stands(const char* path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  return FileAttributeData(path, &data) && !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Anything at all stands under path, as far as the system says plainly.
bool Occupied(const char* path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (FileAttributeData(path, &data)) return true;
  DWORD error = GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

bool Earlier(const FILETIME& a, const FILETIME& b) { return Sys.CompareFileTime(&a, &b) < 0; }

// The process id in a temporary file's name "<stem>.<digits>.tmp", letter case ignored in
// the stem and the extension; false for any other name.
bool TemporaryOwner(const char* name, const std::string& stem, uint32_t* processId) {
  size_t n = std::strlen(name);
  if (n < stem.size() + 6 || CompareTextAsciiNoCase(std::string(name, stem.size()).c_str(), stem.c_str()) != 0 ||
      name[stem.size()] != '.' || CompareTextAsciiNoCase(name + n - 4, ".tmp") != 0)
    return false;
  uint64_t id = 0;
  for (size_t i = stem.size() + 1; i < n - 4; ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
    id = id * 10 + uint64_t(name[i] - '0');
    if (id > 0xFFFFFFFFu) return false;
  }
  *processId = static_cast<uint32_t>(id);
  return true;
}

// The file's bytes as they lie: the header, then the image's records and strings.
struct FileParts {
  uint8_t header[kHeaderSize];
  const DatabaseImage* image;
};

// Writes the file's parts (header, records, strings: one call each, straight from the
// image) at the start of file and flushes it; a file that held more is first cut there.
bool WriteParts(HANDLE file, const FileParts& parts, bool cutAfter) {
  const RecordArray& records = parts.image->records;
  const StringBlock& strings = parts.image->strings;
  return WriteAll(file, parts.header, kHeaderSize) &&
         (records.empty() || WriteAll(file, records.data(), static_cast<uint32_t>(records.size() * kRecordSize))) &&
         (strings.empty() || WriteAll(file, strings.data(), static_cast<uint32_t>(strings.size()))) &&
         (!cutAfter || Sys.SetEndOfFile(file)) && Sys.FlushFileBuffers(file);
}

// Writes the complete file under path, flushed and closed. Any failure tries to leave no
// file under path.
bool WriteCompleteFile(const char* path, const FileParts& parts) {
  UniqueFile file(Sys.CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  bool ok = WriteParts(file.Get(), parts, false);
  // A close that fails is a failed write as well.
  ok = file.Close() && ok;
  if (!ok) Sys.DeleteFileA(path);
  return ok;
}

// Writes the complete file over the spare, in place. The spare is opened only while no
// one has it open (no sharing at all): a reader that opened it while it was the database
// goes on reading it unchanged, and the file is then written anew instead. False when the
// spare could not be written (a spare written in part is removed).
bool WriteOverSpare(const char* path, const FileParts& parts) {
  UniqueFile file(Sys.CreateFileA(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  bool ok = WriteParts(file.Get(), parts, true);
  ok = file.Close() && ok;
  if (!ok) Sys.DeleteFileA(path);
  return ok;
}

// Steps that touch the files, in the order that keeps a complete database findable: the
// new file written over the spare (or, without one, as a temporary file), the database
// moved to its backup, the new file moved to the database's name; at the end the backup
// becomes the next spare.
struct Replacement {
  std::string database, backup, temporary, spare;
  bool temporaryWritten = false;
  bool backupTaken = false;

  // Undoes whatever was done so far: the old database back under its name, no temporary
  // file. A spare written over stays a spare.
  void Undo() {
    if (backupTaken) Sys.MoveFileExA(backup.c_str(), database.c_str(), 0);
    backupTaken = false;
    if (temporaryWritten) Sys.DeleteFileA(temporary.c_str());
    temporaryWritten = false;
  }

  int32_t Run(const FileParts& parts) {
    const bool overSpare = WriteOverSpare(spare.c_str(), parts);
    if (!overSpare) {
      if (!WriteCompleteFile(temporary.c_str(), parts)) return result::WriteFailed;
      temporaryWritten = true;
    }
    const std::string& made = overSpare ? spare : temporary;
    if (Occupied(backup.c_str())) Sys.DeleteFileA(backup.c_str());
    backupTaken = Sys.MoveFileExA(database.c_str(), backup.c_str(), 0) != FALSE;
    // Otherwise the database was absent, or the stale backup could not be removed:
    // the rename below then replaces the old file in place.
    if (!Sys.MoveFileExA(made.c_str(), database.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      Undo();
      return result::WriteFailed;
    }
    temporaryWritten = false;
    return result::Ok;
  }

  // After the new database stands: the old one, now the backup, becomes the spare (or goes).
  void KeepBackupAsSpare() {
    if (!backupTaken) return;
    if (!Sys.MoveFileExA(backup.c_str(), spare.c_str(), MOVEFILE_REPLACE_EXISTING)) Sys.DeleteFileA(backup.c_str());
    backupTaken = false;
  }
};

// Keeps the bytes of the database file beside it under the first free name of its
// damaged copies. True when they are kept, or when no file stands there to keep.
bool KeepDamagedFile(const std::string& database) {
  for (int n = 1; n <= kMostDamagedCopies; ++n) {
    std::string copy = DamagedCopyPath(database, n);
    if (Sys.CopyFileA(database.c_str(), copy.c_str(), TRUE)) return true;
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND && !Stands(database.c_str())) return true;
    // A copy of an earlier damaged file stands there: never written over.
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}

// The temporary files of the write-backs of other processes (and of this one) beside the
// database: each whose process no longer runs is removed. They are removed after the
// search, which might otherwise pass over names in a folder that changes under it.
void RemoveTemporaryFiles(const std::string& database) {
  size_t slash = database.find_last_of("\\/");
  std::string folder = slash == std::string::npos ? std::string() : database.substr(0, slash + 1);
  size_t dot = ExtensionDot(database);
  std::string stem = database.substr(folder.size(), (dot == std::string::npos ? database.size() : dot) - folder.size());
  std::string pattern = folder + stem + ".*.tmp";
  std::vector<std::string> ended;
  {
    WIN32_FIND_DATAA entry;
    UniqueFind find(Sys.FindFirstFileA(pattern.c_str(), &entry));
    if (!find) return;
    const uint32_t self = CurrentProcessId();
    do {
      uint32_t owner = 0;
      if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !TemporaryOwner(entry.cFileName, stem, &owner))
        continue;
      if (owner == self || !ProcessMayHaveWritten(owner, entry.ftLastWriteTime)) ended.push_back(folder + entry.cFileName);
    } while (Sys.FindNextFileA(find.Get(), &entry));
  }
  for (const std::string& path : ended) Sys.DeleteFileA(path.c_str());
}
// Removes what interrupted write-backs left beside the database file, under its lock: the
// temporary files of processes that no longer run (and this process's own), and the
// temporary file of the one shared name older versions wrote when it is older than the
// database.
void RemoveLeftovers(const std::string& databasePath) {
  Guarded(false, [&] {
    if (databasePath.empty()) return false;
    DatabaseLock lock(databasePath);
    if (!lock.Held()) return false;
    RemoveTemporaryFiles(databasePath);
    WIN32_FILE_ATTRIBUTE_DATA database, shared;
    std::string legacy = WithExtension(databasePath, ".tmp");
    if (FileAttributeData(databasePath.c_str(), &database) && FileAttributeData(legacy.c_str(), &shared) &&
        !(shared.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && Earlier(shared.ftLastWriteTime, database.ftLastWriteTime))
      Sys.DeleteFileA(legacy.c_str());
    return true;
  });
}
}  // namespace

std::string BackupPath(const std::string& databasePath) { return WithExtension(databasePath, ".bak"); }

std::string SparePath(const std::string& databasePath) { return WithExtension(databasePath, ".spare"); }

std::string TemporaryPath(const std::string& databasePath, uint32_t processId) {
  return WithExtension(databasePath, "." + std::to_string(processId) + ".tmp");
}

std::string DamagedCopyPath(const std::string& databasePath, int n) {
  return databasePath + ".damaged" + (n > 1 ? "." + std::to_string(n) : std::string());
}

bool RestoreMissingDatabase(const char* databasePath) {
  return Guarded(false, [&] {
    if (!databasePath || !*databasePath) return false;
    if (Stands(databasePath)) return true;
    DatabaseLock lock(databasePath);
    if (!lock.Held()) return false;
    if (Stands(databasePath)) return true;  // the write-back it waited for put one there
    std::string backup = BackupPath(databasePath);
    if (!Stands(backup.c_str())) return false;
    return Sys.MoveFileExA(backup.c_str(), databasePath, 0) != FALSE;
  });
}

namespace {
// The records are written only over the file they came from (or where none stands): another
// process may have replaced it since they were loaded, when the changes were made without
// the lock (a refresh takes it for its write-back alone) or by a writer that knows no lock.
bool FileIsTheOneLoaded(const std::string& database) {
  WIN32_FILE_ATTRIBUTE_DATA now;
  if (!FileAttributeData(database.c_str(), &now)) return true;
  return Database.present && Sys.CompareFileTime(&now.ftLastWriteTime, &Database.LoadTimeStamp) == 0;
}
}  // namespace

int32_t WriteDatabase() {
  // Without a path there is no file to create (and no side files beside the current folder).
  if (Database.DatabasePath.empty()) return result::WriteFailed;
  DatabaseLock lock;
  if (!lock.Held() || !FileIsTheOneLoaded(Database.DatabasePath)) return result::WriteFailed;
  // Compaction, sorting and renumbering of the image where it lies; the file is written
  // straight from it.
  FileParts parts;
  parts.image = &Database.image;
  Replacement replacement;
  try {
    replacement.database = Database.DatabasePath;
    replacement.backup = BackupPath(Database.DatabasePath);
    replacement.temporary = TemporaryPath(Database.DatabasePath, CurrentProcessId());
    replacement.spare = SparePath(Database.DatabasePath);
    ImageLayout after;
    if (!PrepareImageForWriteBack(&Database.image, Database.Layout, &after))
      return result::WriteFailed;  // no such file can be written
    NoteRecordsReplaced();
    Database.Layout = after;
    StoreImageHeader(Database.image, static_cast<uint32_t>(Sys._time64(nullptr)), parts.header);
  } catch (const std::bad_alloc&) {
    return result::NoDatabaseMemory;  // nothing changed
  }

  int32_t code;
  try {
    // The file the image was read from is never written over while its layout says it was
    // damaged: its bytes are kept first, once for the image.
    if (Database.FileDamaged) {
      if (!KeepDamagedFile(replacement.database)) return result::WriteFailed;
      Database.FileDamaged = false;
    }
    RemoveLeftovers(replacement.database);
    code = replacement.Run(parts);
  } catch (const std::bad_alloc&) {
    replacement.Undo();
    return result::Fault;
  }
  if (code != result::Ok) return code;

  Database.Modified = false;
  WIN32_FILE_ATTRIBUTE_DATA written;
  if (FileAttributeData(replacement.database.c_str(), &written)) Database.LoadTimeStamp = written.ftLastWriteTime;
  replacement.KeepBackupAsSpare();
  return result::Ok;
}

int32_t WriteDatabaseIfModified() { return Database.Modified ? WriteDatabase() : result::Ok; }
