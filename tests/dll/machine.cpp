/*
 * Prepares what a DLL test finds around it through the registry, win.ini and this process's
 * environment. StartAtmLog has to run before the calls of interest, because it deletes the
 * previous log that AtmCalls would otherwise read.
 */
#include "dll/machine.h"

#include <windows.h>

#include <sstream>

#include "common/wine_paths.h"

void SetDataPath(const std::string& folder) {
  HKEY key;
  RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Quarrytek\\Typorama\\6.0\\System", 0, nullptr, 0, KEY_ALL_ACCESS,
                  nullptr, &key, nullptr);
  RegSetValueExA(key, "DataPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                 static_cast<DWORD>(folder.size() + 1));
  RegCloseKey(key);
}

void SetTestLevel(int level) { WriteProfileStringA("Da3Zor", "TestLevel", std::to_string(level).c_str()); }

void SetAtmAnswer(const std::string& function, const std::string& value) {
  SetEnvironmentVariableA(("ATMLIB_RET_" + function).c_str(), value.c_str());
}

namespace {
std::string LogPath() { return "C:\\atmlib.log"; }
}  // namespace

void StartAtmLog() {
  DeleteFileA(LogPath().c_str());
  SetEnvironmentVariableA("ATMLIB_LOG", LogPath().c_str());
}

// An unreadable log gives an empty list. Lines are cut at the first space, so "Name 1 2" becomes
// "Name", in the order logged.
std::vector<std::string> AtmCalls() {
  std::string text;
  std::vector<std::string> calls;
  if (!ReadBytes(LogPath(), &text)) return calls;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) calls.push_back(line.substr(0, line.find(' ')));
  return calls;
}
