// The installed-state refresh on a machine's own fonts, beside its floor: the bare GDI
// walk of the same faces (outer and inner EnumFontFamiliesExA), in one process.
//   refresh_bench.exe [--rounds N] [--sizes "1000 10000 50000"] [--set NAME]
//                     [--faces FILE [--counts-only]]                (scripts/bench runs it)
// It runs in a prefix that Wine made with a machine's fonts (listed, and registered in the
// Fonts key as Wine registers them), as a user's machine has them: the host's, or the large
// set of scripts/fontset-large (--set large: its rows are named refresh.large and so on).
// With --faces, the list of the faces fontconfig lists there, it first counts what the
// catalogue makes of them (ReportCounts); --counts-only stops after that. For each size the
// library's own database is written anew with that many generated records of other
// families; the library is loaded and initialised (its first refresh, which enters the
// machine's faces, is not timed). Then refreshes and bare walks alternate, N rounds each,
// and so does each export that begins with a refresh (its callback answers 0 at the first
// face, so what is timed is the export's own work). Before the rows it tells how many
// faces each walk visits and, of those the library leaves out, why. The floor walks on the
// screen's DC, taken and given back, as the issue's trace walked; the library walks on a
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
  std::string fullName;
  bool listed;  // the refresh's mark
};
std::vector<Catalogued>* gRecords;
int32_t GX_API CollectRecord(const FontDescription* d, uint32_t) {
  gRecords->push_back(
      Catalogued{d->FamilyName, Lower(d->FontFile), Lower(d->MetricsFile), d->FormatCode, d->Weight, d->Italic,
                 Lower(d->FullName), d->Installed != 0});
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

// Whether the library recognised the face: a record the refresh marked listed that is the
// face by the catalogue's rule (its family, weight and italic state, or its full name, in
// the face's format group; the record's file decides the outlines of code 32, which this
// check leaves open).
bool Recognised(const Visit& v, const std::vector<Catalogued>& records) {
  const bool postScript = (v.ntmFlags & NTM_PS_OPENTYPE) != 0;
  for (const Catalogued& r : records) {
    if (!r.listed) continue;
    const bool group = postScript ? (r.format == 66 || r.format == 65 || r.format == 32)
                                  : (r.format == 32 || r.format == 65);
    if (!group) continue;
    if (Lower(r.family) == Lower(v.family) && r.weight == uint16_t(v.weight) && r.italic == (v.italic ? 1 : 0))
      return true;
    if (!v.full.empty() && r.fullName == Lower(v.full)) return true;
  }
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

// Told after each row's work name: which font set the prefix lists (".large"), or nothing.
std::string gRowSuffix;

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
  std::printf("row %s%s %u ms %.3f %.3f %.3f %.3f %.3f %.3f %.2f\n", name, gRowSuffix.c_str(), unsigned(count), a.min, a.median, a.max,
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

// --- what the catalogue makes of a machine's faces, against what fontconfig lists ---------
// The TrueType/OpenType faces that fontconfig lists to Wine, read from the face list that
// scripts/bench writes with fc-list (one line per face: index, Windows path, family, style).
struct FontconfigFaces {
  size_t faces = 0, collectionFaces = 0;
  std::map<std::string, int> perFile;  // lower-case path: its faces
};
bool ReadFontconfigFaces(const std::string& path, FontconfigFaces* out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char line[2048];
  while (std::fgets(line, sizeof line, f)) {
    std::istringstream fields(line);
    std::string index, file;
    if (!std::getline(fields, index, '\t') || !std::getline(fields, file, '\t') || file.empty()) continue;
    ++out->faces;
    const std::string lower = Lower(file);
    const std::string ext = lower.size() > 4 ? lower.substr(lower.size() - 4) : "";
    if (ext == ".ttc" || ext == ".otc") ++out->collectionFaces;
    ++out->perFile[lower];
  }
  std::fclose(f);
  return true;
}

bool IsGenerated(const FontDescription& d) { return std::strncmp(d.FamilyName, "Bench Family ", 13) == 0; }

std::vector<FontDescription>* gDescriptions;
int32_t GX_API CollectDescription(const FontDescription* d, uint32_t) {
  gDescriptions->push_back(*d);
  return 1;
}

// The first file a description names that does not exist, or "".
std::string MissingFile(const FontDescription& d) {
  for (const char* path : {d.FontFile, d.MetricsFile, d.ExtraFile})
    if (path[0] && GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) return path;
  return "";
}

// The faces of the machine against the catalogue, in one process (the library just
// initialised on its database):
// refresh, refresh, then every record through gxEnumFonts (level 2) and each again through
// gxGetFontInfo. Prints, for this locale, a "counts" line that scripts/bench tabulates
//   counts <set> <locale> <fontconfig faces> <catalogued> <collection faces> <catalogued of
//          them> <faces Wine lists> <installed, list> <installed, describe> <missing files>
// and notes with examples. Faces are counted as catalogued per file: as many as the file has
// records, at most as many as fontconfig lists in it. Faces Wine lists: the TrueType and
// OpenType faces of the walk, once each whatever the character set, without the vertical
// "@" forms of CJK families (the same faces turned).
void ReportCounts(HMODULE library, const std::vector<Visit>& visits, const FontconfigFaces& fc,
                  const std::string& set) {
  auto refresh = Export<gxRefreshDataBaseFn>(library, "gxRefreshDataBase");
  auto enumFonts = Export<gxEnumFontsFn>(library, "gxEnumFonts");
  auto info = Export<gxGetFontInfoFn>(library, "gxGetFontInfo");
  for (int i = 0; i < 2; ++i)
    if (int code = refresh()) std::printf("note counts: gxRefreshDataBase answered %d\n", code);
  std::vector<FontDescription> all;
  gDescriptions = &all;
  enumFonts(2, 255, CollectDescription, 0);
  gDescriptions = nullptr;

  std::map<std::string, int> recordsPerFile;
  int records = 0, installedList = 0, installedDescribe = 0, missing = 0, notFound = 0;
  std::string missingExample, describeExample;
  for (const FontDescription& d : all) {
    if (IsGenerated(d)) continue;
    ++records;
    std::vector<std::string> files;
    for (const char* path : {d.FontFile, d.MetricsFile, d.ExtraFile}) {
      const std::string lower = Lower(path);
      if (!lower.empty() && std::find(files.begin(), files.end(), lower) == files.end()) files.push_back(lower);
    }
    for (const std::string& file : files) ++recordsPerFile[file];
    if (d.Installed) ++installedList;
    std::string gone = MissingFile(d);
    FontDescription described = {};
    if (info(d.FamilyName, d.FormatCode, d.Weight, d.Italic, d.MetricsChecksum, &described) == 0) {
      if (described.Installed) ++installedDescribe;
      if (gone.empty()) gone = MissingFile(described);
    } else {
      ++notFound;
    }
    if (!gone.empty()) {
      ++missing;
      if (missingExample.empty()) missingExample = std::string(d.FullName) + ": " + gone;
    }
  }
  size_t catalogued = 0, collectionCatalogued = 0;
  for (const auto& [file, faces] : fc.perFile) {
    auto it = recordsPerFile.find(file);
    const int found = it == recordsPerFile.end() ? 0 : std::min(it->second, faces);
    catalogued += size_t(found);
    const std::string ext = file.size() > 4 ? file.substr(file.size() - 4) : "";
    if (ext == ".ttc" || ext == ".otc") collectionCatalogued += size_t(found);
  }
  std::vector<std::string> listed;
  for (const Visit& v : visits) {
    if (!(v.type & TRUETYPE_FONTTYPE) && !(v.ntmFlags & NTM_PS_OPENTYPE)) continue;
    if (!v.family.empty() && v.family[0] == '@') continue;
    listed.push_back(v.Key());
  }
  std::sort(listed.begin(), listed.end());
  listed.erase(std::unique(listed.begin(), listed.end()), listed.end());

  const char* lang = std::getenv("LANG");
  char locale[64];
  std::snprintf(locale, sizeof locale, "%s/cp%u", lang && *lang ? lang : "?", GetACP());
  std::printf("counts %s %s %zu %zu %zu %zu %zu %d %d %d\n", set.c_str(), locale, fc.faces, catalogued,
              fc.collectionFaces, collectionCatalogued, listed.size(), installedList, installedDescribe, missing);
  std::printf("note counts %s %s: %d records of the machine's faces; %d not found again by gxGetFontInfo\n",
              set.c_str(), locale, records, notFound);
  if (!missingExample.empty())
    std::printf("note counts %s %s: a description naming a file that does not exist: %s\n", set.c_str(), locale,
                missingExample.c_str());
  std::fflush(stdout);
}
}  // namespace

int main(int argc, char** argv) {
  int rounds = 9;
  std::vector<size_t> sizes = {1000, 10000, 50000};
  std::string set = "host", facesFile;
  bool countsOnly = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--sizes" && i + 1 < argc) {
      sizes.clear();
      std::istringstream in(argv[++i]);
      for (size_t n; in >> n;) sizes.push_back(n);
    } else if (a == "--set" && i + 1 < argc) {
      set = argv[++i];
    } else if (a == "--faces" && i + 1 < argc) {
      facesFile = argv[++i];
    } else if (a == "--counts-only") {
      countsOnly = true;
    } else {
      std::fprintf(stderr, "usage: refresh_bench [--rounds N] [--sizes \"1000 10000 50000\"] [--set NAME] "
                           "[--faces FILE [--counts-only]]\n");
      return 2;
    }
  }
  if (set != "host") gRowSuffix = "." + set;
  FontconfigFaces fc;
  if (!facesFile.empty() && !ReadFontconfigFaces(facesFile, &fc)) {
    std::printf("cannot read %s\n", facesFile.c_str());
    return 1;
  }
  // The counts are taken on a catalogue of the machine's faces only.
  if (countsOnly) sizes = {0};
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
    if (!reported && !facesFile.empty()) ReportCounts(library, visits, fc, set);
    if (countsOnly) {
      FreeLibrary(library);
      break;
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
