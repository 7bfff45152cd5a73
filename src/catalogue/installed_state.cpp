#include "catalogue/installed_state.h"

#include <cstring>

#include "base/fault.h"
#include "base/text.h"
#include "catalogue/installed_faces.h"
#include "catalogue/refused_files.h"
#include "db/font_database.h"
#include "db/indexed_lookups.h"
#include "sys/handles.h"
#include "sys/type1_bridge.h"

RefreshWorkingSet Refresh;

namespace {
// Masks by which a listed face is recognised among the records.
constexpr uint32_t kType1Mask = format_code::Type1Group;
constexpr uint32_t kTrueTypeMask = format_code::TrueTypeGroup;
constexpr uint32_t kPsOpenTypeMask = format_code::OpenTypePS;

// The screen's device context for the enumeration, released on every way out.
class ScreenDC {
 public:
  ScreenDC() : dc_(Sys.GetDC(nullptr)) {}
  ~ScreenDC() {
    if (dc_) Sys.ReleaseDC(nullptr, dc_);
  }
  ScreenDC(const ScreenDC&) = delete;
  ScreenDC& operator=(const ScreenDC&) = delete;
  HDC Get() const { return dc_; }

 private:
  HDC dc_;
};

// The record of a listed face, by its family name, the mask, weight and italic byte.
FontRecord* RecognisedFace(const ENUMLOGFONTEXA* face, uint32_t mask) {
  const LOGFONTA& lf = face->elfLogFont;
  char name[sizeof lf.lfFaceName + 1];
  CopyText(name, lf.lfFaceName, FieldLength(lf.lfFaceName, sizeof lf.lfFaceName));
  return IndexedFindFace(name, mask, static_cast<uint32_t>(lf.lfWeight), lf.lfItalic);
}

void HandleType1Face(const ENUMLOGFONTEXA* face) {
  if (!Type1Manager.Present) return;
  if (FontRecord* record = RecognisedFace(face, kType1Mask)) {
    MarkListedFace(record);
    return;
  }
  EnterType1Face(face);
}

void HandleTrueTypeFace(const ENUMLOGFONTEXA* face, uint32_t ntmFlags) {
  uint32_t mask = (ntmFlags & NTM_PS_OPENTYPE) ? kPsOpenTypeMask : kTrueTypeMask;
  if (FontRecord* record = RecognisedFace(face, mask)) {
    MarkListedFace(record);
    return;
  }
  EnterTrueTypeFace(face, ntmFlags);
}

// Outer enumeration: every family (once per character set), then its faces.
int CALLBACK VisitFamily(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM) {
  LOGFONTA family = {};
  family.lfCharSet = font->lfCharSet;
  std::memcpy(family.lfFaceName, font->lfFaceName, sizeof family.lfFaceName);
  family.lfFaceName[sizeof family.lfFaceName - 1] = 0;
  Sys.EnumFontFamiliesExA(Refresh.EnumerationDC, &family, ClassifyEnumeratedFace, 0, 0);
  return 1;
}
}  // namespace

int CALLBACK ClassifyEnumeratedFace(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD fontType,
                                    LPARAM) {
  const ENUMLOGFONTEXA* face = reinterpret_cast<const ENUMLOGFONTEXA*>(font);
  const uint32_t ntmFlags = reinterpret_cast<const NEWTEXTMETRICEXA*>(metrics)->ntmTm.ntmFlags;
  // Each face alone: a fault while handling one face ends that face only.
  Guarded(false, [&] {
    if (ntmFlags & (NTM_PS_OPENTYPE | NTM_TT_OPENTYPE))
      HandleTrueTypeFace(face, ntmFlags);
    else if ((ntmFlags & (NTM_TYPE1 | NTM_MULTIPLEMASTER)) || fontType == DEVICE_FONTTYPE)
      HandleType1Face(face);
    else if (fontType == TRUETYPE_FONTTYPE)
      HandleTrueTypeFace(face, ntmFlags);
    return true;
  });
  return 1;
}

void MarkListedFace(FontRecord* record) {
  record->SystemListed = 1;
  if (Refresh.DatabaseMode != database_mode::Shared) record->Installed = 1;
  NoteListedRecord(record);
}

void RefreshInstalledState(int32_t databaseMode) {
  Guarded(false, [&] {
    Refresh.ChangeCount = 0;
    Refresh.DatabaseMode = databaseMode;
    // Other modules change records in place; the lookups below must see them as they are.
    StartListedState(databaseMode != database_mode::Shared);
    {
      ScreenDC screen;
      Refresh.EnumerationDC = screen.Get();
      Sys.EnumFontFamiliesExA(screen.Get(), nullptr, VisitFamily, 0, 0);
      Refresh.EnumerationDC = nullptr;
    }
    FinishListedState();
    if (Refresh.ChangeCount != 0) WriteDatabase();
    return true;
  });
  Refresh.EnumerationDC = nullptr;
}

void ReleaseCatalogueResources() {
  ForgetRefusedFiles();
  Refresh = RefreshWorkingSet();
}
