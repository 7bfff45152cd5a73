// Writing and deleting string values of the registry.
#pragma once
#include <windows.h>

// Sets valueName under root\keyName to text (REG_SZ, its NUL included); the key must
// exist. False when the key cannot be opened for setting values or the write fails.
bool WriteRegistryText(HKEY root, const char* keyName, const char* valueName, const char* text);

// Deletes valueName under root\keyName. False when the key cannot be opened or the
// value cannot be deleted (also: it does not exist).
bool DeleteRegistryValue(HKEY root, const char* keyName, const char* valueName);
