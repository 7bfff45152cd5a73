// The installed-state refresh on a machine's own fonts, beside its floor: the bare GDI
// walk of the same faces (outer and inner EnumFontFamiliesExA), in one process.
//   refresh_bench.exe [--rounds N] [--sizes "1000 10000 50000"]     (scripts/bench runs it)
// It runs in a prefix that Wine made with the host's fonts (listed, and registered in the
// Fonts key as Wine registers them), as a user's machine has them. For each size the
// library's own database is written anew with that many generated records of other
// families; the library is loaded and initialised (its first refresh, which enters the
// machine's faces, is not timed). Then refreshes and bare walks alternate, N rounds each,
// and so does each export that begins with a refresh (its callback answers 0 at the first
// face, so what is timed is the export's own work). Before the rows it tells how many
// faces each walk visits and, of those the library leaves out, why. The floor walks on the
// screen's DC, taken and given back, as the trace walked; the library walks on a
// memory DC it keeps. A note after each refresh row gives the walk on a kept DC as well,
// and the refresh's ratio to it.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "timing.h"
#include "da3zor_fdb.h"

namespace {
const char* kFontsKey = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";

struct Visit {
  std::string family, full, style;
  LONG weight;
  BYTE italic;
  DWORD ntmFlags, type;
  std::string Key() const {
    std::ostringstream k;
    k << family << '|' << full << '|' << style << '|' << weight << '|' << int(italic) << '|' << ntmFlags << '|'
      << type;
    return k.str();
  }
};

int gVisits;
std::vector<Visit>* gCollect;

int CALLBACK CountFace(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD type, LPARAM) {
  ++gVisits;
  if (gCollect) {
    const auto* e = reinterpret_cast<const ENUMLOGFONTEXA*>(font);
    DWORD flags = reinterpret_cast<const NEWTEXTMETRICEXA*>(metrics)->ntmTm.ntmFlags;
    gCollect->push_back(Visit{font->lfFaceName, reinterpret_cast<const char*>(e->elfFullName),
                              reinterpret_cast<const char*>(e->elfStyle), font->lfWeight, font->lfItalic, flags,
                              type});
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
// The bare walk: every face of every family, once per character set, on the screen's DC
// taken and given back for the walk.
int BareWalk() {
  gVisits = 0;
  HDC dc = GetDC(nullptr);
  EnumFontFamiliesExA(dc, nullptr, VisitFamily, reinterpret_cast<LPARAM>(dc), 0);
  ReleaseDC(nullptr, dc);
  return gVisits;
}

// The same walk on a memory DC kept from walk to walk, as the library keeps one.
int KeptDCWalk(HDC kept) {
  gVisits = 0;
  EnumFontFamiliesExA(kept, nullptr, VisitFamily, reinterpret_cast<LPARAM>(kept), 0);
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

// A database file of count generated records, of families no machine lists.
std::vector<uint8_t> Database(size_t count) {
  std::vector<FontRecord> records;
  std::string strings(1, '\0');
  for (size_t n = 0; n < count; ++n) {
    FontRecord r = {};
    std::string family = "Bench Family " + std::to_string(n / 4);
    r.FormatCode = (n % 3 == 0) ? 17 : 32;
    r.Weight = (n % 2) ? 700 : 400;
    r.Italic = (n / 2) % 2;
    std::string full = family + " " + std::to_string(n);
    std::string path = "C:\\bench\\face" + std::to_string(n) + ".ttf";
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
  const uint32_t recordBytes = uint32_t(records.size() * sizeof(FontRecord));
  std::vector<uint8_t> bytes(24 + recordBytes + strings.size());
  Put32(bytes, 0, 0x20000);
  Put32(bytes, 4, 24);
  Put32(bytes, 8, recordBytes);
  Put32(bytes, 12, 24 + recordBytes);
  Put32(bytes, 16, uint32_t(strings.size()));
  if (recordBytes) std::memcpy(&bytes[24], records.data(), recordBytes);
  std::memcpy(&bytes[24 + recordBytes], strings.data(), strings.size());
  return bytes;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

std::string Lower(std::string s) {
  for (char& c : s) c = char((c >= 'A' && c <= 'Z') ? c + 32 : c);
  return s;
}

// --- why faces are left out, found out here on the machine's own registry -------------
struct Catalogued {
  std::string family, file, metricsFile;  // a PostScript-flavoured face's path is its metrics file
  uint8_t format;
  uint16_t weight;
  uint8_t italic;
};
std::vector<Catalogued>* gRecords;
int32_t GX_API CollectRecord(const FontDescription* d, uint32_t) {
  gRecords->push_back(
      Catalogued{d->FamilyName, Lower(d->FontFile), Lower(d->MetricsFile), d->FormatCode, d->Weight, d->Italic});
  return 1;
}

std::string RegisteredValue(const std::string& name) {
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    HKEY key;
    if (RegOpenKeyExA(root, kFontsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) continue;
    char data[MAX_PATH] = {0};
    DWORD got = sizeof data - 1;
    LONG rc = RegQueryValueExA(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(data), &got);
    RegCloseKey(key);
    if (rc == ERROR_SUCCESS && data[0]) return data;
  }
  return "";
}

// The registered file of a face as the library's lookup asks for it: the full name, then
// family and style, with the suffix of its kind and then the other, in the machine's key
// and then the user's; then the profile's [fonts].
std::string EntryOf(const Visit& v) {
  const bool ps = (v.ntmFlags & NTM_PS_OPENTYPE) != 0;
  const char* first = ps ? "(OpenType)" : "(TrueType)";
  const char* second = ps ? "(TrueType)" : "(OpenType)";
  for (const char* suffix : {first, second})
    for (const std::string& name : {v.full + " " + suffix, v.family + " " + v.style + " " + suffix}) {
      std::string found = RegisteredValue(name);
      if (!found.empty()) return found;
    }
  char profile[MAX_PATH] = {0};
  GetProfileStringA("fonts", (v.full + " (TrueType)").c_str(), "", profile, sizeof profile);
  return profile;
}

// A value of the machine's Fonts key whose name begins with the face's family name.
std::string ValueNamedLike(const Visit& v) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kFontsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return "";
  std::string found;
  const std::string family = Lower(v.family);
  for (DWORD i = 0;; ++i) {
    char name[512];
    DWORD size = sizeof name;
    if (RegEnumValueA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    if (Lower(name).compare(0, family.size(), family) == 0) {
      found = name;
      break;
    }
  }
  RegCloseKey(key);
  return found;
}

// The library's recognition rule, to tell the faces it catalogues from those it leaves out.
bool Recognised(const Visit& v, const std::vector<Catalogued>& records) {
  uint32_t mask = (v.ntmFlags & NTM_PS_OPENTYPE) ? 66 : 32;
  uint32_t second = (!(v.ntmFlags & NTM_PS_OPENTYPE) && (v.ntmFlags & NTM_TT_OPENTYPE)) ? 64 : 0;
  for (const Catalogued& r : records)
    if (Lower(r.family) == Lower(v.family) && r.weight == uint16_t(v.weight) && r.italic == (v.italic ? 1 : 0) &&
        ((r.format & mask) || (r.format & second)))
      return true;
  return false;
}

std::string WhyLeftOut(const Visit& v, const std::vector<Catalogued>& records, const std::string& fontsFolder) {
  if (v.ntmFlags & (NTM_PS_OPENTYPE | NTM_TT_OPENTYPE)) {
  } else if ((v.ntmFlags & (NTM_TYPE1 | NTM_MULTIPLEMASTER)) || v.type == DEVICE_FONTTYPE) {
    return "Type 1 or device font, no Type 1 font manager";
  } else if (v.type != TRUETYPE_FONTTYPE) {
    return "raster or vector font, not catalogued";
  }
  std::string path = EntryOf(v);
  if (path.empty()) {
    std::string like = ValueNamedLike(v);
    return like.empty() ? "registered nowhere" : "registered under another name form, as \"" + like + "\"";
  }
  if (path.find('\\') == std::string::npos) path = fontsFolder + path;
  for (const Catalogued& r : records)
    if (r.file == Lower(path) || r.metricsFile == Lower(path)) return "its file is another record's: Installed only";
  std::string lower = Lower(path);
  if (lower.size() > 4 && (lower.substr(lower.size() - 4) == ".ttc" || lower.substr(lower.size() - 4) == ".otc"))
    return "a collection, refused by the reader";
  return "its file is refused by the reader";
}

// How many visits the library recognises and, of the others, why each is left out (with
// the first such face), as "note" lines. generated: the records the bench wrote itself.
void ReportVisits(const std::vector<Visit>& visits, gxEnumFontsFn enumFonts, const std::string& fontsFolder,
                  size_t generated) {
  std::vector<Catalogued> records;
  gRecords = &records;
  enumFonts(2, 255, CollectRecord, 0);
  gRecords = nullptr;
  struct Reason {
    int visits = 0, faces = 0;
    std::string example;
  };
  std::map<std::string, Reason> reasons;
  std::map<std::string, bool> seen;
  int recognised = 0, leftOut = 0;
  for (const Visit& v : visits) {
    const bool first = !seen[v.Key()];
    seen[v.Key()] = true;
    if (Recognised(v, records)) {
      ++recognised;
      continue;
    }
    ++leftOut;
    // The file numbers records in 16 bits: a full catalogue enters nothing.
    Reason& r = reasons[records.size() >= 65536 ? "the catalogue holds 65,536 records or more: none can be entered"
                                                : WhyLeftOut(v, records, fontsFolder)];
    ++r.visits;
    if (first) ++r.faces;
    if (r.example.empty()) r.example = v.full;
  }
  std::printf("note refresh: %zu face visits per walk (%zu distinct faces); the library entered %zu records\n",
              visits.size(), seen.size(), records.size() > generated ? records.size() - generated : 0);
  std::printf("note refresh: %d visits recognised, %d left out\n", recognised, leftOut);
  for (const auto& [reason, r] : reasons)
    std::printf("note refresh:   %d visits (%d faces, e.g. %s): %s\n", r.visits, r.faces, r.example.c_str(),
                reason.c_str());
}

int32_t GX_API StopAtOnce(const FontDescription*, uint32_t) { return 0; }

template <typename Fn>
Fn Export(HMODULE library, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

// Times work against the bare walk, the two alternating, and prints the row. Answers the
// medians (work, walk) in ms.
template <typename Work>
std::pair<double, double> Row(const char* name, size_t count, int rounds, Work&& work) {
  std::vector<double> figures, walks;
  for (int r = 0; r < rounds; ++r) {
    double t0 = NowSeconds();
    work();
    double t1 = NowSeconds();
    BareWalk();
    double t2 = NowSeconds();
    figures.push_back((t1 - t0) * 1000.0);
    walks.push_back((t2 - t1) * 1000.0);
  }
  Spread a = SpreadOf(figures), b = SpreadOf(walks);
  std::printf("row %s %u ms %.3f %.3f %.3f %.3f %.3f %.3f %.2f\n", name, unsigned(count), a.min, a.median, a.max,
              b.min, b.median, b.max, a.median / b.median);
  std::fflush(stdout);
  return {a.median, b.median};
}

// The medians of the two bare walks, alternating, in ms.
struct WalkFigures {
  double onKept, onScreen;
};
WalkFigures WalkMedians(int rounds) {
  HDC kept = CreateCompatibleDC(nullptr);
  std::vector<double> onKept, onScreen;
  for (int r = 0; r < rounds; ++r) {
    double t0 = NowSeconds();
    KeptDCWalk(kept);
    double t1 = NowSeconds();
    BareWalk();
    double t2 = NowSeconds();
    onKept.push_back((t1 - t0) * 1000.0);
    onScreen.push_back((t2 - t1) * 1000.0);
  }
  DeleteDC(kept);
  return {SpreadOf(onKept).median, SpreadOf(onScreen).median};
}
}  // namespace

int main(int argc, char** argv) {
  int rounds = 9;
  std::vector<size_t> sizes = {1000, 10000, 50000};
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--sizes" && i + 1 < argc) {
      sizes.clear();
      std::istringstream in(argv[++i]);
      for (size_t n; in >> n;) sizes.push_back(n);
    } else {
      std::fprintf(stderr, "usage: refresh_bench [--rounds N] [--sizes \"1000 10000 50000\"]\n");
      return 2;
    }
  }
  std::vector<Visit> visits;
  gCollect = &visits;
  BareWalk();
  gCollect = nullptr;
  if (visits.size() < 100) std::printf("warning: %zu face visits: does the prefix list the host's fonts?\n", visits.size());

  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, MAX_PATH);
  const std::string database = std::string(windows) + "\\FontData.fdb";
  const std::string fontsFolder = std::string(windows) + "\\Fonts\\";
  // One line per row, as scripts/bench reads them:
  //   row <work> <records> ms <min> <median> <max> <floor min> <median> <max> <ratio of medians>
  bool reported = false;
  for (size_t count : sizes) {
    if (!WriteFile(database, Database(count))) {
      std::printf("cannot write %s\n", database.c_str());
      return 1;
    }
    HMODULE library = LoadLibraryA("DA3ZOR.dll");
    if (!library) {
      std::printf("DA3ZOR.dll cannot be loaded\n");
      return 1;
    }
    auto capabilities = Export<gxGetCapabilitiesFn>(library, "gxGetCapabilities");
    auto refresh = Export<gxRefreshDataBaseFn>(library, "gxRefreshDataBase");
    auto enumFonts = Export<gxEnumFontsFn>(library, "gxEnumFonts");
    auto families = Export<gxEnumFontFamiliesFn>(library, "gxEnumFontFamilies");
    auto getFont = Export<gxGetFontFn>(library, "gxGetFont");
    if (!capabilities || !refresh || !enumFonts || !families || !getFont || capabilities(nullptr) != 2) {
      std::printf("the library does not serve its own database\n");
      return 1;
    }
    if (!reported) ReportVisits(visits, enumFonts, fontsFolder, count);
    reported = true;
    const auto medians = Row("refresh", count, rounds, [&] {
      if (int code = refresh()) std::printf("gxRefreshDataBase answered %d\n", code);
    });
    // The refresh walks on a DC it keeps, where the floor takes the screen's (under Wine a
    // request to the window system): the walk on a kept DC is told as well.
    const WalkFigures walks = WalkMedians(rounds);
    std::printf("note refresh %u records: the bare walk takes %.3f ms on a kept memory DC against %.3f ms on the "
                "screen's; the refresh is %.2fx the walk on a kept DC\n",
                unsigned(count), walks.onKept, walks.onScreen, medians.first / walks.onKept);
    Row("enumfonts", count, rounds, [&] { enumFonts(1, 255, StopAtOnce, 0); });
    Row("families", count, rounds, [&] { families(nullptr, 1, 255, StopAtOnce, 0); });
    FontDescription first;
    Row("getfont", count, rounds, [&] { getFont(0, 1, &first); });
    FreeLibrary(library);
  }
  return 0;
}
