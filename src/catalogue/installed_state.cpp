#include "catalogue/installed_state.h"

#include <cstring>

#include "base/fault.h"
#include "base/text.h"
#include "catalogue/face_memory.h"
#include "catalogue/installed_faces.h"
#include "catalogue/refresh_state.h"
#include "catalogue/refused_files.h"
#include "db/font_database.h"
#include "sys/listed_faces.h"
#include "sys/type1_bridge.h"

namespace {
// Masks by which a listed face is recognised among the records.
constexpr uint32_t kType1Mask = format_code::Type1Group;
constexpr uint32_t kTrueTypeMask = format_code::TrueTypeGroup;
constexpr uint32_t kPsOpenTypeMask = format_code::OpenTypePS;
constexpr uint32_t kOpenTypeMask = format_code::OpenTypeGroup;

// The record of a listed face, by its family name, the mask, weight and italic byte.
long RecordOfListedFace(const ENUMLOGFONTEXA* face, uint32_t mask) {
  const LOGFONTA& lf = face->elfLogFont;
  char name[sizeof lf.lfFaceName + 1];
  CopyText(name, lf.lfFaceName, FieldLength(lf.lfFaceName, sizeof lf.lfFaceName));
  return FindFace(name, mask, static_cast<uint32_t>(lf.lfWeight), lf.lfItalic);
}

// The recognition step: the record of the face (kNoRecord: none), as remembered while
// the records stay as they were.
long RecognisedFace(const ENUMLOGFONTEXA* face, const FaceReport& report, RefreshKind kind, uint32_t ntmFlags) {
  long record = kNoRecord;
  if (RememberedRecognition(report, &record)) return record;
  if (kind == RefreshKind::Type1) {
    record = RecordOfListedFace(face, kType1Mask);
  } else {
    const bool postScript = (ntmFlags & NTM_PS_OPENTYPE) != 0;
    record = RecordOfListedFace(face, postScript ? kPsOpenTypeMask : kTrueTypeMask);
    // A signed TrueType face (NTM_TT_OPENTYPE alone) is entered as OpenType (65), which the
    // TrueType mask never matches: without the second search it would stay unlisted.
    if (record == kNoRecord && !postScript && (ntmFlags & NTM_TT_OPENTYPE))
      record = RecordOfListedFace(face, kOpenTypeMask);
  }
  RememberRecognition(report, record);
  return record;
}

// A listed face: its record is marked, or the catalogue lacks it and it goes on to be entered.
void HandleListedFace(const ENUMLOGFONTEXA* face, uint32_t ntmFlags, DWORD fontType) {
  const RefreshKind kind = RefreshKindOf(fontType, ntmFlags);
  if (kind == RefreshKind::None || (kind == RefreshKind::Type1 && !Type1ManagerPresent())) return;
  const FaceReport report = ReportOf(face, ntmFlags, fontType);
  long record = RecognisedFace(face, report, kind, ntmFlags);
  if (record != kNoRecord) {
    MarkListedFace(record);
    return;
  }
  if (kind == RefreshKind::Type1)
    EnterType1Face(face);
  else
    EnterTrueTypeFace(face, ntmFlags, report);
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
