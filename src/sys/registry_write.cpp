/*
 * Each call opens the key with the right to set values only, and touches the value only once that
 * open has succeeded.
 */
#include "sys/registry_write.h"

#include <cstring>

#include "sys/handles.h"

LONG WriteRegistryText(HKEY root, const char* keyName, const char* valueName, const char* text,
                       MissingKey missing) {
  UniqueKey key;
  // RegCreateKeyExA opens a key that already exists, so Create serves both cases.
  LONG opened = missing == MissingKey::Create
                    ? Sys.RegCreateKeyExA(root, keyName, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                                          nullptr, key.Put(), nullptr)
                    : Sys.RegOpenKeyExA(root, keyName, 0, KEY_SET_VALUE, key.Put());
  if (opened != ERROR_SUCCESS) return opened;
  // REG_SZ data counts its closing NUL: "abc" is written as 4 bytes.
  DWORD size = static_cast<DWORD>(std::strlen(text) + 1);
  return Sys.RegSetValueExA(key.Get(), valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), size);
}

bool DeleteRegistryValue(HKEY root, const char* keyName, const char* valueName) {
  UniqueKey key;
  if (Sys.RegOpenKeyExA(root, keyName, 0, KEY_SET_VALUE, key.Put()) != ERROR_SUCCESS) return false;
  return Sys.RegDeleteValueA(key.Get(), valueName) == ERROR_SUCCESS;
}
