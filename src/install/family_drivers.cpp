#include "install/family_drivers.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/fault.h"
#include "base/path.h"
#include "base/text.h"
#include "db/font_database.h"
#include "fontfile/installed_files.h"
#include "install/record_text.h"
#include "install/truetype_faces.h"
#include "install/type1_faces.h"
#include "sys/font_resources.h"
#include "sys/listed_faces.h"
#include "sys/type1_bridge.h"

namespace {
constexpr uint8_t kType1Kind = 16;
constexpr LONG kBoldFrom = 550;
constexpr LONG kType1DigitizedAspect = 1001;  // a Type 1 face listed with font type 0

// Tells the Type 1 manager of a batch before its first Type 1 change, once per call; at
// the end either the manager hears that the batch ended or the system is told of the change.
struct ChangeBracket {
  bool open = false;
  void OpenFor(const FontRecord& representative) {
    if (open || !(representative.FormatCode & format_code::Type1Group) || !Type1Manager.Present) return;
    AtmBeginFontChange();
    open = true;
  }
  void Close(uint32_t unregistered) {
    if (open)
      AtmEndFontChange();
    else if (!unregistered)
      BroadcastFontChange();
  }
};

bool InFamily(const FontRecord& r, const FontRecord& representative) {
  return r.FamilyKey == representative.FamilyKey && r.FormatCode == representative.FormatCode &&
         !(r.Flags & (record_flags::Discarded | record_flags::Hidden));
}

size_t RecordCount() {
  RecordSpan span = RecordRange();
  return span.first ? size_t(span.last - span.first) + 1 : 0;
}

void SetInstalledBytes(long index, uint8_t value) {
  if (FontRecord* r = RecordAt(index)) {
    r->Installed = value;
    r->InstalledByLibrary = value;
  }
}

// The kind of a listed face for removal; 0 when it has none.
uint8_t ListedKind(const ListedFace& face) {
  DWORD ntm = face.metrics.ntmFlags;
  if (ntm & NTM_PS_OPENTYPE) return format_code::OpenTypePS;
  if (ntm & NTM_TT_OPENTYPE) return format_code::OpenTypeTT;
  if (ntm & (NTM_MULTIPLEMASTER | NTM_TYPE1)) return kType1Kind;
  if (face.fontType == TRUETYPE_FONTTYPE) return format_code::TrueType;
  return 0;
}

void RemoveListedType1Face(const ListedFace& face) {
  const LOGFONTA& lf = face.font.elfLogFont;
  AtmFaceQuery query;
  std::memset(&query, 0, sizeof query);
  CopyText(query.FaceName, lf.lfFaceName, sizeof query.FaceName - 1);
  query.Style = (lf.lfWeight >= kBoldFrom ? atm_flags::Bold : 0) | (lf.lfItalic ? atm_flags::Italic : 0);
  AtmPathAnswer answer;
  std::memset(&answer, 0, sizeof answer);
  if (AtmGetFontPaths(&query, &answer) != 0) return;
  FontFileRecord working;
  std::memset(&working, 0, sizeof working);
  CopyText(working.FilePath, answer.Paths[1], kMaxPath - 1);
  CopyText(working.OutlinePath, answer.Paths[0], kMaxPath - 1);
  CopyText(working.MultipleMasterPath, answer.Paths[2], kMaxPath - 1);
  CopyText(working.Record.FamilyName, lf.lfFaceName, sizeof working.Record.FamilyName - 1);
  working.Record.Weight = static_cast<uint16_t>(lf.lfWeight);
  working.Record.Italic = lf.lfItalic ? 1 : 0;
  RemoveType1Face(&working, 0);
}

void RemoveListedTrueTypeFace(const ListedFace& face, uint8_t kind) {
  FontFileRecord working;
  std::memset(&working, 0, sizeof working);
  CopyText(working.Record.FamilyName, face.font.elfLogFont.lfFaceName, sizeof working.Record.FamilyName - 1);
  CopyText(working.FullName, reinterpret_cast<const char*>(face.font.elfFullName), sizeof working.FullName - 1);
  CopyText(working.StyleName, reinterpret_cast<const char*>(face.font.elfStyle), sizeof working.StyleName - 1);
  std::string family = FamilyOf(working), full = FullNameOf(working), style = StyleNameOf(working);
  uint32_t size = kMaxPath;
  if (!FindFontsEntry(full.c_str(), family.c_str(), style.c_str(), working.FilePath, &size, kind)) return;
  RemoveTrueTypeFace(&working, 0);
}

// A request's family name as a text; empty when the request names none that fits.
std::string RequestFamily(const FontRequest& request) { return FamilyOf(request); }
}  // namespace

int32_t InstallFamilyRecords(const FontRecord& representative, uint32_t unregistered, const char* promptText) {
  return Guarded<int32_t>(result::Fault, [&]() -> int32_t {
    bool failed = false;
    // By position: the records stay where they are while faces are installed.
    for (size_t i = 0; i < RecordCount(); ++i) {
      const FontRecord* r = RecordAt(long(i));
      if (!r || !InFamily(*r, representative)) continue;
      FontFileRecord working;
      if (!ExpandRecord(long(i), &working)) {
        failed = true;
        continue;
      }
      int32_t answer;
      uint8_t code = working.Record.FormatCode;
      if (IsType1Code(code))
        answer = InstallType1Face(&working, unregistered, promptText);
      else if (IsTrueTypeCode(code))
        answer = InstallTrueTypeFace(&working, unregistered, promptText);
      else
        continue;
      if (answer == result::DiskPromptCancelled) return answer;
      if (answer == 0)
        SetInstalledBytes(long(i), 1);
      else
        failed = true;
    }
    return failed ? result::RequestsFailed : result::Ok;
  });
}

int32_t RemoveFamilyRecords(const FontRecord& representative, uint32_t unregistered) {
  return Guarded<int32_t>(result::Fault, [&]() -> int32_t {
    for (size_t i = 0; i < RecordCount(); ++i) {
      const FontRecord* r = RecordAt(long(i));
      if (!r || !InFamily(*r, representative)) continue;
      FontFileRecord working;
      if (!ExpandRecord(long(i), &working)) continue;
      int32_t answer;
      uint8_t code = working.Record.FormatCode;
      if (IsType1Code(code))
        answer = RemoveType1Face(&working, unregistered);
      else if (IsTrueTypeCode(code))
        answer = RemoveTrueTypeFace(&working, unregistered);
      else
        continue;
      if (answer == 0) SetInstalledBytes(long(i), 0);
    }
    return result::Ok;
  });
}

void RemoveSystemFaces(const char* familyName, uint8_t formatCode) {
  // Listed first, removed afterwards: the list must not change under the enumeration.
  std::vector<ListedFace> faces = Guarded(std::vector<ListedFace>(), [&] { return ListFamilyFaces(familyName); });
  for (const ListedFace& face : faces) {
    uint8_t kind = ListedKind(face);
    if (kind == 0 || kind != formatCode) continue;
    // A fault with one face passes over that face.
    Guarded(false, [&] {
      if (kind == kType1Kind)
        RemoveListedType1Face(face);
      else
        RemoveListedTrueTypeFace(face, kind);
      return true;
    });
  }
}

uint8_t SystemFamilyKind(const char* familyName) {
  std::vector<ListedFace> faces = ListFamilyFaces(familyName, 1);
  if (faces.empty()) return 0;
  switch (faces[0].fontType) {
    case TRUETYPE_FONTTYPE: return format_code::TrueType;
    case DEVICE_FONTTYPE: return kType1Kind;
    case 0: return faces[0].metrics.tmDigitizedAspectY == kType1DigitizedAspect ? kType1Kind : 0;
    default: return 0;
  }
}

int32_t InstallFamilies(FontRequest* requests, int32_t count, uint32_t unregistered, const char* promptText) {
  return Guarded<int32_t>(result::Fault, [&]() -> int32_t {
    bool failed = false;
    ChangeBracket bracket;
    for (int32_t i = 0; i < count; ++i) {
      FontRequest& request = requests[i];
      if (RequestFamily(request).empty()) {
        request.Result = result::NoFamilyName;
        failed = true;
        continue;
      }
      const FontRecord* found = FindRecordForRequest(request);
      if (!found) {
        request.Result = result::NoMatch;
        continue;
      }
      FontRecord representative = *found;
      bracket.OpenFor(representative);
      int32_t answer = InstallFamilyRecords(representative, unregistered, promptText);
      request.Result = answer == 0 ? result::Ok : result::RequestsFailed;
      if (answer != 0) failed = true;
    }
    bracket.Close(unregistered);
    return failed ? result::RequestsFailed : result::Ok;
  });
}

int32_t RemoveFamilies(FontRequest* requests, int32_t count, uint32_t unregistered) {
  return Guarded<int32_t>(result::Fault, [&]() -> int32_t {
    bool failed = false;
    ChangeBracket bracket;
    for (int32_t i = 0; i < count; ++i) {
      FontRequest& request = requests[i];
      std::string family = RequestFamily(request);
      if (request.FormatCode == format_code::Any) request.FormatCode = SystemFamilyKind(family.c_str());
      if ((request.FormatCode & format_code::Type1Group) && !Type1Manager.Present) {
        request.Result = result::Type1ManagerAbsent;
        failed = true;
        continue;
      }
      if (family.empty()) {
        request.Result = result::NoFamilyName;
        failed = true;
        continue;
      }
      const FontRecord* found = FindRecordForRequest(request);
      if (!found) {
        if (request.FormatCode & (format_code::TrueTypeGroup | format_code::OpenTypeGroup)) {
          RemoveSystemFaces(family.c_str(), request.FormatCode);
          request.Result = result::Ok;
        } else {
          request.Result = result::NoMatch;
        }
        continue;
      }
      FontRecord representative = *found;
      bracket.OpenFor(representative);
      request.Result = RemoveFamilyRecords(representative, unregistered);
      RemoveSystemFaces(family.c_str(), request.FormatCode);
      if (request.Result != 0) failed = true;
    }
    bracket.Close(unregistered);
    return failed ? result::RequestsFailed : result::Ok;
  });
}
