// The faces that Windows lists: what kind of face a listed one is, finding listed faces,
// and the device contexts they are listed on. Every module asks here; each rule that
// combines the font type and the NTM_ flags has its own name, because the callers'
// rules differ on purpose. Every listing is made on one memory DC that the process keeps
// (the listing DC), or on the screen's DC where no memory DC can be made.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

struct ListedFace {
  ENUMLOGFONTA font;        // lfFaceName, weight, italic; elfFullName, elfStyle
  NEWTEXTMETRICA metrics;   // ntmFlags, tmDigitizedAspectY
  DWORD fontType;           // TRUETYPE_FONTTYPE, DEVICE_FONTTYPE, ...
};

// --- kinds ---------------------------------------------------------------------------
// The Type 1 kind of removal and of a family's kind (it covers codes 17, 18 and 20).
constexpr uint8_t kType1Kind = 16;

// How the refresh handles a listed face: the OpenType flags first, then the Type 1 flags
// or a device font, then a TrueType font; anything else (raster fonts) is passed over.
enum class RefreshKind { None, TrueType, Type1 };
RefreshKind RefreshKindOf(DWORD fontType, uint32_t ntmFlags);

// True when the face carries the flag of the wanted format code (TrueType: font type 4);
// an unknown code is carried by no face. The first part of FormatFitsListed.
bool FaceCarriesFormat(uint8_t formatCode, DWORD fontType, uint32_t ntmFlags);

// True when every flag the face carries is that of formatCode: a face without flags and
// of another font type imposes nothing. The installed-face search of the metrics.
bool FaceFlagsAllowFormat(uint8_t formatCode, DWORD fontType, uint32_t ntmFlags);

// The kind by which removal matches a listed face: 66, 65, kType1Kind, 32, or 0 for none.
uint8_t RemovalKindOf(DWORD fontType, uint32_t ntmFlags);

// The kind of a family by its first listed face: 32, kType1Kind, or 0.
uint8_t FamilyKindOf(const ListedFace& first);

// --- finding listed faces -----------------------------------------------------------
// The listed faces of familyName (EnumFontFamiliesA on the listing DC) in the order the
// system reports them, at most maxFaces (0: every face), into faces. An empty or missing
// name lists nothing (it would list every family). False when memory ran out: faces then
// holds those listed before.
bool ListFamilyFaces(const char* familyName, size_t maxFaces, std::vector<ListedFace>* faces);

// --- which listed face a record is: the one rule --------------------------------------
// The outlines of a face. A record tells them by its code (66 PostScript; 17, 18, 20 Type
// 1) and, for the sfnt codes 32 and 65 (unsigned and signed files alike), by its file's
// own sfnt version (fontfile/installed_files.h); Unknown when nothing tells.
enum class FaceOutlines : uint8_t { Unknown, TrueType, PostScript, Type1 };

// The outlines of a listed face: PostScript with NTM_PS_OPENTYPE, TrueType for font type 4
// without it (whether or not NTM_TT_OPENTYPE is set: some systems never set it), Type 1 for
// the Type 1 flags or a device font.
FaceOutlines ListedOutlines(DWORD fontType, uint32_t ntmFlags);

// What a record says of its face, as far as its listing goes.
struct RecordedFace {
  char familyName[LF_FACESIZE] = {};  // at most 31 characters, as the system lists them
  uint32_t weight = 0;               // the live check: 0 accepts any
  bool italic = false;
  uint8_t formatCode = 0;            // the live check: 0 accepts any
  FaceOutlines outlines = FaceOutlines::Unknown;
  uint32_t fullNameKey = 0;          // FamilyKey of the record's full name; 0: none
};

// The format part of the rule: the face carries the flag of the record's code (the table of
// FaceCarriesFormat), or, for an sfnt record (32, 65, 66), the record's outlines are the
// listed face's (a signed CFF file reads as 65, an unsigned one as 32).
bool FormatFitsListed(uint8_t formatCode, FaceOutlines outlines, DWORD fontType, uint32_t ntmFlags);

// The whole rule: the format fits, and either weight (0: any) and italic state agree, or
// the listed face's full name is the record's (nameKey: FamilyKey of the listed full name,
// or of its English full name where the system lists localized names). Weights above 550
// without the bold bit are listed at 400 on some systems and at their own weight on others.
bool ListedFaceIs(const RecordedFace& record, const LOGFONTA& listed, uint32_t nameKey, DWORD fontType,
                  uint32_t ntmFlags);

// FamilyKey of a listed text, as the records' keys are made.
uint32_t ListedNameKey(const char* text);

// True when the system lists a face of the record's family whose kind fits its format
// (FormatFitsListed, with what the record tells of its outlines; weight and italic state
// are not considered): the installers' per-process list and the chooser's marks.
bool IsFamilyFormatInstalled(const RecordedFace& record);

struct ListedFaceQuery {
  const char* familyName;  // at most 31 characters are used
  uint32_t weight;         // compared with lfWeight exactly, unless anyWeightWhenZero and 0
  bool anyWeightWhenZero;
  bool italic;
  uint8_t formatCode;      // matched by FaceFlagsAllowFormat
  LONG requestedWeight;    // lfWeight and lfItalic of the LOGFONT handed to the system
  BYTE requestedItalic;
};

// The first face that EnumFontFamiliesExA (any character set) lists for the query,
// copied into out when given. True when one was found. An empty name finds nothing.
bool FindListedFace(const ListedFaceQuery& query, ENUMLOGFONTA* out);

// 1 when Windows lists a face of the family (at most 31 characters) with that weight
// (0: any), italic state and format code (0: any), else 0. The live check.
int IsFaceInstalled(const char* familyName, uint32_t weight, uint32_t italic, uint8_t formatCode);
// The live check of a record: 1 when a listed face of its family is the record's face
// (ListedFaceIs, with the listed full name), else 0. undecided, when given, receives the
// listed faces that only their English names could make the record's: of a fitting format
// and the record's italic state, listed under another family name than the record's (a
// localized listing) and at another weight.
int IsFaceInstalled(const RecordedFace& record, std::vector<ListedFace>* undecided = nullptr);

// --- the listed font itself ----------------------------------------------------------
// The bytes of one table (tag as GetFontData takes it) of a listed face, read from the
// font the system picks for its logical font on the listing DC; fullName is the listed
// full name. The pick must be the listed face (its full name the same): a font mapper may
// pick a neighbour of the family for a weight it lists otherwise. False when no font can
// be made or selected, the pick is another face, or it has no such table.
bool ReadListedFontTable(const LOGFONTA& listed, const char* fullName, DWORD tag, std::vector<uint8_t>* bytes);
constexpr DWORD kNameTableTag = 0x656D616E;  // 'name', as GetFontData takes a tag

// --- the walk of every face -----------------------------------------------------------
// Every face of every family on the listing DC: the outer enumeration lists the families
// (once per character set), and for each one the inner enumeration hands its faces to
// visitFace (LPARAM 0), which the caller passes here. Not reentrant.
void WalkListedFaces(FONTENUMPROCA visitFace);

// Frees the device context the listings keep for the process (process detach, tests).
void ReleaseListedFaceResources();
