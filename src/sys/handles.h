// Move-only owners of system handles; the close function comes from the traits.
#pragma once
#include "sys/syscalls.h"

template <typename Traits>
class UniqueHandle {
 public:
  using Value = typename Traits::Value;
  UniqueHandle() : value_(Traits::Invalid()) {}
  explicit UniqueHandle(Value v) : value_(v) {}
  ~UniqueHandle() { Reset(); }
  UniqueHandle(UniqueHandle&& other) noexcept : value_(other.Release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  Value Get() const { return value_; }
  bool Valid() const { return value_ != Traits::Invalid(); }
  explicit operator bool() const { return Valid(); }
  Value Release() {
    Value v = value_;
    value_ = Traits::Invalid();
    return v;
  }
  void Reset(Value v = Traits::Invalid()) {
    if (Valid()) Traits::Close(value_);
    value_ = v;
  }
  // Closes the handle now, for callers to whom a failed close matters (a file written:
  // its last bytes may only reach the disk at the close). True when there was none.
  bool Close() {
    if (!Valid()) return true;
    Value v = Release();
    return Traits::Close(v);
  }
  // For out-parameters of the system calls (the old value is closed first).
  Value* Put() {
    Reset();
    return &value_;
  }

 private:
  Value value_;
};

struct FileHandleTraits {
  using Value = HANDLE;
  static Value Invalid() { return INVALID_HANDLE_VALUE; }
  static bool Close(Value v) { return Sys.CloseHandle(v) != FALSE; }
};
struct FindHandleTraits {
  using Value = HANDLE;
  static Value Invalid() { return INVALID_HANDLE_VALUE; }
  static bool Close(Value v) { return Sys.FindClose(v) != FALSE; }
};
struct RegistryKeyTraits {
  using Value = HKEY;
  static Value Invalid() { return nullptr; }
  static bool Close(Value v) { return Sys.RegCloseKey(v) == ERROR_SUCCESS; }
};
struct ModuleTraits {
  using Value = HMODULE;
  static Value Invalid() { return nullptr; }
  static bool Close(Value v) { return Sys.FreeLibrary(v) != FALSE; }
};
struct GdiObjectTraits {
  using Value = HGDIOBJ;
  static Value Invalid() { return nullptr; }
  static bool Close(Value v) { return Sys.DeleteObject(v) != FALSE; }
};

// A device context made by CreateCompatibleDC (never one of a window: ReleaseDC frees those).
struct MemoryDcTraits {
  using Value = HDC;
  static Value Invalid() { return nullptr; }
  static bool Close(Value v) { return Sys.DeleteDC(v) != FALSE; }
};
// The screen's device context, taken with GetDC of no window.
struct ScreenDcTraits {
  using Value = HDC;
  static Value Invalid() { return nullptr; }
  static bool Close(Value v) { return Sys.ReleaseDC(nullptr, v) != 0; }
};
struct ImageListTraits {
  using Value = HIMAGELIST;
  static Value Invalid() { return nullptr; }
  static bool Close(Value v) { return Sys.ImageList_Destroy(v) != FALSE; }
};

using UniqueFile = UniqueHandle<FileHandleTraits>;
using UniqueMemoryDC = UniqueHandle<MemoryDcTraits>;
using UniqueScreenDC = UniqueHandle<ScreenDcTraits>;
using UniqueImageList = UniqueHandle<ImageListTraits>;
using UniqueFind = UniqueHandle<FindHandleTraits>;
using UniqueKey = UniqueHandle<RegistryKeyTraits>;
using UniqueModule = UniqueHandle<ModuleTraits>;
using UniqueGdiObject = UniqueHandle<GdiObjectTraits>;

