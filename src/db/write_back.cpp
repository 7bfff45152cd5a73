// Writing the whole database back. The new file is written completely beside the old
// one and only then takes the database's name, so that at every moment either the old
// or the new database stands under DatabasePath or under its backup name.
#include "db/write_back.h"

#include <new>
#include <vector>

#include "base/fault.h"
#include "da3zor.h"
#include "db/database_image.h"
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

// Writes the complete file under path: header, records, strings, flushed and closed.
// Any failure leaves no file under path.
bool WriteCompleteFile(const char* path, const std::vector<uint8_t>& bytes, uint32_t recordBytes) {
  HANDLE file = Sys.CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  uint32_t stringBytes = static_cast<uint32_t>(bytes.size()) - kHeaderSize - recordBytes;
  bool ok = WriteAll(file, bytes.data(), kHeaderSize) &&
            WriteAll(file, bytes.data() + kHeaderSize, recordBytes) &&
            WriteAll(file, bytes.data() + kHeaderSize + recordBytes, stringBytes) &&
            Sys.FlushFileBuffers(file);
  // Closed by hand: a close that fails is a failed write as well.
  ok = Sys.CloseHandle(file) && ok;
  if (!ok) Sys.DeleteFileA(path);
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
    if (temporaryWritten) Sys.DeleteFileA(temporary.c_str());
    temporaryWritten = false;
  }

  int32_t Run(const std::vector<uint8_t>& bytes, uint32_t recordBytes) {
    // Without a path there is no file to create (and no side files beside the current folder).
    if (database.empty()) return result::WriteFailed;
    if (!WriteCompleteFile(temporary.c_str(), bytes, recordBytes)) return result::WriteFailed;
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

int32_t CompactDatabase() {
  try {
    CompactImage(&Database.image);
    return result::Ok;
  } catch (const std::bad_alloc&) {
    return result::NoDatabaseMemory;
  } catch (...) {
    return result::Fault;
  }
}

int32_t WriteDatabase() {
  int32_t compacted = CompactDatabase();
  if (compacted != result::Ok) return compacted;

  std::vector<uint8_t> bytes;
  uint32_t recordBytes = 0;
  Replacement replacement;
  bool built = Guarded(false, [&] {
    DatabaseImage& image = Database.image;
    SortImage(&image);
    recordBytes = static_cast<uint32_t>(image.records.size() * kRecordSize);
    bytes = SerialiseImage(image, static_cast<uint32_t>(Sys._time64(nullptr)));
    replacement.database = Database.DatabasePath;
    replacement.backup = BackupPath(Database.DatabasePath);
    replacement.temporary = TemporaryPath(Database.DatabasePath);
    return true;
  });
  if (!built) return result::Fault;  // the file is untouched

  int32_t code;
  try {
    code = replacement.Run(bytes, recordBytes);
  } catch (...) {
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
