// The installed-state refresh with the system's enumeration scripted through the
// system-call table: the faces a test lists (gListed) are what EnumFontFamiliesExA hands
// out, on a DC of its own; the Fonts folder, the registry's Fonts key and the
// profile are the prefix's own. Shared by the refresh's tests.
#pragma once
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "api/library_state.h"
#include "common/test_database.h"
#include "common/wine_paths.h"
#include "db/font_database.h"
#include "sys/files.h"
#include "sys/listed_faces.h"
#include "sys/syscalls.h"
#include "sys/system_fonts.h"
#include "sys/type1_bridge.h"
#include "unit/held_database.h"

// In a namespace of its own, so that no name here meets one of the library's (the library
// has a ListedFace of its own: two such types would break the one-definition rule).
namespace scripted_refresh {

inline const char* const kFontsKey = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
inline const std::string kDejaVu = WinePath("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
inline const std::string kDejaVuBold = WinePath("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
inline const std::string kDejaVuSerif = WinePath("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
inline const std::string kLiberation = WinePath("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf");
inline const std::string kNimbusItalic = WinePath("/usr/share/fonts/opentype/urw-base35/NimbusSans-Italic.otf");

// --- the scripted enumeration ------------------------------------------------------
struct ScriptedFace {
  std::string family, full, style;
  LONG weight = 400;
  BYTE italic = 0;
  DWORD type = TRUETYPE_FONTTYPE;
  DWORD ntmFlags = 0x40;
  BYTE charset = ANSI_CHARSET;
};
inline std::vector<ScriptedFace> gListed;
inline std::vector<std::string> gInnerAsked;  // "family/charset" of each inner enumeration
inline int gOuterCalls, gDCsTaken, gDCsReleased, gDCsMade, gDCsDeleted;
inline HDC const kFakeDC = reinterpret_cast<HDC>(0x0DC0);

inline void Visit(const ScriptedFace& f, FONTENUMPROCA proc, LPARAM value) {
  ENUMLOGFONTEXA e = {};
  std::strncpy(e.elfLogFont.lfFaceName, f.family.c_str(), LF_FACESIZE - 1);
  e.elfLogFont.lfWeight = f.weight;
  e.elfLogFont.lfItalic = f.italic;
  e.elfLogFont.lfCharSet = f.charset;
  std::strncpy(reinterpret_cast<char*>(e.elfFullName), f.full.c_str(), LF_FULLFACESIZE - 1);
  std::strncpy(reinterpret_cast<char*>(e.elfStyle), f.style.c_str(), LF_FACESIZE - 1);
  NEWTEXTMETRICEXA m = {};
  m.ntmTm.ntmFlags = f.ntmFlags;
  proc(&e.elfLogFont, reinterpret_cast<const TEXTMETRICA*>(&m.ntmTm), f.type, value);
}

inline int WINAPI EnumerateScripted(HDC dc, LPLOGFONTA font, FONTENUMPROCA proc, LPARAM value, DWORD) {
  EXPECT_EQ(dc, kFakeDC);
  if (!font) {  // the families, once per character set
    ++gOuterCalls;
    std::vector<std::string> seen;
    for (const ScriptedFace& f : gListed) {
      std::string id = f.family + "/" + std::to_string(f.charset);
      bool known = false;
      for (const std::string& s : seen) known = known || s == id;
      if (known) continue;
      seen.push_back(id);
      Visit(f, proc, value);
    }
    return 1;
  }
  gInnerAsked.push_back(std::string(font->lfFaceName) + "/" + std::to_string(font->lfCharSet));
  for (const ScriptedFace& f : gListed)
    if (f.family == font->lfFaceName && f.charset == font->lfCharSet) Visit(f, proc, value);
  return 1;
}
inline HDC WINAPI TakeDC(HWND window) {
  EXPECT_EQ(window, nullptr);
  ++gDCsTaken;
  return kFakeDC;
}
inline int WINAPI ReleaseFakeDC(HWND, HDC dc) {
  EXPECT_EQ(dc, kFakeDC);
  ++gDCsReleased;
  return 1;
}
inline HDC WINAPI MakeDC(HDC of) {
  EXPECT_EQ(of, nullptr);
  ++gDCsMade;
  return kFakeDC;
}
// A DC an earlier test left held is a real one.
inline BOOL WINAPI DeleteFakeDC(HDC dc) {
  if (dc != kFakeDC) return DeleteDC(dc);
  ++gDCsDeleted;
  return TRUE;
}

// Opens of each file, as the readers ask for them.
inline std::map<std::string, int> gOpens;
inline HANDLE WINAPI CountingCreateFile(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa, DWORD how,
                                 DWORD attributes, HANDLE tmpl) {
  std::string key = path;
  for (char& c : key) c = char(tolower(static_cast<unsigned char>(c)));
  ++gOpens[key];
  return CreateFileA(path, access, share, sa, how, attributes, tmpl);
}
inline int OpensOf(std::string path) {
  for (char& c : path) c = char(tolower(static_cast<unsigned char>(c)));
  return gOpens[path];
}

class Refreshing : public ::testing::Test {
 protected:
  Refreshing()
      : enumerate_(Sys.EnumFontFamiliesExA, &EnumerateScripted),
        getDC_(Sys.GetDC, &TakeDC),
        releaseDC_(Sys.ReleaseDC, &ReleaseFakeDC),
        makeDC_(Sys.CreateCompatibleDC, &MakeDC),
        deleteDC_(Sys.DeleteDC, &DeleteFakeDC),
        open_(Sys.CreateFileA, &CountingCreateFile) {
    ResetLibraryState();
    gListed.clear();
    gInnerAsked.clear();
    gOpens.clear();
    gOuterCalls = gDCsTaken = gDCsReleased = gDCsMade = gDCsDeleted = 0;
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, sizeof windows);
    fonts_ = std::string(windows) + "\\Fonts\\";
    CreateDirectoryA(fonts_.c_str(), nullptr);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kFontsKey);
    RegDeleteKeyA(HKEY_CURRENT_USER, kFontsKey);
    folder_ = MakeTempFolder("refresh");
    Hold({});
  }
  // The fake DC the listings hold goes while its fake DeleteDC is in place.
  ~Refreshing() override { ReleaseListedFaceResources(); }

  // Holds a database of the faces (changed by edit first), loaded from a file that is then
  // deleted, so that a write-back shows as the file appearing again.
  void Hold(const std::vector<TestFace>& faces, const std::function<void(DatabaseImage&)>& edit = nullptr) {
    DatabaseImage image = MakeTestImage(faces, SystemCodec());
    if (edit) edit(image);
    databasePath_ = HoldImage(image);
    DeleteFileA(databasePath_.c_str());
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, sizeof windows);
    SetFontPlaces(fonts_, kFontsKey, std::string(windows) + "\\win.ini");
    SetType1ManagerVersion(type1Version_);
  }
  void UseType1Manager(bool present) {
    type1Version_ = present ? 0x300 : 0;
    SetType1ManagerVersion(type1Version_);
  }
  const RecordArray& Records() { return HeldImage().records; }
  bool DatabaseWritten() const { return FileExists(databasePath_.c_str()); }

  // A copy of a font file under name in the Fonts folder (or in folder when given).
  std::string Place(const std::string& source, const std::string& name, const std::string& folder = "") {
    std::string bytes;
    EXPECT_TRUE(ReadBytes(source, &bytes)) << source;
    std::string path = (folder.empty() ? fonts_ : folder + "\\") + name;
    EXPECT_TRUE(WriteBytes(path, bytes.data(), bytes.size())) << path;
    return path;
  }
  void Register(const std::string& name, const std::string& data, DWORD type = REG_SZ, DWORD size = 0) {
    RegisterIn(HKEY_LOCAL_MACHINE, name, data, type, size);
  }
  void RegisterIn(HKEY root, const std::string& name, const std::string& data, DWORD type = REG_SZ,
                  DWORD size = 0) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(root, kFontsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                   size ? size : DWORD(data.size() + 1));
    RegCloseKey(key);
  }
  const FontRecord* Stored(const char* family, uint8_t code) {
    for (const FontRecord& r : Records())
      if (r.FamilyKey == FamilyKey(family) && r.FormatCode == code) return &r;
    return nullptr;
  }
  std::string PathOf(const FontRecord& r) {
    char path[260] = {0};
    RecordPaths(r.RecordIndex, path, nullptr, nullptr);
    return path;
  }

  std::string fonts_, folder_, databasePath_;
  uint32_t type1Version_ = 0;
  SyscallOverride<decltype(Sys.EnumFontFamiliesExA)> enumerate_;
  SyscallOverride<decltype(Sys.GetDC)> getDC_;
  SyscallOverride<decltype(Sys.ReleaseDC)> releaseDC_;
  SyscallOverride<decltype(Sys.CreateCompatibleDC)> makeDC_;
  SyscallOverride<decltype(Sys.DeleteDC)> deleteDC_;
  SyscallOverride<decltype(Sys.CreateFileA)> open_;
};

inline ScriptedFace Listed(const char* family, DWORD type, DWORD ntmFlags, LONG weight = 400, BYTE italic = 0) {
  ScriptedFace f;
  f.family = family;
  f.full = family;
  f.style = "Regular";
  f.type = type;
  f.ntmFlags = ntmFlags;
  f.weight = weight;
  f.italic = italic;
  return f;
}

}  // namespace scripted_refresh
