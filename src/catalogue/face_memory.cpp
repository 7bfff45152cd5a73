#include "catalogue/face_memory.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/fault.h"
#include "sys/places_watch.h"
#include "sys/system_fonts.h"

namespace {
// The coarsest time stamp among the places looked at: FAT keeps last-write times in
// 2-second steps, Windows stamps registry keys and NTFS entries with the system's tick.
// A place changed less than this before a look may change again under the same stamp.
constexpr uint64_t kSettleTime = 2 * 10000000ull;  // in the 100 ns units of FILETIME

// A report is compared and hashed as words, in line: every visit of every refresh does
// both, and the C library's byte loops cost more than the rest of the visit.
static_assert(sizeof(FaceReport) % sizeof(uint32_t) == 0, "compared and hashed word by word");
constexpr size_t kReportWords = sizeof(FaceReport) / sizeof(uint32_t);
typedef uint32_t __attribute__((may_alias)) ReportWord;
const ReportWord* WordsOf(const FaceReport& r) { return reinterpret_cast<const ReportWord*>(&r); }

struct SameReport {
  bool operator()(const FaceReport& a, const FaceReport& b) const {
    const ReportWord *x = WordsOf(a), *y = WordsOf(b);
    for (size_t i = 0; i < kReportWords; ++i)
      if (x[i] != y[i]) return false;
    return true;
  }
};

struct FaceReportHash {
  size_t operator()(const FaceReport& r) const {
    const ReportWord* w = WordsOf(r);
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < kReportWords; ++i) h = (h ^ w[i]) * 16777619u;
    return h;
  }
};

// Copies a fixed text field up to its NUL, never past size; the rest of to stays zero.
void CopyField(char* to, const char* from, size_t size) {
  for (size_t i = 0; i < size && from[i]; ++i) to[i] = from[i];
}

// What one look saw of the files discovery reads (the Fonts keys are watched).
struct PlacesLook {
  std::string fontsFolder, fontsKey, profileFile;
  PlaceStamp profile, folder;
  bool operator==(const PlacesLook& o) const {
    return fontsFolder == o.fontsFolder && fontsKey == o.fontsKey && profileFile == o.profileFile &&
           profile == o.profile && folder == o.folder;
  }
};

// What is remembered of one face; each part holds in the generation it was made in.
struct FaceMemory {
  uint32_t recognisedIn = 0;  // the records' generation
  long record = -1;
  uint32_t discoveredIn = 0;  // the places' generation
  DiscoveredFile discovery;
  uint32_t visited = 0;  // where in the refresh's order of visits the face came last
};
using FaceEntry = std::pair<const FaceReport, FaceMemory>;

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
  // The machine's and the user's Fonts keys, watched since the places' generation began
  // (asking the watch is one request, where asking each key's time was one per key), and
  // the stamps of the files, looked at together.
  PlacesWatch watch;
  std::string watchedKey;  // the key name the watch was set for
  // The enumeration lists the same faces in the same order at every refresh: the face the
  // last refresh visited next is compared before the table is asked.
  std::vector<FaceEntry*> lastOrder, order;  // the faces as the last and this refresh visited them
  size_t expected = 0;                       // where in lastOrder the next visit should be
  FaceEntry* current = nullptr;              // the face of this visit
};
FacesMemory Memory;

// Notes entry as the face of this visit; placeInLast is where the last refresh's order
// had it, and what followed it there is expected next.
FaceEntry* Visiting(FaceEntry* entry, size_t placeInLast) {
  Memory.expected = placeInLast + 1;
  Memory.current = entry;
  // The order only spares hashing: a shortage here costs nothing else.
  Guarded(false, [&] {
    Memory.order.push_back(entry);
    entry->second.visited = static_cast<uint32_t>(Memory.order.size() - 1);
    return true;
  });
  return entry;
}

// The memory of face, or null when it has none.
FaceEntry* Find(const FaceReport& face) {
  const SameReport same;
  if (Memory.current && same(Memory.current->first, face)) return Memory.current;
  if (Memory.expected < Memory.lastOrder.size() && same(Memory.lastOrder[Memory.expected]->first, face))
    return Visiting(Memory.lastOrder[Memory.expected], Memory.expected);
  auto it = Memory.faces.find(face);
  return it == Memory.faces.end() ? nullptr : Visiting(&*it, it->second.visited);
}

// The memory of face, made when it has none (bad_alloc when memory runs short).
FaceMemory& FindOrMake(const FaceReport& face) {
  if (FaceEntry* found = Find(face)) return found->second;
  auto made = Memory.faces.emplace(face, FaceMemory()).first;
  return Visiting(&*made, Memory.lastOrder.size())->second;  // in no earlier order
}

uint64_t Ticks(const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

// The files a look stamps: the profile and the Fonts folder, a folder named by its own
// name, without the closing backslash (a drive's root keeps it).
std::vector<std::string> StampedPaths() {
  std::string folder = FontPlaces().FontsFolder;
  if (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
  return {FontPlaces().ProfileFile, folder};
}

PlacesLook TakeLook(const PlacesSeen& seen) {
  PlacesLook look;
  look.fontsFolder = FontPlaces().FontsFolder;
  look.fontsKey = FontPlaces().FontsRegistryKey;
  look.profileFile = FontPlaces().ProfileFile;
  look.profile = seen.stamps[0];
  look.folder = seen.stamps[1];
  return look;
}

// True when every stamp the look saw lies far enough behind now that a later change
// must show as another stamp. A stamp ahead of the clock never settles.
bool Settled(const PlacesLook& look, const FILETIME& now) {
  for (const PlaceStamp* t : {&look.profile, &look.folder})
    if (t->present && (Ticks(now) < Ticks(t->written) || Ticks(now) - Ticks(t->written) < kSettleTime))
      return false;
  return true;
}

// The look of this refresh, taken when the first face needs its discovery: a refresh
// in which the catalogue lacks no face asks nothing of the places.
void LookAtPlaces() {
  Memory.lookedThisRefresh = true;
  bool ok = Guarded(false, [] {
    const PlacesSeen seen = Memory.watch.Look(StampedPaths());
    PlacesLook look = TakeLook(seen);
    const bool keysChanged = Memory.watchedKey != look.fontsKey || seen.keysChanged;
    if (!keysChanged && Memory.looked && Memory.settled && look == Memory.basis) return true;
    // Set again before any discovery reads the keys: a change from here on shows at the next look.
    if (keysChanged) {
      const HKEY roots[] = {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER};
      Memory.watchedKey.clear();
      if (Memory.watch.WatchKeys(roots, 2, look.fontsKey.c_str())) Memory.watchedKey = look.fontsKey;
    }
    ++Memory.places;
    Memory.basis = std::move(look);
    Memory.looked = true;
    Memory.settled = Settled(Memory.basis, seen.takenAt);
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
  // A refresh that looked at the places will most likely look again: its look is started
  // now, after anything the caller changed before this call, and has ended by the time the
  // first face needs it.
  if (Memory.lookedThisRefresh && Memory.keeping && !Memory.watchedKey.empty())
    Guarded(false, [] {
      Memory.watch.LookAhead(StampedPaths());
      return true;
    });
  Memory.lookedThisRefresh = false;
  Memory.lastOrder.swap(Memory.order);
  Memory.order.clear();
  Memory.expected = 0;
  Memory.current = nullptr;
}

void FinishRememberingRefresh() { Memory.watch.Settle(); }

void NoteRecordsChangedByRefresh() { ++Memory.records; }

bool RememberedRecognition(const FaceReport& face, long* record) {
  const FaceEntry* found = Find(face);
  if (!found || found->second.recognisedIn != Memory.records) return false;
  *record = found->second.record;
  return true;
}

void RememberRecognition(const FaceReport& face, long record) {
  Guarded(false, [&] {
    FaceMemory& m = FindOrMake(face);
    m.recognisedIn = Memory.records;
    m.record = record;
    return true;
  });
}

const DiscoveredFile* RememberedDiscovery(const FaceReport& face) {
  if (!Memory.lookedThisRefresh) LookAtPlaces();
  const FaceEntry* found = Find(face);
  if (!found || found->second.discoveredIn != Memory.places) return nullptr;
  return &found->second.discovery;
}

void RememberDiscovery(const FaceReport& face, const DiscoveredFile& found) {
  if (!Memory.lookedThisRefresh || !Memory.keeping) return;
  // Built whole before it is stored: a shortage on the way leaves no half entry behind.
  Guarded(false, [&] {
    DiscoveredFile copy = found;
    FaceMemory& m = FindOrMake(face);
    m.discovery = std::move(copy);
    m.discoveredIn = Memory.places;
    return true;
  });
}

void ForgetRememberedFaces() { Memory = FacesMemory(); }
