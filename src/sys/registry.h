// Reading registry values without trusting what is stored: a value may be longer
// than the buffer or lack its terminating NUL.
#pragma once
#include <windows.h>

#include <cstddef>

// Reads value valueName of key keyName under root into out (outSize bytes). Returns the
// number of bytes that arrived (at most outSize), or -1 when the key or value cannot be
// read or is larger than outSize.
long ReadRegistryValue(HKEY root, const char* keyName, const char* valueName, void* out, size_t outSize);

// Reads a text value into out (outSize bytes, always NUL-terminated on success, cut to
// outSize - 1 characters). Returns its length, or -1 with out emptied when it cannot be read.
long ReadRegistryText(HKEY root, const char* keyName, const char* valueName, char* out, size_t outSize);

// The last-write time of key keyName under root (RegQueryInfoKeyA; a key's time moves
// whenever one of its values is set or deleted). False when the key cannot be opened or
// asked.
bool ReadRegistryKeyTime(HKEY root, const char* keyName, FILETIME* written);
