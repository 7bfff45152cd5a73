// Paths of the build tree as a Windows program under Wine sees them (drive Z: is /).
#pragma once
#include <windows.h>

#include <string>

// "Z:\dir\file" for a Linux absolute path "/dir/file".
std::string WinePath(const std::string& linuxPath);
// A fixture file of the build tree, as a Windows path.
std::string FixturePath(const std::string& name);
// A fresh empty folder under C:\ of the current prefix, as a Windows path ending without backslash.
std::string MakeTempFolder(const std::string& hint);
// Writes bytes to a (Windows) path; false on failure.
bool WriteBytes(const std::string& path, const void* data, size_t size);
bool ReadBytes(const std::string& path, std::string* data);
// Last-write time of a file (a failed search is a test failure), and setting it.
FILETIME LastWriteTime(const std::string& path);
void SetLastWriteTime(const std::string& path, FILETIME time);
// t moved by seconds (negative: earlier).
FILETIME ShiftedTime(FILETIME t, long long seconds);
