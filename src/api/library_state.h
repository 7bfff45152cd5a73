// The process-wide state of the library.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "db/database_image.h"

namespace database_mode {
constexpr int32_t None = 0;
constexpr int32_t Shared = 1;  // the main application's Glyphex.fdb
constexpr int32_t Own = 2;     // the library's FontData.fdb in the Windows directory
}  // namespace database_mode

struct FontDatabase {
  DatabaseImage image;
  bool present = false;     // both blocks exist (a loaded file, possibly with zero records)
  FILETIME LoadTimeStamp{}; // last-write time when loaded or last written by the library
  bool Modified = false;
};

struct LibraryState {
  int32_t DatabaseMode = 0;
  bool Initialised = false;
  HMODULE ModuleHandle = nullptr;
  bool DatabasePathSet = false;  // DatabasePath is absent until initialisation sets it
  std::string DatabasePath;
  std::string FontsFolder;
  std::string FontsRegistryKey;
  uint32_t Type1ManagerVersion = 0;
  bool Type1ManagerPresent = false;
  uint32_t LastDatabaseCheck = 0;
  HDC FontListDC = nullptr;  // memory DC of the live installed check, made on first use
  FontDatabase Database;
};

extern LibraryState State;

// Resets the state to what a freshly loaded module has (tests; process detach).
void ResetLibraryState();

// Loads string resource id of the library's own module into out (size bytes);
// returns its length, 0 when it cannot be loaded (out is then left as it was).
int LoadLibraryString(unsigned id, char* out, int size);
