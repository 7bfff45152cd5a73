// Reading registry values without trusting what is stored: a value may be longer
// than the buffer or lack its terminating NUL.
#pragma once
#include <windows.h>

#include <cstddef>

#include "sys/handles.h"

// A key opened once for reading (KEY_QUERY_VALUE) and asked for several of its values.
class RegistryKeyReader {
 public:
  RegistryKeyReader(HKEY root, const char* keyName);
  bool IsOpen() const { return key_.Valid(); }
  // Reads value valueName into out (outSize bytes). The number of bytes that arrived (at
  // most outSize), or -1 when the key is not open, or the value cannot be read or is
  // larger than outSize.
  long ReadValue(const char* valueName, void* out, size_t outSize) const;
  // The key's last-write time (RegQueryInfoKeyA): it moves whenever one of the key's
  // values is set or deleted. False when the key is not open or cannot be asked, as when
  // it was deleted after it was opened.
  bool ReadWriteTime(FILETIME* written) const;

 private:
  UniqueKey key_;
};

// Reads value valueName of key keyName under root into out (outSize bytes). Returns the
// number of bytes that arrived (at most outSize), or -1 when the key or value cannot be
// read or is larger than outSize.
long ReadRegistryValue(HKEY root, const char* keyName, const char* valueName, void* out, size_t outSize);

// Reads a text value into out (outSize bytes, always NUL-terminated on success, cut to
// outSize - 1 characters). Returns its length, or -1 with out emptied when it cannot be read.
long ReadRegistryText(HKEY root, const char* keyName, const char* valueName, char* out, size_t outSize);
