// Loading the database file, the staleness check and the empty database of the
// library's own mode.
#include <vector>

#include "api/library_state.h"
#include "base/fault.h"
#include "base/result_codes.h"
#include "db/database_image.h"
#include "db/font_database.h"
#include "db/write_back.h"
#include "sys/files.h"

namespace {
void DropImage() {
  std::vector<FontRecord>().swap(State.Database.image.records);
  std::vector<uint8_t>().swap(State.Database.image.strings);
  State.Database.present = false;
}

// The directory entry of the database file. A database that a crashed write-back
// left only as its backup is moved back first, never treated as missing.
bool FindDatabaseEntry(const char* path, WIN32_FIND_DATAA* entry) {
  if (FindFileEntry(path, entry)) return true;
  return RestoreMissingDatabase(path) && FindFileEntry(path, entry);
}

bool ReadDatabaseFile(const char* path) {
  WIN32_FIND_DATAA entry;
  if (!FindDatabaseEntry(path, &entry)) return false;
  // Taken before the file is opened, and kept even when the read below fails.
  State.Database.LoadTimeStamp = entry.ftLastWriteTime;
  UniqueFile file = OpenForReading(path);
  if (!file) return false;
  uint32_t size = 0;
  if (!FileSizeOf(file.Get(), &size)) return false;
  HANDLE handle = file.Get();
  ByteSource source = FileByteSource(&handle, size);
  DatabaseImage image;
  if (!ParseDatabase(source, &image)) return false;
  State.Database.image = std::move(image);
  State.Database.present = true;
  return true;
}
}  // namespace

bool LoadDatabase() {
  DropImage();
  bool ok = Guarded(false, [] { return ReadDatabaseFile(State.DatabasePath.c_str()); });
  if (!ok) DropImage();
  return ok;
}

bool EnsureLoaded() {
  if (!State.Database.image.records.empty()) return true;
  return LoadDatabase();
}

bool FreeDatabase() {
  return Guarded(false, [] {
    DropImage();
    return true;
  });
}

int32_t CheckDatabase() {
  if (!State.DatabasePathSet) return result::NoDatabasePath;
  return Guarded<int32_t>(result::Fault, []() -> int32_t {
    const char* path = State.DatabasePath.c_str();
    if (!*path) return result::Missing;
    WIN32_FIND_DATAA entry;
    if (!FindDatabaseEntry(path, &entry)) return result::Missing;
    if (State.Database.present && Sys.CompareFileTime(&entry.ftLastWriteTime, &State.Database.LoadTimeStamp) == 0)
      return result::Ok;
    if (!FreeDatabase() || !EnsureLoaded()) return result::Missing;
    return result::Ok;
  });
}

int32_t CreateEmptyDatabase() {
  return Guarded<int32_t>(result::Fault, []() -> int32_t {
    const char* path = State.DatabasePath.c_str();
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
