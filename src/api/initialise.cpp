/*
 * Sets the library up once, on the first export call, and takes it down at detach. A shared
 * database is looked for first; where none is found, the library sets up its own under the Windows
 * directory. State.DatabaseMode carries the outcome to the exports, and None means that the chosen
 * database could not be used.
 */
#include "api/initialise.h"

#include <cstring>

#include "api/library_state.h"
#include "base/fault.h"
#include "base/path.h"
#include "catalogue/installed_state.h"
#include "db/database_lock.h"
#include "db/font_database.h"
#include "db/write_back.h"
#include "resources/string_ids.h"
#include "sys/files.h"
#include "sys/module.h"
#include "sys/registry.h"
#include "sys/system_fonts.h"
#include "sys/type1_bridge.h"

namespace {
// Appended as it stands, so the folder setting must end in a backslash; the own name brings one,
// as in C:\Windows\FontData.fdb.
constexpr const char* kSharedDatabaseName = "Glyphex.fdb";
constexpr const char* kOwnDatabaseName = "\\FontData.fdb";
constexpr uint32_t kSmallestSharedDatabase = 98;  // a file this size or smaller is not shared

std::string WindowsDirectory() {
  char buffer[kMaxPath] = {0};
  UINT n = Sys.GetWindowsDirectoryA(buffer, sizeof buffer);
  // A result of the buffer's size or more is the length needed, not a path; both failures answer
  // an empty string.
  if (n == 0 || n >= sizeof buffer) buffer[0] = 0;
  return buffer;
}

// Mode 1 when the main application's database exists and holds more than a header.
void DetectSharedDatabase() {
  // A value of 2 skips the detection: the mode stays None, so InitialiseLibrary sets up the own
  // database.
  if (Sys.GetProfileIntA("Da3Zor", "TestLevel", 0) == 2) return;
  char folder[kMaxPath];
  if (ReadSystemSetting("DataPath", folder) == 0 || folder[0] == 0) return;
  std::string path = std::string(folder) + kSharedDatabaseName;
  RestoreMissingDatabase(path.c_str());
  WIN32_FIND_DATAA entry;
  if (FindFileEntry(path.c_str(), &entry) && !(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
      entry.nFileSizeLow > kSmallestSharedDatabase)
    State.DatabaseMode = database_mode::Shared;
}

void SetUpSharedDatabase() {
  char folder[kMaxPath] = {0};
  ReadSystemSetting("DataPath", folder);
  SetDatabasePath((std::string(folder) + kSharedDatabaseName).c_str());
  // On failure the path stays, so a later check loads the file once it is readable.
  if (!EnsureLoaded()) State.DatabaseMode = database_mode::None;
}

void SetUpOwnDatabase(const std::string& windows) {
  SetDatabasePath((windows + kOwnDatabaseName).c_str());
  if (CreateEmptyDatabase() != result::Ok || CheckDatabase() != result::Ok) {
    State.DatabaseMode = database_mode::None;
    // Unlike the shared case, no path is kept for a later check to load.
    ClearDatabasePath();
    return;
  }
  // The mode is passed outright because State still says None until the next line.
  RefreshCatalogue(database_mode::Own);
  State.DatabaseMode = database_mode::Own;
}
}  // namespace

void RefreshCatalogue(int32_t databaseMode) {
  RefreshInstalledState(databaseMode);
  if (RefreshChangeCount() == 0 || !DatabaseModified()) return;
  DatabaseLock lock;
  if (lock.Held() && CheckDatabase() == result::Ok) RefreshInstalledState(databaseMode);
}

int ReadSystemSetting(const char* name, char* out) {
  char keyName[kMaxPath];
  if (LoadLibraryString(IDS_SETTINGS_KEY, keyName, sizeof keyName) == 0) return 0;
  long n = ReadRegistryText(HKEY_LOCAL_MACHINE, keyName, name, out, kMaxPath);
  return n < 0 ? 0 : static_cast<int>(n);
}

bool InitialiseLibrary() {
  if (State.Initialised) return true;
  State.Initialised = true;  // set first: the initialisation runs once, whatever happens
  State.DatabaseMode = database_mode::None;
  bool ok = FaultGuard(false, [] {
    DetectSharedDatabase();
    LearnType1Manager();
    std::string windows = WindowsDirectory();
    LearnFontPlaces(windows);
    if (State.DatabaseMode == database_mode::Shared)
      SetUpSharedDatabase();
    else
      SetUpOwnDatabase(windows);
    return true;
  });
  // A fault may strike after detection has already set Shared, so the mode is put back to None.
  if (!ok) State.DatabaseMode = database_mode::None;
  return true;
}

void DetachLibrary() {
  // The manager must finish before the reset forgets it; the guard lets the reset run even if
  // finishing faults.
  FaultGuard(false, [] {
    if (Type1ManagerPresent()) AtmFinish();
    return true;
  });
  ResetLibraryState();
}
