#include "api/initialise.h"

#include <cstring>

#include "api/library_state.h"
#include "base/fault.h"
#include "base/path.h"
#include "catalogue/installed_state.h"
#include "db/font_database.h"
#include "db/write_back.h"
#include "install/type1_bridge.h"
#include "resources/string_ids.h"
#include "sys/files.h"

namespace {
constexpr const char* kSharedDatabaseName = "Glyphex.fdb";
constexpr const char* kOwnDatabaseName = "\\FontData.fdb";
constexpr uint32_t kSmallestSharedDatabase = 98;  // a file this size or smaller is not shared

std::string WindowsDirectory() {
  char buffer[kMaxPath] = {0};
  UINT n = Sys.GetWindowsDirectoryA(buffer, sizeof buffer);
  if (n == 0 || n >= sizeof buffer) buffer[0] = 0;
  return buffer;
}

// Mode 1 when the main application's database exists and holds more than a header.
void DetectSharedDatabase() {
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

void LearnType1Manager() {
  if (AtmProperlyLoaded() == 0) return;  // the manager says it does not work
  uint32_t word = static_cast<uint32_t>(AtmGetVersion()) & 0xFFFF;
  State.Type1ManagerVersion = (word & 0xFF) * 256 + (word >> 8);
  State.Type1ManagerPresent = State.Type1ManagerVersion >= 768;
}

void SetUpPaths(const std::string& windows) {
  State.FontsFolder = windows;
  if (State.FontsFolder.empty() || State.FontsFolder.back() != '\\') State.FontsFolder += '\\';
  State.FontsFolder += "Fonts\\";
  char key[kMaxPath] = {0};
  LoadLibraryString(string_id::FontsKey, key, sizeof key);
  State.FontsRegistryKey = key;
}

void SetUpSharedDatabase() {
  char folder[kMaxPath] = {0};
  ReadSystemSetting("DataPath", folder);
  State.DatabasePath = std::string(folder) + kSharedDatabaseName;
  State.DatabasePathSet = true;
  // On failure the path stays, so a later check loads the file once it is readable.
  if (!EnsureLoaded()) State.DatabaseMode = database_mode::None;
}

void SetUpOwnDatabase(const std::string& windows) {
  State.DatabasePath = windows + kOwnDatabaseName;
  State.DatabasePathSet = true;
  if (CreateEmptyDatabase() != 0 || CheckDatabase() != 0) {
    State.DatabaseMode = database_mode::None;
    State.DatabasePath.clear();
    return;
  }
  RefreshInstalledState();
  State.DatabaseMode = database_mode::Own;
}
}  // namespace

int ReadSystemSetting(const char* name, char* out) {
  char keyName[kMaxPath];
  if (LoadLibraryString(string_id::SettingsKey, keyName, sizeof keyName) == 0) return 0;
  out[0] = 0;
  UniqueKey key;
  if (Sys.RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyName, 0, KEY_QUERY_VALUE, key.Put()) != ERROR_SUCCESS) {
    return 0;
  }
  char value[kMaxPath];
  DWORD size = sizeof value;
  if (Sys.RegQueryValueExA(key.Get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size) !=
      ERROR_SUCCESS)
    return 0;
  // The stored value need not end in a NUL: never read past what arrived.
  size_t n = FieldLength(value, size < sizeof value ? size : sizeof value - 1);
  std::memcpy(out, value, n);
  out[n] = 0;
  return static_cast<int>(n);
}

bool InitialiseLibrary() {
  if (State.Initialised) return true;
  State.Initialised = true;  // set first: the initialisation runs once, whatever happens
  State.DatabaseMode = database_mode::None;
  bool ok = Guarded(false, [] {
    DetectSharedDatabase();
    LearnType1Manager();
    std::string windows = WindowsDirectory();
    SetUpPaths(windows);
    if (State.DatabaseMode == database_mode::Shared)
      SetUpSharedDatabase();
    else
      SetUpOwnDatabase(windows);
    return true;
  });
  if (!ok) State.DatabaseMode = database_mode::None;
  return true;
}

void DetachLibrary() {
  Guarded(false, [] {
    FreeDatabase();
    State.DatabasePath.clear();
    State.FontsFolder.clear();
    State.FontsRegistryKey.clear();
    if (State.FontListDC) Sys.DeleteDC(State.FontListDC);
    State.FontListDC = nullptr;
    if (State.Type1ManagerPresent) AtmFinish();
    return true;
  });
}
