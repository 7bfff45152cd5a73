// Reading registry values without trusting what is stored: a value may be longer
// than the buffer or lack its terminating NUL.
#pragma once
#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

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
  // The value at index (0, 1, ... in the key's order) as RegEnumValueA gives it: its name,
  // and its data as text (a NUL inside ends it; data larger than 260 bytes reads as empty).
  // False at the end of the values, or when they cannot be enumerated; a value whose name
  // does not fit gives an empty name.
  bool ValueAt(unsigned long index, std::string* name, std::string* data) const;

 private:
  UniqueKey key_;
};

// Tells, in one request, whether a key may have changed since the watch was set, under
// each of several roots, whether or not the key exists yet. The system sets one event at
// the first change of what is watched: under each root, the key's own values and names,
// and the subtree of its nearest existing ancestor (the key made, deleted or made again;
// a deleted key's own handle is never told). A watch that could not be set wholly answers
// that everything may have changed.
class RegistryChangeWatch {
 public:
  // Watches keyName under each of roots afresh, whatever was watched before. False when
  // some part could not be set: Changed() then answers true until a Watch succeeds.
  bool Watch(const HKEY* roots, size_t rootCount, const char* keyName);
  // True when something watched may have changed since Watch, or nothing is watched.
  bool Changed() const;

 private:
  bool WatchKey(HKEY key, BOOL subtree);
  UniqueHandle<KernelObjectTraits> event_;
  std::vector<UniqueKey> keys_;
  bool watching_ = false;
};

// Reads value valueName of key keyName under root into out (outSize bytes). Returns the
// number of bytes that arrived (at most outSize), or -1 when the key or value cannot be
// read or is larger than outSize.
long ReadRegistryValue(HKEY root, const char* keyName, const char* valueName, void* out, size_t outSize);

// Reads a text value into out (outSize bytes, always NUL-terminated on success, cut to
// outSize - 1 characters). Returns its length, or -1 with out emptied when it cannot be read.
long ReadRegistryText(HKEY root, const char* keyName, const char* valueName, char* out, size_t outSize);
