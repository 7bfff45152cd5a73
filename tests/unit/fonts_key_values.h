// The registry's lists of installed fonts as the internal tests set and read them:
// the machine's and the current user's Fonts key, written and read directly (never
// through the library's table of system calls).
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "sys/system_fonts.h"

namespace fonts_key {
constexpr const char* kName = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
constexpr const char* kAbsent = "<none>";

inline void SetValue(HKEY root, const std::string& name, DWORD type, const void* data, DWORD size) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(root, kName, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
  RegCloseKey(key);
}
inline void SetText(HKEY root, const std::string& name, const std::string& data) {
  SetValue(root, name, REG_SZ, data.c_str(), DWORD(data.size() + 1));
}

// The text of a value, or kAbsent.
inline std::string Text(HKEY root, const std::string& name) {
  HKEY key;
  if (RegOpenKeyExA(root, kName, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return kAbsent;
  char data[600] = {0};
  DWORD size = sizeof data - 1;
  LONG r = RegQueryValueExA(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(key);
  return r == ERROR_SUCCESS ? std::string(data) : kAbsent;
}

inline void DeleteKey(HKEY root) { RegDeleteKeyA(root, kName); }

// The library looks in this prefix's Fonts folder and key, which start empty: whatever
// Wine registered for itself stays out of the cases.
inline void StartEmpty() {
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, sizeof windows);
  SetFontPlaces(std::string(windows) + "\\Fonts\\", kName, std::string(windows) + "\\win.ini");
  CreateDirectoryA(FontPlaces().FontsFolder.c_str(), nullptr);
  DeleteKey(HKEY_LOCAL_MACHINE);
  DeleteKey(HKEY_CURRENT_USER);
}

inline const char* RootName(HKEY root) { return root == HKEY_LOCAL_MACHINE ? "HKLM" : "HKCU"; }
}  // namespace fonts_key
