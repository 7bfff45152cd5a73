// Reading registry values without trusting what is stored: a value may be longer
// than the buffer or lack its terminating NUL.
#pragma once
#include <windows.h>

#include <cstddef>

#include "sys/handles.h"

// Reads value valueName of key keyName under root into out (outSize bytes). Returns the
// number of bytes that arrived (at most outSize), or -1 when the key or value cannot be
// read or is larger than outSize.
long ReadRegistryValue(HKEY root, const char* keyName, const char* valueName, void* out, size_t outSize);

// Reads a text value into out (outSize bytes, always NUL-terminated on success, cut to
// outSize - 1 characters). Returns its length, or -1 with out emptied when it cannot be read.
long ReadRegistryText(HKEY root, const char* keyName, const char* valueName, char* out, size_t outSize);

// Opens key keyName under root for reading values and the key's own information.
UniqueKey OpenKeyForQuery(HKEY root, const char* keyName);

// The last-write time of an open key (RegQueryInfoKeyA): it moves whenever one of the
// key's values is set or deleted. False when the key cannot be asked, as when it was
// deleted after it was opened.
bool ReadKeyWriteTime(HKEY key, FILETIME* written);
