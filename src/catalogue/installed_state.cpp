#include "catalogue/installed_state.h"

#include <cstring>

#include "base/fault.h"
#include "base/text.h"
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

// The record of a listed face, by its family name, the mask, weight and italic byte.
long RecognisedFace(const ENUMLOGFONTEXA* face, uint32_t mask) {
  const LOGFONTA& lf = face->elfLogFont;
  char name[sizeof lf.lfFaceName + 1];
  CopyText(name, lf.lfFaceName, FieldLength(lf.lfFaceName, sizeof lf.lfFaceName));
  return FindFace(name, mask, static_cast<uint32_t>(lf.lfWeight), lf.lfItalic);
}

void HandleType1Face(const ENUMLOGFONTEXA* face) {
  if (!Type1ManagerPresent()) return;
  long record = RecognisedFace(face, kType1Mask);
  if (record != kNoRecord) {
    MarkListedFace(record);
    return;
  }
  EnterType1Face(face);
}

void HandleTrueTypeFace(const ENUMLOGFONTEXA* face, uint32_t ntmFlags) {
  uint32_t mask = (ntmFlags & NTM_PS_OPENTYPE) ? kPsOpenTypeMask : kTrueTypeMask;
  long record = RecognisedFace(face, mask);
  if (record != kNoRecord) {
    MarkListedFace(record);
    return;
  }
  EnterTrueTypeFace(face, ntmFlags);
}

// The listed state at the start of a refresh: SystemListed = 0 in every record, and
// Installed = 0 too when clearInstalled. When nothing but the last complete refresh
// changed the records since it ended, only the records it marked are visited.
void StartListedState(bool clearInstalled) {
  if (Refresh.MarkedComplete && Refresh.MarkedClearsInstalled == clearInstalled &&
      Refresh.MarkedVersion == RecordsVersion())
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
    switch (RefreshKindOf(fontType, ntmFlags)) {
      case RefreshKind::TrueType: HandleTrueTypeFace(face, ntmFlags); break;
      case RefreshKind::Type1: HandleType1Face(face); break;
      case RefreshKind::None: break;
    }
    return true;
  });
  return 1;
}

uint32_t RefreshChangeCount() { return Refresh.ChangeCount; }

void RefreshInstalledState(int32_t databaseMode) {
  FaultGuard(false, [&] {
    Refresh.ChangeCount = 0;
    Refresh.DatabaseMode = databaseMode;
    StartListedState(databaseMode != database_mode::Shared);
    WalkListedFaces(ClassifyEnumeratedFace);
    FinishListedState();
    if (Refresh.ChangeCount != 0) WriteDatabase();
    return true;
  });
}

void ReleaseCatalogueResources() {
  ForgetRefusedFiles();
  Refresh = RefreshWorkingSet();
}
