#include "catalogue/face_memory.h"

#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "base/fault.h"
#include "sys/files.h"
#include "sys/registry.h"
#include "sys/syscalls.h"
#include "sys/system_fonts.h"

namespace {
// The coarsest time stamp among the places stamped: FAT keeps last-write times in 2-second
// steps. A place changed less than this before the check may change again under the same stamp.
constexpr uint64_t kSettleTime = 2 * 10000000ull;  // in the 100 ns units of FILETIME

std::string_view BytesOf(const FaceReport& r) { return {reinterpret_cast<const char*>(&r), sizeof r}; }

struct FaceReportHash {
  size_t operator()(const FaceReport& r) const { return std::hash<std::string_view>()(BytesOf(r)); }
};
struct SameReport {
  bool operator()(const FaceReport& a, const FaceReport& b) const { return BytesOf(a) == BytesOf(b); }
};

// Copies a fixed text field up to its NUL, never past size; the rest of to stays zero.
void CopyField(char* to, const char* from, size_t size) {
  for (size_t i = 0; i < size && from[i]; ++i) to[i] = from[i];
}

uint64_t Ticks(const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

// The last-write time of a file or folder, when something stands there.
struct Stamp {
  bool present = false;
  uint64_t written = 0;
  bool operator==(const Stamp& o) const { return present == o.present && written == o.written; }
};
Stamp StampOf(const std::string& path) {
  Stamp s;
  WIN32_FILE_ATTRIBUTE_DATA data;
  s.present = !path.empty() && FileAttributeData(path.c_str(), &data);
  if (s.present) s.written = Ticks(data.ftLastWriteTime);
  return s;
}

// The one record of what the discovery of a face reads: the places' names and the
// last-write times of the profile file (its [fonts]) and of the Fonts folder (bare names).
// The Fonts keys are stamped by their watch instead.
struct PlacesStamps {
  std::string fontsFolder, fontsKey, profileFile;
  Stamp profile, folder;
  bool operator==(const PlacesStamps& o) const {
    return std::tie(fontsFolder, fontsKey, profileFile, profile, folder) ==
           std::tie(o.fontsFolder, o.fontsKey, o.profileFile, o.profile, o.folder);
  }
};
PlacesStamps StampsNow() {
  PlacesStamps s;
  s.fontsFolder = FontPlaces().FontsFolder;
  s.fontsKey = FontPlaces().FontsRegistryKey;
  s.profileFile = FontPlaces().ProfileFile;
  // A folder is stamped by its own name, without the closing backslash (a drive's root keeps it).
  std::string folder = s.fontsFolder;
  if (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
  s.profile = StampOf(s.profileFile);
  s.folder = StampOf(folder);
  return s;
}

// True when every stamp lies far enough behind now that a later change must show as
// another stamp. A stamp ahead of the clock never settles.
bool Settled(const PlacesStamps& s, uint64_t now) {
  for (const Stamp* t : {&s.profile, &s.folder})
    if (t->present && (now < t->written || now - t->written < kSettleTime)) return false;
  return true;
}

// What is remembered of one face; each part holds in the generation it was made in.
struct FaceMemory {
  uint32_t recognisedIn = 0;  // the records' generation
  long record = -1;
  uint32_t discoveredIn = 0;  // the places' generation
  DiscoveredFile discovery;
};

// The memory of the process.
struct FacesMemory {
  std::unordered_map<FaceReport, FaceMemory, FaceReportHash, SameReport> faces;
  uint32_t records = 1;  // generation of the records: recognitions of another are forgotten
  uint32_t places = 1;   // generation of the places: discoveries of another are forgotten
  // The machine's and the user's Fonts keys, watched since the places' generation began:
  // asking the watch is one request, where asking each key's time was one per key.
  RegistryChangeWatch keys;
  std::string watchedKey;  // the key name the watch was set for
  PlacesStamps stamps;     // as the places' generation began
  bool trusted = false;    // no change could hide under the stamps
  bool checked = false;    // the current refresh checked the places
  bool keeping = false;    // its check succeeded: discoveries may be kept
};
FacesMemory Memory;

FaceMemory* Find(const FaceReport& face) {
  auto it = Memory.faces.find(face);
  return it == Memory.faces.end() ? nullptr : &it->second;
}

// The one check of a refresh, taken when the first face needs its discovery (a refresh in
// which the catalogue lacks no face asks nothing of the places): the discoveries hold while
// the Fonts keys' watch saw no change and the stamps are those of the generation's start.
void CheckPlaces() {
  Memory.checked = true;
  Memory.keeping = Guarded(false, [] {
    PlacesStamps now = StampsNow();
    FILETIME at;
    Sys.GetSystemTimeAsFileTime(&at);
    const bool keysChanged = Memory.watchedKey != now.fontsKey || Memory.keys.Changed();
    if (!keysChanged && Memory.trusted && now == Memory.stamps) return true;
    // Set again before any discovery reads the keys: a change from here on shows at the next check.
    if (keysChanged) {
      const HKEY roots[] = {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER};
      Memory.watchedKey.clear();
      if (Memory.keys.Watch(roots, 2, now.fontsKey.c_str())) Memory.watchedKey = now.fontsKey;
    }
    ++Memory.places;
    Memory.trusted = Settled(now, Ticks(at));
    Memory.stamps = std::move(now);
    return true;
  });
  if (!Memory.keeping) {
    ++Memory.places;
    Memory.trusted = false;
  }
}
}  // namespace

FaceReport ReportOf(const ENUMLOGFONTEXA* face, uint32_t ntmFlags, DWORD fontType) {
  FaceReport r{};
  const LOGFONTA& lf = face->elfLogFont;
  CopyField(r.faceName, lf.lfFaceName, sizeof lf.lfFaceName);
  CopyField(r.fullName, reinterpret_cast<const char*>(face->elfFullName), sizeof face->elfFullName);
  CopyField(r.style, reinterpret_cast<const char*>(face->elfStyle), sizeof face->elfStyle);
  r.weight = static_cast<uint32_t>(lf.lfWeight);
  r.italic = lf.lfItalic;
  r.ntmFlags = ntmFlags;
  r.fontType = fontType;
  return r;
}

void StartRememberingRefresh(bool recordsAsLeft) {
  if (!recordsAsLeft) ++Memory.records;
  Memory.checked = false;
}

void NoteRecordsChangedByRefresh() { ++Memory.records; }

bool RememberedRecognition(const FaceReport& face, long* record) {
  const FaceMemory* found = Find(face);
  if (!found || found->recognisedIn != Memory.records) return false;
  *record = found->record;
  return true;
}

void RememberRecognition(const FaceReport& face, long record) {
  Guarded(false, [&] {
    FaceMemory& m = Memory.faces[face];
    m.recognisedIn = Memory.records;
    m.record = record;
    return true;
  });
}

const DiscoveredFile* RememberedDiscovery(const FaceReport& face) {
  if (!Memory.checked) CheckPlaces();
  const FaceMemory* found = Find(face);
  if (!found || found->discoveredIn != Memory.places) return nullptr;
  return &found->discovery;
}

void RememberDiscovery(const FaceReport& face, const DiscoveredFile& found) {
  if (!Memory.checked || !Memory.keeping) return;
  // Built whole before it is stored: a shortage on the way leaves no half entry behind.
  Guarded(false, [&] {
    DiscoveredFile copy = found;
    FaceMemory& m = Memory.faces[face];
    m.discovery = std::move(copy);
    m.discoveredIn = Memory.places;
    return true;
  });
}

void ForgetRememberedFaces() { Memory = FacesMemory(); }
