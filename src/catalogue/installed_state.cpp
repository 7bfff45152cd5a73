#include "catalogue/installed_state.h"

#include <cstring>
#include <string>

#include "base/fault.h"
#include "base/text.h"
#include "catalogue/face_memory.h"
#include "catalogue/installed_faces.h"
#include "catalogue/refresh_state.h"
#include "catalogue/refused_files.h"
#include "db/font_database.h"
#include "fontfile/installed_files.h"
#include "sys/listed_faces.h"
#include "sys/type1_bridge.h"

namespace {
// Masks by which a listed face is recognised among the records.
constexpr uint32_t kType1Mask = format_code::Type1Group;
constexpr uint32_t kTrueTypeMask = format_code::TrueTypeGroup;
constexpr uint32_t kPsOpenTypeMask = format_code::OpenTypePS;
// The codes of the records a listed TrueType or OpenType face may be.
constexpr uint8_t kSfntCodes[] = {format_code::TrueType, format_code::OpenTypeTT, format_code::OpenTypePS};

// The names a listed face is looked for under: as listed, or its English names read from
// the font itself.
struct ListedNames {
  std::string family, full, style;
};

ListedNames NamesAsListed(const ENUMLOGFONTEXA* face) {
  return ListedNames{FieldText(face->elfLogFont.lfFaceName), FieldText(face->elfFullName), FieldText(face->elfStyle)};
}

// True when the record at position is the listed face by the format part of the one rule.
// The record's file is read only where its code leaves its outlines open.
bool RecordFitsListed(long position, DWORD fontType, uint32_t ntmFlags) {
  const FontRecord* r = RecordAt(position);
  if (!r) return false;
  if (FormatFitsListed(r->FormatCode, FaceOutlines::Unknown, fontType, ntmFlags)) return true;
  if (r->FormatCode != format_code::TrueType && r->FormatCode != format_code::OpenTypeTT) return false;
  FontFileRecord file = {};
  file.Record = *r;
  if (!RecordPaths(position, file.FilePath, nullptr, nullptr)) return false;
  return FormatFitsListed(r->FormatCode, RecordedFaceOf(file).outlines, fontType, ntmFlags);
}

// The record of a listed TrueType or OpenType face under names: the family, weight and
// italic byte with the mask of its flags first; then a record of the face's format group
// of that full name, by family, weight and italic first.
long FindListedSfntFace(const ListedNames& names, const LOGFONTA& lf, DWORD fontType, uint32_t ntmFlags) {
  const char* family = names.family.c_str();
  const uint32_t weight = static_cast<uint32_t>(lf.lfWeight);
  long record =
      FindFace(family, (ntmFlags & NTM_PS_OPENTYPE) ? kPsOpenTypeMask : kTrueTypeMask, weight, lf.lfItalic);
  if (record != kNoRecord) return record;
  // Some systems list a weight above 550 that lacks the bold bit at 400, and a bold face
  // of regular weight as such: such a face meets its family's regular face by family,
  // weight and italic (above all where a long family name is cut), and only its full name
  // tells it apart. A record of another full name is another face, which the face's file
  // tells (entered, or the same file under another name); one without a full name has
  // nothing to tell.
  const uint32_t fullKey = FamilyKey(names.full.c_str());
  for (uint8_t code : kSfntCodes) {
    record = FindFaceWithCode(family, code, weight, lf.lfItalic);
    if (record == kNoRecord) continue;
    const uint32_t recordKey = RecordAt(record)->FullNameKey;
    if ((fullKey == 0 || recordKey == 0 || recordKey == fullKey) && RecordFitsListed(record, fontType, ntmFlags))
      return record;
  }
  if (fullKey == 0) return kNoRecord;
  for (uint8_t code : kSfntCodes) {
    record = FindRecordByFullName(fullKey, code);
    if (record != kNoRecord && RecordFitsListed(record, fontType, ntmFlags)) return record;
  }
  return kNoRecord;
}

// The recognition step: the record of the face (kNoRecord: none), as remembered while
// the records stay as they were. *english receives the face's English names when they
// were read and differ from the listed ones (empty texts otherwise).
long RecognisedFace(const ENUMLOGFONTEXA* face, FaceMemory* memory, RefreshKind kind, uint32_t ntmFlags,
                    DWORD fontType, ListedNames* english) {
  long record = kNoRecord;
  if (RememberedRecognition(memory, &record)) return record;
  const LOGFONTA& lf = face->elfLogFont;
  const ListedNames listed = NamesAsListed(face);
  if (kind == RefreshKind::Type1) {
    record = FindFace(listed.family.c_str(), kType1Mask, static_cast<uint32_t>(lf.lfWeight), lf.lfItalic);
  } else {
    record = FindListedSfntFace(listed, lf, fontType, ntmFlags);
    // Where the system lists localized names, the records hold the font's English ones.
    FontFileRecord own;
    if (record == kNoRecord && ReadListedFaceNames(lf, listed.full.c_str(), &own)) {
      ListedNames read{FieldText(own.Record.FamilyName), FieldText(own.FullName), FieldText(own.StyleName)};
      if (read.family != listed.family || read.full != listed.full) {
        *english = read;
        record = FindListedSfntFace(read, lf, fontType, ntmFlags);
      }
    }
  }
  RememberRecognition(memory, record);
  return record;
}

// A listed face: its record is marked, or the catalogue lacks it and it goes on to be entered.
void HandleListedFace(const ENUMLOGFONTEXA* face, uint32_t ntmFlags, DWORD fontType) {
  const RefreshKind kind = RefreshKindOf(fontType, ntmFlags);
  if (kind == RefreshKind::None || (kind == RefreshKind::Type1 && !Type1ManagerPresent())) return;
  FaceMemory* memory = MemoryOfFace(ReportOf(face, ntmFlags, fontType));
  ListedNames english;
  long record = RecognisedFace(face, memory, kind, ntmFlags, fontType, &english);
  if (record != kNoRecord) {
    MarkListedFace(record);
    return;
  }
  if (kind == RefreshKind::Type1) {
    EnterType1Face(face, memory);
  } else if (english.family.empty()) {
    EnterTrueTypeFace(face, ntmFlags, memory);
  } else {
    ENUMLOGFONTEXA named = *face;
    CopyText(named.elfLogFont.lfFaceName, english.family.c_str(), sizeof named.elfLogFont.lfFaceName - 1);
    CopyText(reinterpret_cast<char*>(named.elfFullName), english.full.c_str(), sizeof named.elfFullName - 1);
    CopyText(reinterpret_cast<char*>(named.elfStyle), english.style.c_str(), sizeof named.elfStyle - 1);
    EnterTrueTypeFace(face, ntmFlags, memory, &named);
  }
}

// True when nothing but the last complete refresh changed the records since it ended.
bool RecordsAsLastRefreshLeftThem() { return Refresh.MarkedComplete && Refresh.MarkedVersion == RecordsVersion(); }

// The listed state at the start of a refresh: SystemListed = 0 in every record, and
// Installed = 0 too when clearInstalled. When nothing but the last complete refresh
// changed the records since it ended, only the records it marked are visited.
void StartListedState(bool clearInstalled) {
  if (RecordsAsLastRefreshLeftThem() && Refresh.MarkedClearsInstalled == clearInstalled)
    ClearListedFlagsAt(Refresh.Marked.data(), Refresh.Marked.size(), clearInstalled);
  else
    ClearListedFlags(clearInstalled);
  Refresh.MarkedComplete = false;
  Refresh.MarkedLost = false;
  Refresh.MarkedClearsInstalled = clearInstalled;
  Refresh.Marked.clear();
}

void FinishListedState() {
  Refresh.MarkedComplete = !Refresh.MarkedLost;
  Refresh.MarkedVersion = RecordsVersion();
}
}  // namespace

int CALLBACK ClassifyEnumeratedFace(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD fontType,
                                    LPARAM) {
  const ENUMLOGFONTEXA* face = reinterpret_cast<const ENUMLOGFONTEXA*>(font);
  const uint32_t ntmFlags = reinterpret_cast<const NEWTEXTMETRICEXA*>(metrics)->ntmTm.ntmFlags;
  // Each face alone: a fault while handling one face ends that face only.
  FaultGuard(false, [&] {
    HandleListedFace(face, ntmFlags, fontType);
    return true;
  });
  return 1;
}

uint32_t RefreshChangeCount() { return Refresh.ChangeCount; }

void RefreshInstalledState(int32_t databaseMode) {
  FaultGuard(false, [&] {
    Refresh.ChangeCount = 0;
    Refresh.DatabaseMode = databaseMode;
    StartRememberingRefresh(RecordsAsLastRefreshLeftThem());
    StartListedState(databaseMode != database_mode::Shared);
    WalkListedFaces(ClassifyEnumeratedFace);
    FinishListedState();
    if (Refresh.ChangeCount != 0) WriteDatabase();
    return true;
  });
}

void ReleaseCatalogueResources() {
  ForgetRememberedFaces();
  ForgetRefusedFiles();
  Refresh = RefreshWorkingSet();
}
