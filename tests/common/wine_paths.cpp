/*
 * File helpers for tests that run under Wine: they turn Unix paths into drive paths, make fresh
 * folders, read and write whole files, and get or set modification times.
 */
#include "common/wine_paths.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>

// Wine maps drive Z: to the Unix root, so "/a/b" becomes "Z:\a\b".
std::string WinePath(const std::string& linuxPath) {
  std::string out = "Z:";
  for (char c : linuxPath) out += (c == '/') ? '\\' : c;
  return out;
}

std::string FixturePath(const std::string& name) { return WinePath(std::string(DA3ZOR_FIXTURE_DIR) + "/" + name); }

std::string MakeTempFolder(const std::string& hint) {
  static std::atomic<int> counter{0};
  CreateDirectoryA("C:\\tmp", nullptr);
  for (;;) {
    // No process id in the name: the names stay the same from run to run (the DLL tests
    // store known keys of paths), and a folder taken already is skipped below.
    std::string path = "C:\\tmp\\" + hint + "_" + std::to_string(counter++);
    if (CreateDirectoryA(path.c_str(), nullptr)) return path;
    // Only a name already taken leads to another try; any other error would repeat forever.
    if (GetLastError() != ERROR_ALREADY_EXISTS) return path;
  }
}

bool WriteBytes(const std::string& path, const void* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data, 1, size, f) == size;
  // fclose comes first so that the file is closed even after a short write; it also flushes, so a
  // write error may show only here.
  return std::fclose(f) == 0 && ok;
}

bool ReadBytes(const std::string& path, std::string* data) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  data->clear();
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data->append(buf, n);
  std::fclose(f);
  return true;
}

FILETIME LastWriteTime(const std::string& path) {
  WIN32_FIND_DATAA entry = {};
  HANDLE find = FindFirstFileA(path.c_str(), &entry);
  EXPECT_NE(find, INVALID_HANDLE_VALUE) << path;
  if (find != INVALID_HANDLE_VALUE) FindClose(find);
  return entry.ftLastWriteTime;
}

void SetLastWriteTime(const std::string& path, FILETIME time) {
  HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // ASSERT_NE returns from the function on failure, which gtest allows only in functions returning
  // void.
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
  EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &time)) << path;
  CloseHandle(file);
}

FILETIME ShiftedTime(FILETIME t, long long seconds) {
  ULARGE_INTEGER v;
  v.LowPart = t.dwLowDateTime;
  v.HighPart = t.dwHighDateTime;
  // FILETIME counts 100 ns units, so 2 seconds add 20,000,000. The 64-bit sum carries between the
  // two halves, and negative seconds move the time back.
  v.QuadPart += seconds * 10000000LL;
  return FILETIME{v.LowPart, v.HighPart};
}
