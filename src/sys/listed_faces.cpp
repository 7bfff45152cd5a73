#include "sys/listed_faces.h"

#include <cstring>
#include <new>
#include <string>

#include "base/fault.h"
#include "base/family_key.h"
#include "base/text.h"
#include "da3zor.h"
#include "sys/files.h"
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

// A GDI object selected into a DC for the life of the owner; the DC's own object returns.
class Selection {
 public:
  Selection(HDC dc, HGDIOBJ object) : dc_(dc), old_(Sys.SelectObject(dc, object)) {}
  ~Selection() {
    if (Valid()) Sys.SelectObject(dc_, old_);
  }
  bool Valid() const { return old_ != nullptr && old_ != HGDI_ERROR; }
  Selection(const Selection&) = delete;
  Selection& operator=(const Selection&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// A table of a listed font is its name table or so; anything larger is no font's.
constexpr DWORD kMaxListedTable = 16u << 20;

bool QueryAccepts(const ListedFaceQuery& query, const LOGFONTA& font, DWORD fontType, uint32_t ntmFlags) {
  if (!FaceFlagsAllowFormat(query.formatCode, fontType, ntmFlags)) return false;
  if (!(query.anyWeightWhenZero && query.weight == 0) && static_cast<uint32_t>(font.lfWeight) != query.weight)
    return false;
  return (font.lfItalic != 0) == query.italic;
}

struct Search {
  const ListedFaceQuery* query;
  const RecordedFace* record;  // when given, the one rule decides instead of the query
  ENUMLOGFONTA* out;
  bool found;
  std::vector<ListedFace>* undecided;  // with record: faces only English names can decide
};

// A face listed under another family name than the record's (a localized listing), of a
// fitting format and italic state: its English full name may still be the record's.
bool MayBeRecordsFace(const RecordedFace& record, const LOGFONTA& font, DWORD fontType, uint32_t ntmFlags) {
  if (ListedNameKey(FieldText(font.lfFaceName).c_str()) == ListedNameKey(record.familyName)) return false;
  if (record.formatCode != 0 && !FormatFitsListed(record.formatCode, record.outlines, fontType, ntmFlags))
    return false;
  return (font.lfItalic != 0) == record.italic;
}

bool SearchAccepts(const Search& search, const LOGFONTA* font, DWORD fontType, uint32_t ntmFlags) {
  if (!search.record) return QueryAccepts(*search.query, *font, fontType, ntmFlags);
  // The full name's key is made only where it can decide.
  uint32_t nameKey = 0;
  if (search.record->fullNameKey != 0)
    nameKey = ListedNameKey(FieldText(reinterpret_cast<const ENUMLOGFONTA*>(font)->elfFullName).c_str());
  return ListedFaceIs(*search.record, *font, nameKey, fontType, ntmFlags);
}

// Nothing here can fail but the key of a name; no exception may unwind through GDI.
int CALLBACK AcceptFace(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD fontType, LPARAM param) noexcept {
  auto* search = reinterpret_cast<Search*>(param);
  if (!font || !metrics) return 1;
  // EnumFontFamiliesExA hands an ENUMLOGFONTEXA and a NEWTEXTMETRICEXA.
  const auto* extended = reinterpret_cast<const NEWTEXTMETRICEXA*>(metrics);
  bool accepted = false;
  try {
    accepted = SearchAccepts(*search, font, fontType, extended->ntmTm.ntmFlags);
    if (!accepted && search->undecided && search->record->fullNameKey != 0 &&
        MayBeRecordsFace(*search->record, *font, fontType, extended->ntmTm.ntmFlags)) {
      ListedFace face;
      std::memset(&face, 0, sizeof face);
      std::memcpy(&face.font, font, sizeof face.font);
      std::memcpy(&face.metrics, &extended->ntmTm, sizeof face.metrics);
      face.fontType = fontType;
      search->undecided->push_back(face);
    }
  } catch (...) {
    return 1;
  }
  if (!accepted) return 1;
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
// True when the font selected into dc is the face of that full name.
bool SelectedFaceIs(HDC dc, const char* fullName) {
  const UINT size = Sys.GetOutlineTextMetricsA(dc, 0, nullptr);
  if (size < sizeof(OUTLINETEXTMETRICA) || size > kMaxListedTable) return false;
  std::vector<char> metrics(size);
  auto* otm = reinterpret_cast<OUTLINETEXTMETRICA*>(metrics.data());
  if (Sys.GetOutlineTextMetricsA(dc, size, otm) == 0) return false;
  // The names are offsets into the structure's own buffer; the face name is the full name
  // as the enumeration lists it (otmpFullName is the font's unique name).
  const size_t at = reinterpret_cast<size_t>(otm->otmpFaceName);
  if (at < sizeof(OUTLINETEXTMETRICA) || at >= size) return false;
  const char* name = metrics.data() + at;
  const size_t length = strnlen(name, size - at);
  return length < size - at && ListedNameKey(std::string(name, length).c_str()) == ListedNameKey(fullName);
}

// The table of the font picked for font, when the pick is the face of that full name.
bool ReadPickedFontTable(const LOGFONTA& font, const char* fullName, DWORD tag, std::vector<uint8_t>* bytes) {
  UniqueGdiObject made(Sys.CreateFontIndirectA(&font));
  if (!made) return false;
  ListingDC dc;
  Selection selected(dc.Get(), made.Get());
  if (!selected.Valid() || !SelectedFaceIs(dc.Get(), fullName)) return false;
  const DWORD size = Sys.GetFontData(dc.Get(), tag, 0, nullptr, 0);
  if (size == GDI_ERROR || size == 0 || size > kMaxListedTable) return false;
  bytes->resize(size);
  if (Sys.GetFontData(dc.Get(), tag, 0, bytes->data(), size) != size) {
    bytes->clear();
    return false;
  }
  return true;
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

FaceOutlines ListedOutlines(DWORD fontType, uint32_t ntmFlags) {
  if (ntmFlags & NTM_PS_OPENTYPE) return FaceOutlines::PostScript;
  if (ntmFlags & (NTM_TYPE1 | NTM_MULTIPLEMASTER)) return FaceOutlines::Type1;
  if (fontType == TRUETYPE_FONTTYPE || (ntmFlags & NTM_TT_OPENTYPE)) return FaceOutlines::TrueType;
  if (fontType == DEVICE_FONTTYPE) return FaceOutlines::Type1;
  return FaceOutlines::Unknown;
}

bool FormatFitsListed(uint8_t formatCode, FaceOutlines outlines, DWORD fontType, uint32_t ntmFlags) {
  if (FaceCarriesFormat(formatCode, fontType, ntmFlags)) return true;
  switch (formatCode) {
    case format_code::TrueType:
    case format_code::OpenTypeTT:
    case format_code::OpenTypePS: {
      if (outlines != FaceOutlines::TrueType && outlines != FaceOutlines::PostScript) return false;
      return outlines == ListedOutlines(fontType, ntmFlags);
    }
    default: return false;
  }
}

bool ListedFaceIs(const RecordedFace& record, const LOGFONTA& listed, uint32_t nameKey, DWORD fontType,
                  uint32_t ntmFlags) {
  if (record.formatCode != 0 && !FormatFitsListed(record.formatCode, record.outlines, fontType, ntmFlags))
    return false;
  const bool weightAgrees = record.weight == 0 || static_cast<uint32_t>(listed.lfWeight) == record.weight;
  if (weightAgrees && (listed.lfItalic != 0) == record.italic) return true;
  return record.fullNameKey != 0 && nameKey == record.fullNameKey;
}

uint32_t ListedNameKey(const char* text) { return text ? ComputeFamilyKey(text, SystemCodec()) : 0; }

bool ReadListedFontTable(const LOGFONTA& listed, const char* fullName, DWORD tag, std::vector<uint8_t>* bytes) {
  bytes->clear();
  if (!fullName || !fullName[0]) return false;
  if (ReadPickedFontTable(listed, fullName, tag, bytes)) return true;
  // The face by its full name, which font mappers also take for a face name.
  if (strnlen(fullName, LF_FACESIZE) >= LF_FACESIZE) return false;
  LOGFONTA byFullName = listed;
  CopyText(byFullName.lfFaceName, fullName, sizeof byFullName.lfFaceName - 1);
  return ReadPickedFontTable(byFullName, fullName, tag, bytes);
}


bool ListFamilyFaces(const char* familyName, size_t maxFaces, std::vector<ListedFace>* faces) {
  faces->clear();
  if (!familyName || !familyName[0]) return true;
  Listing listing{faces, maxFaces, false};
  ListingDC dc;
  Sys.EnumFontFamiliesA(dc.Get(), familyName, CollectFace, reinterpret_cast<LPARAM>(&listing));
  return !listing.outOfMemory;
}

bool IsFamilyFormatInstalled(const RecordedFace& record) {
  std::vector<ListedFace> faces;
  if (!ListFamilyFaces(record.familyName, 0, &faces)) throw std::bad_alloc();
  for (const ListedFace& face : faces)
    if (FormatFitsListed(record.formatCode, record.outlines, face.fontType, face.metrics.ntmFlags)) return true;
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
  Search search{&query, nullptr, out, false, nullptr};
  ListingDC dc;
  Sys.EnumFontFamiliesExA(dc.Get(), &font, AcceptFace, reinterpret_cast<LPARAM>(&search), 0);
  return search.found;
}

int IsFaceInstalled(const char* familyName, uint32_t weight, uint32_t italic, uint8_t formatCode) {
  RecordedFace record;
  if (familyName) CopyText(record.familyName, familyName, sizeof record.familyName - 1);
  record.weight = weight;
  record.italic = italic != 0;
  record.formatCode = formatCode;
  return IsFaceInstalled(record);
}

int IsFaceInstalled(const RecordedFace& record, std::vector<ListedFace>* undecided) {
  if (undecided) undecided->clear();
  return FaultGuard<int>(0, [&] {
    // An empty face name would make GDI list every family, and any of them could match.
    if (!record.familyName[0]) return 0;
    LOGFONTA font;
    std::memset(&font, 0, sizeof font);
    font.lfCharSet = DEFAULT_CHARSET;
    CopyText(font.lfFaceName, record.familyName, sizeof font.lfFaceName - 1);
    Search search{nullptr, &record, nullptr, false, undecided};
    ListingDC dc;
    Sys.EnumFontFamiliesExA(dc.Get(), &font, AcceptFace, reinterpret_cast<LPARAM>(&search), 0);
    return search.found ? 1 : 0;
  });
}

void WalkListedFaces(FONTENUMPROCA visitFace) {
  ListingDC dc;
  CurrentWalk = Walk{dc.Get(), visitFace};
  Sys.EnumFontFamiliesExA(dc.Get(), nullptr, VisitFamily, 0, 0);
  CurrentWalk = Walk{nullptr, nullptr};
}

void ReleaseListedFaceResources() { HeldListingDC.Reset(); }
