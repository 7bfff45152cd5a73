#include "sys/registry.h"

#include <cstring>
#include <new>
#include <string>

#include "base/text.h"
#include "sys/pool_work.h"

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

bool RegistryChangeWatch::WatchKey(HKEY key, BOOL subtree) {
  LONG rc = Sys.RegNotifyChangeKeyValue(key, subtree, kWhatChanges | kThreadAgnostic, event_.Get(), TRUE);
  if (rc == ERROR_INVALID_PARAMETER) rc = Sys.RegNotifyChangeKeyValue(key, subtree, kWhatChanges, event_.Get(), TRUE);
  return rc == ERROR_SUCCESS;
}

bool RegistryChangeWatch::Watch(const HKEY* roots, size_t rootCount, const char* keyName) {
  Settle();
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

// An ask ahead: on the pool's thread, whether the event is set.
struct RegistryChangeWatch::Ask {
  PoolWork work;
  HANDLE event = nullptr;
  bool pending = false;  // started, its answer not taken yet
  bool changed = true;
  static void Run(void* self) {
    auto* ask = static_cast<Ask*>(self);
    ask->changed = Sys.WaitForSingleObject(ask->event, 0) != WAIT_TIMEOUT;
  }
};

RegistryChangeWatch::RegistryChangeWatch() = default;

RegistryChangeWatch::~RegistryChangeWatch() { Settle(); }

RegistryChangeWatch::RegistryChangeWatch(RegistryChangeWatch&& other) noexcept { *this = std::move(other); }

RegistryChangeWatch& RegistryChangeWatch::operator=(RegistryChangeWatch&& other) noexcept {
  if (this == &other) return *this;
  // Neither ask may still use the event it was given while the handles move or close.
  Settle();
  other.Settle();
  ask_ = std::move(other.ask_);
  event_ = std::move(other.event_);
  keys_ = std::move(other.keys_);
  watching_ = other.watching_;
  other.watching_ = false;
  return *this;
}

void RegistryChangeWatch::AskAhead() {
  Settle();
  if (!watching_) return;
  // The pool is set up at the first ask; a shortage of memory only leaves the asks to Changed().
  if (!ask_) ask_.reset(new (std::nothrow) Ask);
  if (!ask_ || !ask_->work.Ready(&Ask::Run, ask_.get())) return;
  ask_->event = event_.Get();
  ask_->changed = true;
  ask_->pending = true;
  ask_->work.Submit();
}

bool RegistryChangeWatch::Changed() {
  if (ask_ && ask_->pending) {
    ask_->work.Wait();
    ask_->pending = false;
    return !watching_ || ask_->changed;
  }
  return !watching_ || Sys.WaitForSingleObject(event_.Get(), 0) != WAIT_TIMEOUT;
}

void RegistryChangeWatch::Settle() {
  if (!ask_ || !ask_->pending) return;
  ask_->work.Wait();
  ask_->pending = false;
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
