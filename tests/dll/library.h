// The real DA3ZOR.dll, loaded for one test and freed afterwards, so each test
// starts from a fresh library state (process detach runs on FreeLibrary).
#pragma once
#include <windows.h>

#include <stdexcept>
#include <string>

#include "da3zor.h"

class Library {
 public:
  Library();
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // The export of that name as a function of type Fn, the header's gxNameFn
  // (Get<gxGetFontDataFn>("gxGetFontData")); throws when missing.
  template <typename Fn>
  Fn Get(const char* name) const {
    FARPROC p = GetProcAddress(module_, name);
    if (!p) throw std::runtime_error(std::string("missing export ") + name);
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(p));
  }
  HMODULE Module() const { return module_; }
  void Unload();

 private:
  HMODULE module_;
};

// The library's own database in this prefix.
std::string OwnDatabasePath();
