// DA3ZOR.dll for the commands: the module, its exports, and the enumerations.
#include "client.h"

namespace gxfont {

HMODULE LibraryModule() {
  static HMODULE module = [] {
    // The DLL beside the program, never one found along the search path.
    wchar_t self[MAX_PATH * 2];
    DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH * 2);
    std::wstring path(self, n);
    size_t slash = path.find_last_of(L"\\/");
    path = (slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1)) + L"DA3ZOR.dll";
    HMODULE m = LoadLibraryW(path.c_str());
    if (!m) {
      DWORD error = GetLastError();
      Refuse(WideToUtf8(path) + " cannot be loaded (system error " + std::to_string(error) +
                 (error == ERROR_MOD_NOT_FOUND ? ": not found" : "") + ")",
             exit_code::NoLibrary);
    }
    return m;
  }();
  return module;
}

FARPROC FindExport(const char* name, const char* command) {
  FARPROC p = GetProcAddress(LibraryModule(), name);
  if (!p)
    Refuse(std::string("this DA3ZOR.dll has no export ") + name + " yet, which '" + command + "' needs",
           exit_code::NoLibrary);
  return p;
}

namespace {
// Collects every description an enumeration hands out. The library's buffer is valid
// during the call only, so each one is copied; nothing may throw back into the library.
int32_t GX_API CollectFace(const FontDescription* d, uint32_t value) {
  try {
    reinterpret_cast<Faces*>(static_cast<uintptr_t>(value))->push_back(*d);
    return 1;
  } catch (...) {
    return 0;
  }
}
uint32_t CallbackValue(Faces* faces) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(faces)); }
}  // namespace

Faces EnumerateFaces(int level, uint8_t mask, const char* command) {
  Faces faces;
  int r = GX_EXPORT(gxEnumFonts, command)(level, mask, CollectFace, CallbackValue(&faces));
  if (r < 0) LibraryFailure(std::string(command) + " failed", r);
  return faces;
}

Faces EnumerateFamily(const std::string& familyAnsi, int level, uint8_t mask, const char* command) {
  Faces faces;
  int r = GX_EXPORT(gxEnumFontFamilies, command)(familyAnsi.empty() ? nullptr : familyAnsi.c_str(), level, mask,
                                                 CollectFace, CallbackValue(&faces));
  if (r < 0) LibraryFailure(std::string(command) + " failed", r);
  return faces;
}

std::string FieldText(const char* field, size_t size) { return AnsiToUtf8(field, size); }

}  // namespace gxfont
