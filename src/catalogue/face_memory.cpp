#include "catalogue/face_memory.h"

#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/fault.h"
#include "base/path.h"
#include "base/text.h"
#include "sys/files.h"
#include "sys/registry.h"
#include "sys/syscalls.h"
#include "sys/system_fonts.h"

namespace {
// The coarsest time stamp among the places looked at: FAT keeps last-write times in
// 2-second steps, Windows stamps registry keys and NTFS entries with the system's tick.
// A place changed less than this before a look may change again under the same stamp.
constexpr uint64_t kSettleTime = 2 * 10000000ull;  // in the 100 ns units of FILETIME

static_assert(sizeof(FaceReport) % sizeof(uint32_t) == 0, "hashed word by word");

struct SameReport {
  bool operator()(const FaceReport& a, const FaceReport& b) const { return std::memcmp(&a, &b, sizeof a) == 0; }
};

struct FaceReportHash {
  size_t operator()(const FaceReport& r) const {
    uint32_t words[sizeof r / sizeof(uint32_t)];
    std::memcpy(words, &r, sizeof words);
    uint32_t h = 2166136261u;
    for (uint32_t w : words) h = (h ^ w) * 16777619u;
    return h;
  }
};

struct PlaceTime {
  bool present = false;
  FILETIME written = {0, 0};
  bool operator==(const PlaceTime& o) const {
    return present == o.present && (!present || (written.dwLowDateTime == o.written.dwLowDateTime &&
                                                  written.dwHighDateTime == o.written.dwHighDateTime));
  }
};

// What one look saw of the places discovery reads.
struct PlacesLook {
  std::string fontsFolder, fontsKey, profileFile;
  PlaceTime machineKey, userKey, profile, folder;
  bool operator==(const PlacesLook& o) const {
    return fontsFolder == o.fontsFolder && fontsKey == o.fontsKey && profileFile == o.profileFile &&
           machineKey == o.machineKey && userKey == o.userKey && profile == o.profile && folder == o.folder;
  }
};

// A Fonts key held open from look to look, so that a look asks it in one request. The
// handle of a key deleted since answers an error, and the key is then opened again.
struct HeldKey {
  std::unique_ptr<RegistryKeyReader> key;
  std::string name;

  PlaceTime Time(HKEY root, const std::string& keyName) {
    PlaceTime t;
    if (key && name == keyName && key->ReadWriteTime(&t.written)) {
      t.present = true;
      return t;
    }
    key.reset();
    if (keyName.empty()) return t;
    key = std::make_unique<RegistryKeyReader>(root, keyName.c_str());
    name = keyName;
    t.present = key->ReadWriteTime(&t.written);
    return t;
  }
};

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
  PlacesLook basis;      // what the look saw when the places' generation began
  bool looked = false;   // basis holds a look
  bool settled = false;  // no change could hide under basis's stamps
  bool keeping = false;  // the last look succeeded: discoveries may be kept
  bool lookedThisRefresh = false;  // the current refresh took its look
  HeldKey machineKey, userKey;
};
FacesMemory Memory;

uint64_t Ticks(const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

PlaceTime FileTime(std::string path) {
  // A folder is asked for by its own name, without the closing backslash (a drive's root keeps it).
  if (path.size() > 3 && path.back() == '\\') path.pop_back();
  PlaceTime t;
  WIN32_FILE_ATTRIBUTE_DATA data;
  t.present = !path.empty() && FileAttributeData(path.c_str(), &data);
  if (t.present) t.written = data.ftLastWriteTime;
  return t;
}

std::string ProfileFile() {
  char windows[kMaxPath] = {0};
  UINT n = Sys.GetWindowsDirectoryA(windows, sizeof windows);
  if (n == 0 || n >= sizeof windows) return std::string();
  std::string path = windows;
  if (path.back() != '\\') path += '\\';
  return path + "win.ini";
}

PlacesLook TakeLook() {
  PlacesLook look;
  look.fontsFolder = FontPlaces().FontsFolder;
  look.fontsKey = FontPlaces().FontsRegistryKey;
  look.profileFile = ProfileFile();
  look.machineKey = Memory.machineKey.Time(HKEY_LOCAL_MACHINE, look.fontsKey);
  look.userKey = Memory.userKey.Time(HKEY_CURRENT_USER, look.fontsKey);
  look.profile = FileTime(look.profileFile);
  look.folder = FileTime(look.fontsFolder);
  return look;
}

// True when every stamp the look saw lies far enough behind now that a later change
// must show as another stamp. A stamp ahead of the clock never settles.
bool Settled(const PlacesLook& look, const FILETIME& now) {
  for (const PlaceTime* t : {&look.machineKey, &look.userKey, &look.profile, &look.folder})
    if (t->present && (Ticks(now) < Ticks(t->written) || Ticks(now) - Ticks(t->written) < kSettleTime))
      return false;
  return true;
}

// The look of this refresh, taken when the first face needs its discovery: a refresh
// in which the catalogue lacks no face asks nothing of the places.
void LookAtPlaces() {
  Memory.lookedThisRefresh = true;
  bool ok = Guarded(false, [] {
    PlacesLook look = TakeLook();
    FILETIME now;
    Sys.GetSystemTimeAsFileTime(&now);
    if (Memory.looked && Memory.settled && look == Memory.basis) return true;
    ++Memory.places;
    Memory.basis = std::move(look);
    Memory.looked = true;
    Memory.settled = Settled(Memory.basis, now);
    return true;
  });
  if (!ok) {
    ++Memory.places;
    Memory.looked = false;
  }
  Memory.keeping = ok;
}
}  // namespace

FaceReport ReportOf(const ENUMLOGFONTEXA* face, uint32_t ntmFlags, DWORD fontType) {
  FaceReport r;
  std::memset(&r, 0, sizeof r);
  const LOGFONTA& lf = face->elfLogFont;
  std::memcpy(r.faceName, lf.lfFaceName, FieldLength(lf.lfFaceName, sizeof lf.lfFaceName));
  const char* full = reinterpret_cast<const char*>(face->elfFullName);
  std::memcpy(r.fullName, full, FieldLength(full, sizeof face->elfFullName));
  const char* style = reinterpret_cast<const char*>(face->elfStyle);
  std::memcpy(r.style, style, FieldLength(style, sizeof face->elfStyle));
  r.weight = static_cast<uint32_t>(lf.lfWeight);
  r.italic = lf.lfItalic;
  r.ntmFlags = ntmFlags;
  r.fontType = fontType;
  return r;
}

void StartRememberingRefresh(bool recordsAsLeft) {
  if (!recordsAsLeft) ++Memory.records;
  Memory.lookedThisRefresh = false;
}

void NoteRecordsChangedByRefresh() { ++Memory.records; }

bool RememberedRecognition(const FaceReport& face, long* record) {
  auto it = Memory.faces.find(face);
  if (it == Memory.faces.end() || it->second.recognisedIn != Memory.records) return false;
  *record = it->second.record;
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
  if (!Memory.lookedThisRefresh) LookAtPlaces();
  auto it = Memory.faces.find(face);
  if (it == Memory.faces.end() || it->second.discoveredIn != Memory.places) return nullptr;
  return &it->second.discovery;
}

void RememberDiscovery(const FaceReport& face, const DiscoveredFile& found) {
  if (!Memory.lookedThisRefresh || !Memory.keeping) return;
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
