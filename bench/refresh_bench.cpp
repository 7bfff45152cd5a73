// The installed-state refresh (gxRefreshDataBase) beside its floor, the bare GDI walk
// of the same faces (outer and inner EnumFontFamiliesExA), in one process.
//   refresh_bench.exe [--rounds N] [FONT_FOLDER...]     (scripts/bench runs it)
// Every .ttf and .otf of the folders (default: the Debian font folders, as Wine's Z:)
// is added with AddFontResourceA. For each size the library's own database is written
// anew with that many records: one for every listed face, so each visit is recognised,
// and the rest of other families. The library is loaded, initialised (its first
// refresh is not timed), then refreshes and bare walks alternate, N rounds each.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "timing.h"
#include "da3zor_fdb.h"

namespace {
struct Listed {
  std::string family;
  LONG weight;
  BYTE italic;
  uint8_t format;
};

int gVisits;
std::vector<Listed>* gCollect;

int CALLBACK CountFace(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD, LPARAM) {
  ++gVisits;
  if (gCollect) {
    DWORD flags = reinterpret_cast<const NEWTEXTMETRICEXA*>(metrics)->ntmTm.ntmFlags;
    gCollect->push_back(Listed{font->lfFaceName, font->lfWeight, font->lfItalic,
                               uint8_t((flags & 0x20000) ? 66 : 32)});
  }
  return 1;
}
int CALLBACK VisitFamily(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM dc) {
  LOGFONTA family = {};
  family.lfCharSet = font->lfCharSet;
  std::memcpy(family.lfFaceName, font->lfFaceName, sizeof family.lfFaceName);
  EnumFontFamiliesExA(reinterpret_cast<HDC>(dc), &family, CountFace, 0, 0);
  return 1;
}
// The bare walk the refresh makes: every face of every family, once per character set.
int BareWalk() {
  gVisits = 0;
  HDC dc = GetDC(nullptr);
  EnumFontFamiliesExA(dc, nullptr, VisitFamily, reinterpret_cast<LPARAM>(dc), 0);
  ReleaseDC(nullptr, dc);
  return gVisits;
}

uint32_t Key(const std::string& text) {
  uint32_t sum = 0, m = 6293815, i = 1;
  for (char ch : text) {
    int8_t c = static_cast<int8_t>((ch >= 'A' && ch <= 'Z') ? ch + 32 : ch);
    sum += static_cast<uint32_t>(static_cast<int32_t>(c)) * i * m;
    ++i;
    m *= 6293815u;
  }
  return sum;
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// A database file of count records: the listed faces first, then other families.
std::vector<uint8_t> Database(const std::vector<Listed>& faces, size_t count) {
  std::vector<FontRecord> records;
  std::string strings(1, '\0');
  for (size_t n = 0; n < count; ++n) {
    FontRecord r = {};
    std::string family, full, path;
    if (n < faces.size()) {
      family = faces[n].family;
      r.FormatCode = faces[n].format;
      r.Weight = uint16_t(faces[n].weight);
      r.Italic = faces[n].italic ? 1 : 0;
    } else {
      family = "Bench Family " + std::to_string(n / 4);
      r.FormatCode = (n % 3 == 0) ? 17 : 32;
      r.Weight = (n % 2) ? 700 : 400;
      r.Italic = (n / 2) % 2;
    }
    full = family + " " + std::to_string(n);
    path = "C:\\bench\\face" + std::to_string(n) + ".ttf";
    std::strncpy(r.FamilyName, family.c_str(), 31);
    r.RecordIndex = uint16_t(n);
    r.FamilyKey = Key(family);
    r.FullNameKey = Key(full);
    r.FilePathKey = Key(path);
    r.StyleClass = 2;
    r.StringOffset = uint32_t(strings.size());
    std::string names = r.FormatCode == 32 ? full + "\tRegular" : full;
    r.NamesLength = uint8_t(names.size() + 1);
    r.PathLength = uint8_t(path.size() + 1);
    strings += names + '\0' + path + '\0';
    records.push_back(r);
  }
  std::vector<uint8_t> bytes(24);
  uint32_t recordBytes = uint32_t(records.size() * sizeof(FontRecord));
  Put32(bytes, 0, 0x20000);
  Put32(bytes, 4, 24);
  Put32(bytes, 8, recordBytes);
  Put32(bytes, 12, 24 + recordBytes);
  Put32(bytes, 16, uint32_t(strings.size()));
  const uint8_t* r = reinterpret_cast<const uint8_t*>(records.data());
  bytes.insert(bytes.end(), r, r + recordBytes);
  bytes.insert(bytes.end(), strings.begin(), strings.end());
  return bytes;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}



// Milliseconds on the performance counter.
double Now() { return NowSeconds() * 1000.0; }

int AddFonts(const std::string& folder) {
  int added = 0;
  for (const char* pattern : {"\\*.ttf", "\\*.otf"}) {
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((folder + pattern).c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) continue;
    do added += AddFontResourceA((folder + "\\" + entry.cFileName).c_str()) > 0;
    while (FindNextFileA(find, &entry));
    FindClose(find);
  }
  return added;
}
}  // namespace

int main(int argc, char** argv) {
  int rounds = 9;
  std::vector<std::string> folders;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--rounds" && i + 1 < argc)
      rounds = std::max(1, std::atoi(argv[++i]));
    else
      folders.push_back(argv[i]);
  }
  if (folders.empty())
    folders = {"Z:\\usr\\share\\fonts\\truetype\\dejavu", "Z:\\usr\\share\\fonts\\truetype\\liberation",
               "Z:\\usr\\share\\fonts\\opentype\\urw-base35"};
  int files = 0;
  for (const std::string& f : folders) files += AddFonts(f);
  std::vector<Listed> listed;
  gCollect = &listed;
  int visits = BareWalk();
  gCollect = nullptr;
  std::printf("fonts added: %d files, %d face visits per walk\n", files, visits);
  if (visits < 400) std::printf("warning: fewer than 400 face visits\n");

  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, MAX_PATH);
  const std::string database = std::string(windows) + "\\FontData.fdb";
  // One line per size, as scripts/bench reads them:
  //   row refresh <records> ms <min> <median> <max> <floor min> <median> <max> <ratio of medians>
  for (size_t count : {size_t(1000), size_t(10000), size_t(50000)}) {
    if (!WriteFile(database, Database(listed, count))) {
      std::printf("cannot write %s\n", database.c_str());
      return 1;
    }
    HMODULE library = LoadLibraryA("DA3ZOR.dll");
    if (!library) {
      std::printf("DA3ZOR.dll cannot be loaded\n");
      return 1;
    }
    auto capabilities = reinterpret_cast<gxGetCapabilitiesFn>(reinterpret_cast<void*>(GetProcAddress(library, "gxGetCapabilities")));
    auto refresh = reinterpret_cast<gxRefreshDataBaseFn>(reinterpret_cast<void*>(GetProcAddress(library, "gxRefreshDataBase")));
    if (!capabilities || !refresh || capabilities(nullptr) != 2) {
      std::printf("the library does not serve its own database\n");
      return 1;
    }
    std::vector<double> refreshes, walks;
    for (int r = 0; r < rounds; ++r) {
      double t0 = Now();
      int code = refresh();
      double t1 = Now();
      BareWalk();
      double t2 = Now();
      if (code != 0) std::printf("gxRefreshDataBase answered %d\n", code);
      refreshes.push_back(t1 - t0);
      walks.push_back(t2 - t1);
    }
    Spread a = SpreadOf(refreshes), b = SpreadOf(walks);
    std::printf("row refresh %u ms %.3f %.3f %.3f %.3f %.3f %.3f %.2f\n", unsigned(count), a.min, a.median, a.max,
                b.min, b.median, b.max, a.median / b.median);
    std::fflush(stdout);
    FreeLibrary(library);
  }
  return 0;
}
