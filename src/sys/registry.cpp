#include "sys/registry.h"

#include <cstring>
#include <string>

#include "base/text.h"

namespace {
// Windows 8 and later keep a watch after the thread that set it ends; before, its end
// sets the event, which only makes the next look see a change.
constexpr DWORD kThreadAgnostic = 0x10000000;  // REG_NOTIFY_THREAD_AGNOSTIC
constexpr DWORD kWhatChanges = REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET;

// The key above keyName ("" for the root itself), or false at the root.
bool ParentKey(std::string* keyName) {
  if (keyName->empty()) return false;
  size_t cut = keyName->find_last_of('\\');
  keyName->erase(cut == std::string::npos ? 0 : cut);
  return true;
}

LONG OpenKey(HKEY root, const char* name, REGSAM access, UniqueKey* key) {
  const LONG rc = Sys.RegOpenKeyExA(root, name, 0, access, key->Put());
  // A failed open leaves no key to close, whatever it left in the handle.
  if (rc != ERROR_SUCCESS) key->Release();
  return rc;
}
LONG OpenToWatch(HKEY root, const std::string& name, UniqueKey* key) {
  return OpenKey(root, name.empty() ? nullptr : name.c_str(), KEY_NOTIFY, key);
}
}  // namespace

RegistryKeyReader::RegistryKeyReader(HKEY root, const char* keyName) { OpenKey(root, keyName, KEY_QUERY_VALUE, &key_); }

long RegistryKeyReader::ReadValue(const char* valueName, void* out, size_t outSize) const {
  if (!IsOpen()) return -1;
  DWORD size = static_cast<DWORD>(outSize);
  if (Sys.RegQueryValueExA(key_.Get(), valueName, nullptr, nullptr, static_cast<BYTE*>(out), &size) !=
      ERROR_SUCCESS)
    return -1;
  return static_cast<long>(size < outSize ? size : outSize);
}

bool RegistryKeyReader::ValueAt(unsigned long index, std::string* name, std::string* data) const {
  if (!IsOpen()) return false;
  char valueName[16384];
  BYTE bytes[MAX_PATH];
  DWORD nameSize = sizeof valueName, dataSize = sizeof bytes;
  LONG rc = Sys.RegEnumValueA(key_.Get(), index, valueName, &nameSize, nullptr, nullptr, bytes, &dataSize);
  if (rc == ERROR_MORE_DATA) {
    // Only the data did not fit: take the name alone.
    nameSize = sizeof valueName;
    dataSize = 0;
    rc = Sys.RegEnumValueA(key_.Get(), index, valueName, &nameSize, nullptr, nullptr, nullptr, nullptr);
  }
  name->clear();
  data->clear();
  if (rc == ERROR_MORE_DATA) return true;  // a name too long for any value name
  if (rc != ERROR_SUCCESS) return false;
  name->assign(valueName, FieldLength(valueName, nameSize));
  data->assign(reinterpret_cast<const char*>(bytes), FieldLength(reinterpret_cast<const char*>(bytes), dataSize));
  return true;
}

bool RegistryChangeWatch::WatchKey(HKEY key, BOOL subtree) {
  LONG rc = Sys.RegNotifyChangeKeyValue(key, subtree, kWhatChanges | kThreadAgnostic, event_.Get(), TRUE);
  if (rc == ERROR_INVALID_PARAMETER) rc = Sys.RegNotifyChangeKeyValue(key, subtree, kWhatChanges, event_.Get(), TRUE);
  return rc == ERROR_SUCCESS;
}

bool RegistryChangeWatch::Watch(const HKEY* roots, size_t rootCount, const char* keyName) {
  watching_ = false;
  keys_.clear();  // closing a key ends its watch
  if (!event_) event_.Reset(Sys.CreateEventA(nullptr, TRUE, FALSE, nullptr));
  if (!event_ || !Sys.ResetEvent(event_.Get())) return false;
  for (size_t i = 0; i < rootCount; ++i) {
    std::string name = keyName;
    UniqueKey own;
    LONG rc = OpenToWatch(roots[i], name, &own);
    if (rc == ERROR_SUCCESS) {
      if (!WatchKey(own.Get(), FALSE)) return false;
      keys_.push_back(std::move(own));
    } else if (rc != ERROR_FILE_NOT_FOUND) {
      return false;
    }
    bool ancestor = false;
    while (!ancestor && ParentKey(&name)) {
      UniqueKey above;
      rc = OpenToWatch(roots[i], name, &above);
      if (rc == ERROR_FILE_NOT_FOUND) continue;
      if (rc != ERROR_SUCCESS || !WatchKey(above.Get(), TRUE)) return false;
      keys_.push_back(std::move(above));
      ancestor = true;
    }
    if (!ancestor) return false;
  }
  watching_ = true;
  return true;
}

bool RegistryChangeWatch::Changed() const {
  return !watching_ || Sys.WaitForSingleObject(event_.Get(), 0) != WAIT_TIMEOUT;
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
