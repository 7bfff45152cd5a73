// gxfont --version. Reads the version resource of the loaded DA3ZOR.dll, as Explorer and
// installers do, so that the answer is the file's own and not what the client was built with.
#include "version.h"

#include <windows.h>

#include <cwchar>

#include "client.h"

#ifndef GXFONT_VERSION
// Used when the build does not define the macro; a definition must be a string literal, because
// PrintVersion joins it to its neighbours at compile time.
#define GXFONT_VERSION "unknown"
#endif

namespace gxfont {
namespace {

struct FileVersion {
  std::string path, fileVersion, productVersion, description, originalName, company, copyright;
};

std::string FourPart(DWORD high, DWORD low) {
  return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." + std::to_string(HIWORD(low)) +
         "." + std::to_string(LOWORD(low));
}

// One value of the resource's first string table, or "" when it lacks it.
std::string StringValue(const std::vector<BYTE>& data, const wchar_t* name) {
  // Layout of one entry in the resource's translation array. Only the first entry is read, so in a
  // multilingual resource its language decides.
  struct Translation {
    WORD language, codePage;
  }* translation = nullptr;
  UINT size = 0;
  if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &size) ||
      size < sizeof(Translation))
    return std::string();
  wchar_t query[96];
  // The string table's key is language and code page as four hex digits each: 0x0409 and 0x04B0
  // lead to "\StringFileInfo\040904b0\CompanyName". The buffer leaves room for names of up to 70
  // characters.
  swprintf(query, 96, L"\\StringFileInfo\\%04x%04x\\%ls", translation->language, translation->codePage, name);
  wchar_t* text = nullptr;
  if (!VerQueryValueW(data.data(), query, reinterpret_cast<void**>(&text), &size) || size == 0) return std::string();
  // `text` points into `data`, so it is copied out here. The reported size may include the
  // terminator, which wcsnlen leaves off.
  return WideToUtf8(std::wstring(text, wcsnlen(text, size)));
}

// The version resource of a module of this process (the DLL, or the program itself).
FileVersion ReadVersion(HMODULE module) {
  wchar_t path[MAX_PATH * 2];
  DWORD n = GetModuleFileNameW(module, path, MAX_PATH * 2);
  FileVersion v;
  v.path = WideToUtf8(std::wstring(path, n));
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(path, &ignored);
  std::vector<BYTE> data(size);
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixedSize = 0;
  // The order matters: each step needs the one before it, and an empty buffer is never queried.
  // `fixed` points into `data` and is valid only while that vector lives; as Refuse throws, it is
  // set on every path below.
  if (size == 0 || !GetFileVersionInfoW(path, 0, size, data.data()) ||
      !VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize) || fixedSize < sizeof *fixed)
    Refuse(v.path + " has no version resource (a build older than the release kit)", exit_code::NoLibrary);
  v.fileVersion = FourPart(fixed->dwFileVersionMS, fixed->dwFileVersionLS);
  v.productVersion = StringValue(data, L"ProductVersion");
  // The text form can carry more than four numbers, such as a suffix, so it is preferred; the
  // numeric fields stand in when it is absent.
  if (v.productVersion.empty()) v.productVersion = FourPart(fixed->dwProductVersionMS, fixed->dwProductVersionLS);
  v.description = StringValue(data, L"FileDescription");
  v.originalName = StringValue(data, L"OriginalFilename");
  v.company = StringValue(data, L"CompanyName");
  v.copyright = StringValue(data, L"LegalCopyright");
  return v;
}

Json VersionJson(const FileVersion& v) {
  return {{"path", v.path},           {"fileVersion", v.fileVersion}, {"productVersion", v.productVersion},
          {"description", v.description}, {"originalFilename", v.originalName}, {"companyName", v.company},
          {"legalCopyright", v.copyright}};
}

}  // namespace

void AddVersionFlag(CLI::App& app) {
  // The callback returns an empty text, so parsing the command line does not load the DLL;
  // PrintVersion supplies the real answer.
  app.set_version_flag("--version", std::function<std::string()>([] { return std::string(); }),
                       "the version of DA3ZOR.dll (from its version resource) and of gxfont");
}

int PrintVersion() {
  // Both resources are read before anything is printed, so a refusal over either one leaves no
  // partial answer on stdout.
  FileVersion v = ReadVersion(LibraryModule());
  FileVersion own = ReadVersion(nullptr);
  if (Out().json) {
    Out().JsonLine({{"ok", true}, {"library", VersionJson(v)}, {"gxfont", GXFONT_VERSION}, {"client", VersionJson(own)}});
  } else {
    Out().Line("DA3ZOR.dll " + v.productVersion + " (file version " + v.fileVersion + "): " + v.description);
    Out().Line("  " + v.path + (v.originalName.empty() ? "" : " (original name " + v.originalName + ")"));
    Out().Line("gxfont " GXFONT_VERSION " (file version " + own.fileVersion + ")");
    Out().Line(v.copyright.empty() ? own.copyright : v.copyright);
  }
  return exit_code::Ok;
}

}  // namespace gxfont
