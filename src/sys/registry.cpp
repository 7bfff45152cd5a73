#include "sys/registry.h"

#include <cstring>

#include "base/text.h"

RegistryKeyReader::RegistryKeyReader(HKEY root, const char* keyName) {
  // A failed open leaves no key to ask, whatever it left in the handle.
  if (Sys.RegOpenKeyExA(root, keyName, 0, KEY_QUERY_VALUE, key_.Put()) != ERROR_SUCCESS) key_.Release();
}

long RegistryKeyReader::ReadValue(const char* valueName, void* out, size_t outSize) const {
  if (!IsOpen()) return -1;
  DWORD size = static_cast<DWORD>(outSize);
  if (Sys.RegQueryValueExA(key_.Get(), valueName, nullptr, nullptr, static_cast<BYTE*>(out), &size) !=
      ERROR_SUCCESS)
    return -1;
  return static_cast<long>(size < outSize ? size : outSize);
}

bool RegistryKeyReader::ReadWriteTime(FILETIME* written) const {
  return IsOpen() && Sys.RegQueryInfoKeyA(key_.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, written) == ERROR_SUCCESS;
}

long ReadRegistryValue(HKEY root, const char* keyName, const char* valueName, void* out, size_t outSize) {
  return RegistryKeyReader(root, keyName).ReadValue(valueName, out, outSize);
}

long ReadRegistryText(HKEY root, const char* keyName, const char* valueName, char* out, size_t outSize) {
  if (outSize == 0) return -1;
  out[0] = 0;
  char value[1024];
  size_t room = outSize < sizeof value ? outSize : sizeof value;
  long got = ReadRegistryValue(root, keyName, valueName, value, room);
  if (got < 0) return -1;
  // The stored value need not end in a NUL: never read past what arrived, and keep
  // room for the NUL.
  size_t n = FieldLength(value, static_cast<size_t>(got));
  if (n > outSize - 1) n = outSize - 1;
  std::memcpy(out, value, n);
  out[n] = 0;
  return static_cast<long>(n);
}
