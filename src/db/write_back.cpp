// Writing the whole database back: compact, sort, write a temporary file, flush it, and
// put it in the database's place. The old file is kept as the backup until the new one
// stands, so that at every moment the old or the new database stands under its name or
// under its backup name. Every write-back runs under the database's lock, so no two
// processes swap files at once.
#include "db/write_back.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <new>
#include <vector>

#include "base/fault.h"
#include "da3zor.h"
#include "db/database_image.h"
#include "db/database_lock.h"
#include "db/database_state.h"
#include "db/enter_record.h"
#include "db/font_database.h"
#include "sys/files.h"
#include "sys/session_lock.h"

namespace {
// Copies of damaged files kept beside the database; a newer one takes the oldest one's place.
constexpr int kKeptDamagedCopies = 3;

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

// Bytes of a file to be, as they lie in memory.
struct Span {
  const void* data;
  size_t size;
};

// Writes the spans as a new file under path, flushed and closed. Any failure tries to leave
// no file under path.
bool WriteNewFile(const char* path, std::initializer_list<Span> spans) {
  UniqueFile file(Sys.CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  bool ok = true;
  for (const Span& s : spans) ok = ok && (s.size == 0 || WriteAll(file.Get(), s.data, static_cast<uint32_t>(s.size)));
  ok = ok && Sys.FlushFileBuffers(file.Get());
  // A close that fails is a failed write as well.
  ok = file.Close() && ok;
  if (!ok) Sys.DeleteFileA(path);
  return ok;
}

// Moving the written file into the database's place: the database moved to its backup, the
// new file moved to the database's name, the backup removed.
struct Replacement {
  std::string database, backup, made;
  bool madeStands = false;
  bool backupTaken = false;

  // Undoes whatever was done so far: the old database back under its name, no new file.
  void Undo() {
    if (backupTaken) Sys.MoveFileExA(backup.c_str(), database.c_str(), 0);
    backupTaken = false;
    if (madeStands) Sys.DeleteFileA(made.c_str());
    madeStands = false;
  }

  int32_t Run() {
    if (Occupied(backup.c_str())) Sys.DeleteFileA(backup.c_str());
    backupTaken = Sys.MoveFileExA(database.c_str(), backup.c_str(), 0) != FALSE;
    // Otherwise the database was absent, or the stale backup could not be removed:
    // the rename below then replaces the old file in place.
    if (!Sys.MoveFileExA(made.c_str(), database.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      Undo();
      return result::WriteFailed;
    }
    madeStands = false;
    if (backupTaken) Sys.DeleteFileA(backup.c_str());
    backupTaken = false;
    return result::Ok;
  }
};

// The whole of the file at path, or false.
bool ReadWholeFile(const char* path, std::vector<uint8_t>* bytes) {
  FileSource file = OpenFileSource(path, ReadSharing::ReadersAndReplacers);
  if (!file) return false;
  bytes->resize(file.source.size);
  return bytes->empty() || ReadExactly(file.source, 0, bytes->data(), file.source.size);
}

// Keeps the bytes of the damaged database file beside it, once per content: a copy of the
// same bytes that stands already is enough. Of the few copies kept, a new one takes a free
// place or the oldest one's. True when the bytes are kept, or when no file stands to keep.
bool KeepDamagedFile(const std::string& database, const std::string& temporary) {
  if (!Stands(database.c_str())) return true;
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(database.c_str(), &bytes)) return false;
  std::string free, oldestCopy;
  FILETIME oldest{};
  for (int n = 1; n <= kKeptDamagedCopies; ++n) {
    std::string copy = DamagedCopyPath(database, n);
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!FileAttributeData(copy.c_str(), &data)) {
      if (free.empty()) free = copy;
      continue;
    }
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    std::vector<uint8_t> kept;
    if (data.nFileSizeHigh == 0 && data.nFileSizeLow == bytes.size() && ReadWholeFile(copy.c_str(), &kept) &&
        kept == bytes)
      return true;
    if (oldestCopy.empty() || Earlier(data.ftLastWriteTime, oldest)) {
      oldestCopy = copy;
      oldest = data.ftLastWriteTime;
    }
  }
  const std::string& target = free.empty() ? oldestCopy : free;
  if (target.empty()) return false;
  if (!WriteNewFile(temporary.c_str(), {Span{bytes.data(), bytes.size()}})) return false;
  if (Sys.MoveFileExA(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  Sys.DeleteFileA(temporary.c_str());
  return false;
}

// What interrupted write-backs left beside the database (their searches look at its folder
// once): the temporary files of processes that no longer run and this process's own, the
// spare file of older versions, and the temporary file of the one shared name older
// versions wrote when it is older than the database. They are removed after the search,
// which might otherwise pass over names in a folder that changes under it.
void RemoveLeftovers(const std::string& database) {
  size_t slash = database.find_last_of("\\/");
  std::string folder = slash == std::string::npos ? std::string() : database.substr(0, slash + 1);
  size_t dot = ExtensionDot(database);
  std::string stem = database.substr(folder.size(), (dot == std::string::npos ? database.size() : dot) - folder.size());
  WIN32_FILE_ATTRIBUTE_DATA databaseData;
  const bool databaseStands = FileAttributeData(database.c_str(), &databaseData);
  std::vector<std::string> ended;
  {
    WIN32_FIND_DATAA entry;
    UniqueFind find(Sys.FindFirstFileA((folder + stem + ".*").c_str(), &entry));
    if (!find) return;
    const uint32_t self = CurrentProcessId();
    do {
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      const char* extension = entry.cFileName + std::min(stem.size(), std::strlen(entry.cFileName));
      uint32_t owner = 0;
      bool leftover = false;
      if (TemporaryOwner(entry.cFileName, stem, &owner))
        leftover = owner == self || !ProcessMayHaveWritten(owner, entry.ftLastWriteTime);
      else if (CompareTextAsciiNoCase(extension, ".spare") == 0)
        leftover = true;
      else if (CompareTextAsciiNoCase(extension, ".tmp") == 0)
        leftover = databaseStands && Earlier(entry.ftLastWriteTime, databaseData.ftLastWriteTime);
      if (leftover) ended.push_back(folder + entry.cFileName);
    } while (Sys.FindNextFileA(find.Get(), &entry));
  }
  for (const std::string& path : ended) Sys.DeleteFileA(path.c_str());
}

// The first write-back of a process over a database looks for leftovers beside it; later
// ones leave only their own temporary file on a failure, which each removes itself.
void RemoveLeftoversOnce(const std::string& database) {
  if (Database.LeftoversLookedFor == database) return;
  RemoveLeftovers(database);
  Database.LeftoversLookedFor = database;
}

// The write-back proper, under the lock, of the held image over the file it was read from.
int32_t WriteHeldDatabase() {
  const std::string& database = Database.DatabasePath;
  // The records are written only over the file they came from (or where none stands): another
  // process may have replaced it since they were loaded. A read-only file is not written at all.
  WIN32_FILE_ATTRIBUTE_DATA now;
  if (FileAttributeData(database.c_str(), &now) &&
      (!HeldImageIsOf(now) || (now.dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))))
    return result::WriteFailed;

  Replacement replacement;
  uint8_t header[kHeaderSize];
  try {
    // The keys of records entered since the load are right: a damaged key is one of the file.
    if (Database.LoadedFile == FileJudgement::Unjudged)
      Database.LoadedFile = FamilyKeysMatchNames(Database.image, SystemCodec()) ? FileJudgement::Sound
                                                                               : FileJudgement::Damaged;
    replacement.database = database;
    replacement.backup = BackupPath(database);
    replacement.made = TemporaryPath(database, CurrentProcessId());
    NoteRecordsReplaced();
    CompactAndSortImage(&Database.image);
    const DatabaseHeader written = HeaderOf(Database.image, static_cast<uint32_t>(Sys._time64(nullptr)));
    if (uint64_t(written.StringBlockOffset) + written.StringBlockSize > kLargestDatabaseFile)
      return result::WriteFailed;  // no such file can be written
    StoreHeader(written, header);

    // The file the image was read from is never written over while its records say it was
    // damaged: its bytes are kept first, once for the image.
    if (Database.LoadedFile == FileJudgement::Damaged) {
      if (!KeepDamagedFile(database, replacement.made)) return result::WriteFailed;
      Database.LoadedFile = FileJudgement::Sound;
    }
    RemoveLeftoversOnce(database);
    const DatabaseImage& image = Database.image;
    if (!WriteNewFile(replacement.made.c_str(), {Span{header, kHeaderSize},
                                                 Span{image.records.data(), image.records.size() * kRecordSize},
                                                 Span{image.strings.data(), image.strings.size()}}))
      return result::WriteFailed;
    replacement.madeStands = true;
    int32_t code = replacement.Run();
    if (code != result::Ok) return code;
  } catch (const std::bad_alloc&) {
    replacement.Undo();
    return result::NoDatabaseMemory;
  }

  Database.Modified = false;
  Database.LoadedFile = FileJudgement::Sound;  // the file is the one just written
  WIN32_FILE_ATTRIBUTE_DATA written;
  if (FileAttributeData(database.c_str(), &written)) Database.LoadTimeStamp = written.ftLastWriteTime;
  return result::Ok;
}

// Makes one change of a writer again on the records held now.
void Replay(const RecordEdit& edit) {
  if (!edit.deletedFamily.empty()) {
    long found = FindFace(edit.deletedFamily.c_str(), edit.formatMask, edit.weight, edit.italic);
    if (found != kNoRecord) DeleteRecord(found);
    return;
  }
  FontFileRecord record = edit.entered;
  StoreEnteredRecord(&record);
}
}  // namespace

std::string BackupPath(const std::string& databasePath) { return WithExtension(databasePath, ".bak"); }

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

int32_t WriteDatabase() {
  // Without a path there is no file to create (and no side files beside the current folder).
  if (Database.DatabasePath.empty()) return result::WriteFailed;
  DatabaseLock lock;
  if (!lock.Held()) return result::WriteFailed;
  return WriteHeldDatabase();
}

int32_t WriteDatabaseWith(const RecordEdits& edits) {
  if (Database.DatabasePath.empty()) return result::WriteFailed;
  DatabaseLock lock;
  if (!lock.Held()) return result::WriteFailed;
  WIN32_FILE_ATTRIBUTE_DATA now;
  if (FileAttributeData(Database.DatabasePath.c_str(), &now) && !HeldImageIsOf(now)) {
    // Another process wrote the file since it was loaded: its records, and this writer's
    // changes made again on them.
    if (!LoadDatabase()) return result::WriteFailed;
    try {
      for (const RecordEdit& edit : edits) Replay(edit);
    } catch (const std::bad_alloc&) {
      return result::NoDatabaseMemory;
    }
  }
  return WriteHeldDatabase();
}
