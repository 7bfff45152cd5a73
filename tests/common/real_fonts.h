// Real fonts from Debian packages in a Wine test (scripts/fontset test names the files).
// Suites named RealMachine* (tests/CMakeLists.txt) run where Wine lists exactly those files,
// copied into C:\real-fonts\ and registered in the Fonts key as Wine registers a machine's
// fonts; suites named RealFontFiles* run with none of them listed. Either way the whole set
// is readable, unlisted, at RealFontSource(file): a cache shared by every run, to copy
// from, never to change. A suite whose name ends in Japanese or Chinese runs in
// ja_JP.UTF-8 or zh_CN.UTF-8 (ANSI code page 932 or 936); any other in C.UTF-8 (1252).
#pragma once
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

// A file of the set where Wine lists it: "C:\real-fonts\ipag.ttf".
inline std::string ListedRealFont(const std::string& file) { return "C:\\real-fonts\\" + file; }

// A file of the set where no one lists it (empty when the run has no real fonts).
inline std::string RealFontSource(const std::string& file) {
  const char* folder = std::getenv("DA3ZOR_REAL_FONT_SOURCE");
  return folder && *folder ? std::string(folder) + "\\" + file : std::string();
}

// A text in the ANSI code page, as GDI's A functions give names in other scripts.
inline std::string Ansi(const wchar_t* text) {
  char out[256] = {0};
  WideCharToMultiByte(CP_ACP, 0, text, -1, out, sizeof out - 1, nullptr, nullptr);
  return out;
}

// One face as GDI lists it, whatever the character set it is listed under.
struct ListedFace {
  std::string family, full, style;
  LONG weight;
  bool italic;
  DWORD type, ntmFlags;
  bool operator==(const ListedFace& o) const {
    return family == o.family && full == o.full && style == o.style && weight == o.weight && italic == o.italic &&
           type == o.type && ntmFlags == o.ntmFlags;
  }
};

namespace real_fonts_detail {
inline int CALLBACK AddFace(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD type, LPARAM faces) {
  const auto* e = reinterpret_cast<const ENUMLOGFONTEXA*>(font);
  ListedFace f{font->lfFaceName,
               reinterpret_cast<const char*>(e->elfFullName),
               reinterpret_cast<const char*>(e->elfStyle),
               font->lfWeight,
               font->lfItalic != 0,
               type,
               reinterpret_cast<const NEWTEXTMETRICEXA*>(metrics)->ntmTm.ntmFlags};
  auto* list = reinterpret_cast<std::vector<ListedFace>*>(faces);
  for (const ListedFace& seen : *list)
    if (seen == f) return 1;
  list->push_back(f);
  return 1;
}
struct Walk {
  HDC dc;
  std::vector<ListedFace>* faces;
  std::vector<std::string> families;
};
// Each family once: its faces under every character set.
inline int CALLBACK VisitFamily(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM walk) {
  auto* w = reinterpret_cast<Walk*>(walk);
  for (const std::string& seen : w->families)
    if (seen == font->lfFaceName) return 1;
  w->families.push_back(font->lfFaceName);
  LOGFONTA family = {};
  family.lfCharSet = DEFAULT_CHARSET;
  lstrcpynA(family.lfFaceName, font->lfFaceName, LF_FACESIZE);
  EnumFontFamiliesExA(w->dc, &family, AddFace, reinterpret_cast<LPARAM>(w->faces), 0);
  return 1;
}
}  // namespace real_fonts_detail

// Every face the system lists to this process, once each.
inline std::vector<ListedFace> ListedFaces() {
  std::vector<ListedFace> faces;
  HDC dc = CreateCompatibleDC(nullptr);
  real_fonts_detail::Walk walk{dc, &faces, {}};
  LOGFONTA all = {};
  all.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExA(dc, &all, real_fonts_detail::VisitFamily, reinterpret_cast<LPARAM>(&walk), 0);
  DeleteDC(dc);
  return faces;
}
