// Writing and deleting string values of the registry.
#pragma once
#include <windows.h>

enum class MissingKey {
  Fail,    // the key must exist
  Create,  // the key is made when it does not exist yet
};

// Sets valueName under root\keyName to text (REG_SZ, its NUL included). ERROR_SUCCESS,
// or why the key could not be opened (or made) for setting values or the write failed.
LONG WriteRegistryText(HKEY root, const char* keyName, const char* valueName, const char* text,
                       MissingKey missing = MissingKey::Fail);

// Deletes valueName under root\keyName. False when the key cannot be opened or the
// value cannot be deleted (also: it does not exist).
bool DeleteRegistryValue(HKEY root, const char* keyName, const char* valueName);
