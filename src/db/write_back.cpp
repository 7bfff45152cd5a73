// Writing the whole database back. The new file is written completely beside the old
// one and only then takes the database's name, so that at every moment either the old
// or the new database stands under DatabasePath or under its backup name.
#include "db/write_back.h"

#include <new>
#include <vector>

#include "base/fault.h"
#include "da3zor.h"
#include "db/database_image.h"
#include "db/database_state.h"
#include "db/font_database.h"
#include "sys/files.h"

namespace {
std::string WithExtension(const std::string& path, const char* extension) {
  size_t dot = path.rfind('.');
  size_t separator = path.find_last_of("\\/");
  // A dot in a folder name is no extension.
  if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) return path + extension;
  return path.substr(0, dot) + extension;
}

// The temporary file of this process's last write-back while it may still stand: a
// write-back that stopped half-way (a failed delete, a fault) leaves it behind, and it is
// ours to remove. A temporary file of another process is never taken for ours.
std::string gOwnedTemporary;

bool Earlier(const FILETIME& a, const FILETIME& b) { return Sys.CompareFileTime(&a, &b) < 0; }

// True only when the system says plainly that nothing stands under path.
bool Absent(const char* path) {
  if (Sys.GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) return false;
  DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// The file's bytes as they lie: the header, then the image's records and strings.
struct FileParts {
  uint8_t header[kHeaderSize];
  const DatabaseImage* image;
};

// Writes the complete file under path (header, records, strings: one call each, straight
// from the image), flushed and closed. Any failure tries to leave no file under path.
bool WriteCompleteFile(const char* path, const FileParts& parts) {
  UniqueFile file(Sys.CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  gOwnedTemporary = path;
  const RecordArray& records = parts.image->records;
  const StringBlock& strings = parts.image->strings;
  bool ok = WriteAll(file.Get(), parts.header, kHeaderSize) &&
            (records.empty() || WriteAll(file.Get(), records.data(), static_cast<uint32_t>(records.size() * kRecordSize))) &&
            (strings.empty() || WriteAll(file.Get(), strings.data(), static_cast<uint32_t>(strings.size()))) &&
            Sys.FlushFileBuffers(file.Get());
  // A close that fails is a failed write as well.
  ok = file.Close() && ok;
  if (!ok && Sys.DeleteFileA(path)) gOwnedTemporary.clear();
  return ok;
}

// Steps that touch the files, in the order that keeps a complete database findable.
struct Replacement {
  std::string database, backup, temporary;
  bool temporaryWritten = false;
  bool backupTaken = false;

  // Undoes whatever was done so far: the old database back under its name, no temporary file.
  void Undo() {
    if (backupTaken) Sys.MoveFileExA(backup.c_str(), database.c_str(), 0);
    backupTaken = false;
    if (temporaryWritten && Sys.DeleteFileA(temporary.c_str())) gOwnedTemporary.clear();
    temporaryWritten = false;
  }

  int32_t Run(const FileParts& parts) {
    // Without a path there is no file to create (and no side files beside the current folder).
    if (database.empty()) return result::WriteFailed;
    if (!WriteCompleteFile(temporary.c_str(), parts)) return result::WriteFailed;
    temporaryWritten = true;
    Sys.DeleteFileA(backup.c_str());
    backupTaken = Sys.MoveFileExA(database.c_str(), backup.c_str(), 0) != FALSE;
    // Otherwise the database was absent, or the stale backup could not be removed:
    // the rename below then replaces the old file in place.
    if (!Sys.MoveFileExA(temporary.c_str(), database.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      Undo();
      return result::WriteFailed;
    }
    temporaryWritten = false;
    gOwnedTemporary.clear();
    return result::Ok;
  }

};
}  // namespace

std::string BackupPath(const std::string& databasePath) { return WithExtension(databasePath, ".bak"); }

std::string TemporaryPath(const std::string& databasePath) { return WithExtension(databasePath, ".tmp"); }

bool RestoreMissingDatabase(const char* databasePath) {
  return Guarded(false, [&] {
    if (!databasePath || !*databasePath) return false;
    if (FileExists(databasePath)) return true;
    std::string backup = BackupPath(databasePath);
    if (!FileExists(backup.c_str())) return false;
    return Sys.MoveFileExA(backup.c_str(), databasePath, 0) != FALSE;
  });
}

void RemoveLeftovers(const char* databasePath, const FILETIME& databaseTime) {
  Guarded(false, [&] {
    if (!databasePath || !*databasePath) return false;
    std::string backup = BackupPath(databasePath), temporary = TemporaryPath(databasePath);
    // Usually there is none: a look at its attributes is cheaper than a directory search,
    // which is only made for the time of one that stands there.
    WIN32_FIND_DATAA tmp;
    if (Absent(temporary.c_str()) || !FindFileEntry(temporary.c_str(), &tmp)) {
      gOwnedTemporary.clear();
    } else if (gOwnedTemporary == temporary || Earlier(tmp.ftLastWriteTime, databaseTime)) {
      if (Sys.DeleteFileA(temporary.c_str())) gOwnedTemporary.clear();
    }
    // A backup beside a complete database is stale: it would be brought back over a
    // database deleted on purpose. Only while the database still stands (another
    // process's write-back may have just moved it to the backup name).
    DWORD attributes = Sys.GetFileAttributesA(backup.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) && FileExists(databasePath))
      Sys.DeleteFileA(backup.c_str());
    return true;
  });
}

void ForgetOwnedTemporary() { gOwnedTemporary.clear(); }

int32_t WriteDatabase() {
  // Compaction, sorting and renumbering of the image where it lies; the file is written
  // straight from it.
  FileParts parts;
  parts.image = &Database.image;
  Replacement replacement;
  try {
    replacement.database = Database.DatabasePath;
    replacement.backup = BackupPath(Database.DatabasePath);
    replacement.temporary = TemporaryPath(Database.DatabasePath);
    if (!PrepareImageForWriteBack(&Database.image)) return result::WriteFailed;  // no such file can be written
    NoteRecordsReplaced();
    StoreImageHeader(Database.image, static_cast<uint32_t>(Sys._time64(nullptr)), parts.header);
  } catch (const std::bad_alloc&) {
    return result::NoDatabaseMemory;  // nothing changed
  }

  int32_t code;
  try {
    code = replacement.Run(parts);
  } catch (const std::bad_alloc&) {
    replacement.Undo();
    return result::Fault;
  }
  if (code != result::Ok) return code;

  Database.Modified = false;
  WIN32_FIND_DATAA entry;
  if (FindFileEntry(replacement.database.c_str(), &entry)) Database.LoadTimeStamp = entry.ftLastWriteTime;
  Sys.DeleteFileA(replacement.backup.c_str());
  return result::Ok;
}

int32_t WriteDatabaseIfModified() { return Database.Modified ? WriteDatabase() : result::Ok; }
