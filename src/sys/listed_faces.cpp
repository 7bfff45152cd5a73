#include "sys/listed_faces.h"

#include <cstring>
#include <new>

#include "base/fault.h"
#include "base/text.h"
#include "da3zor.h"
#include "sys/handles.h"

namespace {
// One memory DC serves every listing of the process: the walk of every face, the faces of
// one family and the live checks. The screen's DC, taken and released per listing, costs a
// round trip to the window system each time (under Wine as much as a third of a whole
// walk of a machine's faces), and any display DC lists the same fonts.
UniqueMemoryDC HeldListingDC;

// The held DC, or, when no memory DC can be made, the screen's for this listing.
class ListingDC {
 public:
  ListingDC() {
    if (!HeldListingDC) HeldListingDC.Reset(Sys.CreateCompatibleDC(nullptr));
    if (!HeldListingDC) screen_.Reset(Sys.GetDC(nullptr));
  }
  HDC Get() const { return HeldListingDC ? HeldListingDC.Get() : screen_.Get(); }

 private:
  UniqueScreenDC screen_;
};

struct Listing {
  std::vector<ListedFace>* faces;
  size_t maxFaces;
  bool outOfMemory;
};

int CALLBACK CollectFace(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD fontType, LPARAM param) {
  auto* listing = reinterpret_cast<Listing*>(param);
  ListedFace face;
  std::memset(&face, 0, sizeof face);
  // EnumFontFamiliesA hands an ENUMLOGFONTA and a NEWTEXTMETRICA behind these pointers.
  if (font) std::memcpy(&face.font, font, sizeof face.font);
  if (metrics) std::memcpy(&face.metrics, metrics, sizeof face.metrics);
  face.fontType = fontType;
  // No exception may unwind through GDI: running out of memory ends the listing.
  try {
    listing->faces->push_back(face);
  } catch (const std::bad_alloc&) {
    listing->outOfMemory = true;
    return 0;
  }
  return listing->maxFaces == 0 || listing->faces->size() < listing->maxFaces;
}

bool QueryAccepts(const ListedFaceQuery& query, const LOGFONTA& font, DWORD fontType, uint32_t ntmFlags) {
  if (query.rule == FormatRule::Carries) {
    if (query.formatCode != 0 && !FaceCarriesFormat(query.formatCode, fontType, ntmFlags)) return false;
  } else if (!FaceFlagsAllowFormat(query.formatCode, fontType, ntmFlags)) {
    return false;
  }
  if (!(query.anyWeightWhenZero && query.weight == 0) && static_cast<uint32_t>(font.lfWeight) != query.weight)
    return false;
  return (font.lfItalic != 0) == query.italic;
}

struct Search {
  const ListedFaceQuery* query;
  ENUMLOGFONTA* out;
  bool found;
};

// Nothing here can fail; no exception may unwind through GDI.
int CALLBACK AcceptFace(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD fontType, LPARAM param) noexcept {
  auto* search = reinterpret_cast<Search*>(param);
  if (!font || !metrics) return 1;
  // EnumFontFamiliesExA hands an ENUMLOGFONTEXA and a NEWTEXTMETRICEXA.
  const auto* extended = reinterpret_cast<const NEWTEXTMETRICEXA*>(metrics);
  if (!QueryAccepts(*search->query, *font, fontType, extended->ntmTm.ntmFlags)) return 1;
  if (search->out) std::memcpy(search->out, font, sizeof *search->out);
  search->found = true;
  return 0;
}

struct Walk {
  HDC dc;
  FONTENUMPROCA visitFace;
};
Walk CurrentWalk{nullptr, nullptr};

// Outer enumeration: every family (once per character set), then its faces.
int CALLBACK VisitFamily(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM) {
  LOGFONTA family = {};
  family.lfCharSet = font->lfCharSet;
  std::memcpy(family.lfFaceName, font->lfFaceName, sizeof family.lfFaceName);
  family.lfFaceName[sizeof family.lfFaceName - 1] = 0;
  Sys.EnumFontFamiliesExA(CurrentWalk.dc, &family, CurrentWalk.visitFace, 0, 0);
  return 1;
}
}  // namespace

RefreshKind RefreshKindOf(DWORD fontType, uint32_t ntmFlags) {
  if (ntmFlags & (NTM_PS_OPENTYPE | NTM_TT_OPENTYPE)) return RefreshKind::TrueType;
  if ((ntmFlags & (NTM_TYPE1 | NTM_MULTIPLEMASTER)) || fontType == DEVICE_FONTTYPE) return RefreshKind::Type1;
  if (fontType == TRUETYPE_FONTTYPE) return RefreshKind::TrueType;
  return RefreshKind::None;
}

bool FaceCarriesFormat(uint8_t formatCode, DWORD fontType, uint32_t ntmFlags) {
  switch (formatCode) {
    case format_code::OpenTypePS: return (ntmFlags & NTM_PS_OPENTYPE) != 0;
    case format_code::OpenTypeTT: return (ntmFlags & NTM_TT_OPENTYPE) != 0;
    case format_code::Type1MultipleMaster:
    case format_code::Type1Pss: return (ntmFlags & NTM_MULTIPLEMASTER) != 0;
    case format_code::Type1: return (ntmFlags & NTM_TYPE1) != 0;
    case format_code::TrueType: return fontType == TRUETYPE_FONTTYPE;
    default: return false;
  }
}

bool FaceFlagsAllowFormat(uint8_t formatCode, DWORD fontType, uint32_t ntmFlags) {
  if ((ntmFlags & NTM_PS_OPENTYPE) && formatCode != format_code::OpenTypePS) return false;
  if ((ntmFlags & NTM_TT_OPENTYPE) && formatCode != format_code::OpenTypeTT) return false;
  if ((ntmFlags & NTM_MULTIPLEMASTER) && formatCode != format_code::Type1MultipleMaster &&
      formatCode != format_code::Type1Pss)
    return false;
  if ((ntmFlags & NTM_TYPE1) && formatCode != format_code::Type1) return false;
  if (fontType == TRUETYPE_FONTTYPE && formatCode != format_code::TrueType) return false;
  return true;
}

uint8_t RemovalKindOf(DWORD fontType, uint32_t ntmFlags) {
  if (ntmFlags & NTM_PS_OPENTYPE) return format_code::OpenTypePS;
  if (ntmFlags & NTM_TT_OPENTYPE) return format_code::OpenTypeTT;
  if (ntmFlags & (NTM_MULTIPLEMASTER | NTM_TYPE1)) return kType1Kind;
  if (fontType == TRUETYPE_FONTTYPE) return format_code::TrueType;
  return 0;
}

uint8_t FamilyKindOf(const ListedFace& first) {
  constexpr LONG kType1DigitizedAspect = 1001;  // a Type 1 face listed with font type 0
  switch (first.fontType) {
    case TRUETYPE_FONTTYPE: return format_code::TrueType;
    case DEVICE_FONTTYPE: return kType1Kind;
    case 0: return first.metrics.tmDigitizedAspectY == kType1DigitizedAspect ? kType1Kind : 0;
    default: return 0;
  }
}

bool ListFamilyFaces(const char* familyName, size_t maxFaces, std::vector<ListedFace>* faces) {
  faces->clear();
  if (!familyName || !familyName[0]) return true;
  Listing listing{faces, maxFaces, false};
  ListingDC dc;
  Sys.EnumFontFamiliesA(dc.Get(), familyName, CollectFace, reinterpret_cast<LPARAM>(&listing));
  return !listing.outOfMemory;
}

bool IsFamilyFormatInstalled(const char* familyName, uint8_t formatCode) {
  std::vector<ListedFace> faces;
  if (!ListFamilyFaces(familyName, 0, &faces)) throw std::bad_alloc();
  for (const ListedFace& face : faces)
    if (FaceCarriesFormat(formatCode, face.fontType, face.metrics.ntmFlags)) return true;
  return false;
}

bool FindListedFace(const ListedFaceQuery& query, ENUMLOGFONTA* out) {
  // An empty face name would make GDI list every family, and any of them could match.
  if (!query.familyName || !query.familyName[0]) return false;
  LOGFONTA font;
  std::memset(&font, 0, sizeof font);
  font.lfCharSet = DEFAULT_CHARSET;
  CopyText(font.lfFaceName, query.familyName, sizeof font.lfFaceName - 1);
  font.lfWeight = query.requestedWeight;
  font.lfItalic = query.requestedItalic;
  Search search{&query, out, false};
  ListingDC dc;
  Sys.EnumFontFamiliesExA(dc.Get(), &font, AcceptFace, reinterpret_cast<LPARAM>(&search), 0);
  return search.found;
}

int IsFaceInstalled(const char* familyName, uint32_t weight, uint32_t italic, uint8_t formatCode) {
  ListedFaceQuery query{familyName, weight, true, italic != 0, formatCode, FormatRule::Carries, 0, 0};
  return FaultGuard<int>(0, [&] { return FindListedFace(query, nullptr) ? 1 : 0; });
}

void WalkListedFaces(FONTENUMPROCA visitFace) {
  ListingDC dc;
  CurrentWalk = Walk{dc.Get(), visitFace};
  Sys.EnumFontFamiliesExA(dc.Get(), nullptr, VisitFamily, 0, 0);
  CurrentWalk = Walk{nullptr, nullptr};
}

void ReleaseListedFaceResources() { HeldListingDC.Reset(); }
