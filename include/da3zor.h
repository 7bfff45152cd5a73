// DA3ZOR.dll: font management for 32-bit Windows.
//
// The one header an application needs: the records the exports read and fill, the
// result codes, the format codes, the callback types and the 19 exports (stdcall,
// undecorated names). Link with libDA3ZOR.dll.a (mingw) or DA3ZOR.lib (Microsoft's
// linker), or load the DLL and take the exports by name with the pointer types below.
// All records are packed, little-endian, with the sizes and offsets checked here.
#ifndef DA3ZOR_H
#define DA3ZOR_H

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#define GX_API __stdcall
#else
#define GX_API
#endif

#pragma pack(push, 1)

// The request record of the array exports and of the single-request exports (44 bytes).
struct FontRequest {
  char FamilyName[32];       // NUL-terminated, at most 31 characters
  uint16_t Weight;           // 100..900; info requests: kAnyHeavyWeight, kAnyLightWeight
  uint8_t Italic;            // 0 upright, 1 italic
  uint8_t FormatCode;        // a format code or a request group (format_code below)
  uint32_t MetricsChecksum;  // info: wanted checksum, 0 any; metrics: receives the checksum
  int32_t Result;            // per-request result, written by the library
};

// The description of one face (1009 bytes). Bytes 0..68 are written at every level,
// the rest only at level 2.
struct FontDescription {
  char FamilyName[32];
  uint8_t FormatCode;
  uint8_t Italic;
  uint16_t Weight;
  uint8_t StyleClass;
  uint32_t MetricsChecksum;
  uint16_t AverageWidth;
  uint8_t Panose[10];
  uint32_t Coverage[3];
  uint8_t EmbeddingFlags;
  uint8_t Installed;
  uint16_t RecordIndex;  // the cursor of gxGetFont
  // Extended part, written only at level 2.
  char FullName[64];
  char StyleName[32];
  char FontFile[260];
  char MetricsFile[260];
  char ExtraFile[260];
  char VendorName[64];
};

// One face of the font database file, stored as is in the file (98 bytes).
struct FontRecord {
  uint16_t RecordIndex;
  char FamilyName[32];
  uint8_t FormatCode;
  uint8_t Italic;
  uint16_t Weight;
  uint8_t StyleClass;
  uint8_t Flags;
  uint8_t Installed;
  uint8_t SystemListed;
  uint32_t FamilyKey;
  uint32_t FullNameKey;
  uint32_t FilePathKey;
  uint16_t FileStamp;
  uint32_t StringOffset;
  uint8_t NamesLength;
  uint8_t PathLength;
  uint32_t WidthChecksum;
  uint32_t KernChecksum;
  uint8_t Panose[10];
  uint16_t AverageWidth;
  uint8_t InstalledByLibrary;
  uint8_t Reserved;
  uint32_t Coverage[3];
  uint8_t EmbeddingFlags;
  uint8_t VendorIndex;
};

// A stored record with its names and paths spelled out (974 bytes).
struct FontFileRecord {
  FontRecord Record;
  char FullName[64];
  char StyleName[32];
  char FilePath[260];
  char OutlinePath[260];
  char MultipleMasterPath[260];
};

#pragma pack(pop)

static_assert(sizeof(FontRequest) == 44, "FontRequest is 44 bytes");
static_assert(offsetof(FontRequest, FamilyName) == 0, "");
static_assert(offsetof(FontRequest, Weight) == 32, "");
static_assert(offsetof(FontRequest, Italic) == 34, "");
static_assert(offsetof(FontRequest, FormatCode) == 35, "");
static_assert(offsetof(FontRequest, MetricsChecksum) == 36, "");
static_assert(offsetof(FontRequest, Result) == 40, "");

static_assert(sizeof(FontDescription) == 1009, "FontDescription is 1009 bytes");
static_assert(offsetof(FontDescription, FormatCode) == 32, "");
static_assert(offsetof(FontDescription, Italic) == 33, "");
static_assert(offsetof(FontDescription, Weight) == 34, "");
static_assert(offsetof(FontDescription, StyleClass) == 36, "");
static_assert(offsetof(FontDescription, MetricsChecksum) == 37, "");
static_assert(offsetof(FontDescription, AverageWidth) == 41, "");
static_assert(offsetof(FontDescription, Panose) == 43, "");
static_assert(offsetof(FontDescription, Coverage) == 53, "");
static_assert(offsetof(FontDescription, EmbeddingFlags) == 65, "");
static_assert(offsetof(FontDescription, Installed) == 66, "");
static_assert(offsetof(FontDescription, RecordIndex) == 67, "");
static_assert(offsetof(FontDescription, FullName) == 69, "");
static_assert(offsetof(FontDescription, StyleName) == 133, "");
static_assert(offsetof(FontDescription, FontFile) == 165, "");
static_assert(offsetof(FontDescription, MetricsFile) == 425, "");
static_assert(offsetof(FontDescription, ExtraFile) == 685, "");
static_assert(offsetof(FontDescription, VendorName) == 945, "");

constexpr size_t kDescriptionBasicSize = 69;  // bytes 0..68, written at every level

static_assert(sizeof(FontRecord) == 98, "FontRecord is 98 bytes in the file");
static_assert(offsetof(FontRecord, RecordIndex) == 0, "");
static_assert(offsetof(FontRecord, FamilyName) == 2, "");
static_assert(offsetof(FontRecord, FormatCode) == 34, "");
static_assert(offsetof(FontRecord, Italic) == 35, "");
static_assert(offsetof(FontRecord, Weight) == 36, "");
static_assert(offsetof(FontRecord, StyleClass) == 38, "");
static_assert(offsetof(FontRecord, Flags) == 39, "");
static_assert(offsetof(FontRecord, Installed) == 40, "");
static_assert(offsetof(FontRecord, SystemListed) == 41, "");
static_assert(offsetof(FontRecord, FamilyKey) == 42, "");
static_assert(offsetof(FontRecord, FullNameKey) == 46, "");
static_assert(offsetof(FontRecord, FilePathKey) == 50, "");
static_assert(offsetof(FontRecord, FileStamp) == 54, "");
static_assert(offsetof(FontRecord, StringOffset) == 56, "");
static_assert(offsetof(FontRecord, NamesLength) == 60, "");
static_assert(offsetof(FontRecord, PathLength) == 61, "");
static_assert(offsetof(FontRecord, WidthChecksum) == 62, "");
static_assert(offsetof(FontRecord, KernChecksum) == 66, "");
static_assert(offsetof(FontRecord, Panose) == 70, "");
static_assert(offsetof(FontRecord, AverageWidth) == 80, "");
static_assert(offsetof(FontRecord, InstalledByLibrary) == 82, "");
static_assert(offsetof(FontRecord, Reserved) == 83, "");
static_assert(offsetof(FontRecord, Coverage) == 84, "");
static_assert(offsetof(FontRecord, EmbeddingFlags) == 96, "");
static_assert(offsetof(FontRecord, VendorIndex) == 97, "");

static_assert(sizeof(FontFileRecord) == 974, "FontFileRecord is 974 bytes");
static_assert(offsetof(FontFileRecord, FullName) == 98, "");
static_assert(offsetof(FontFileRecord, StyleName) == 162, "");
static_assert(offsetof(FontFileRecord, FilePath) == 194, "");
static_assert(offsetof(FontFileRecord, OutlinePath) == 454, "");
static_assert(offsetof(FontFileRecord, MultipleMasterPath) == 714, "");

// Flags bits of a FontRecord.
namespace record_flags {
constexpr uint8_t Discarded = 0x02;
constexpr uint8_t Hidden = 0x04;
constexpr uint8_t OutlineInParentFolder = 0x20;
constexpr uint8_t OnRemovableDrive = 0x40;
constexpr uint8_t OnNetworkDrive = 0x80;
}  // namespace record_flags

// StyleClass bits.
namespace style_class {
constexpr uint8_t Decorative = 0x01;
constexpr uint8_t Unclassified = 0x02;
constexpr uint8_t Monospaced = 0x04;
constexpr uint8_t Serif = 0x08;
constexpr uint8_t Script = 0x10;
constexpr uint8_t SansSerif = 0x20;
constexpr uint8_t Symbol = 0x40;
}  // namespace style_class

// Weights of an info request that stand for a weight range.
constexpr uint16_t kAnyHeavyWeight = 0xFFFE;  // any weight above 550
constexpr uint16_t kAnyLightWeight = 0xFFFF;  // any weight of 550 or less

// Format codes of records, and the masks and request groups built from their bits.
// A record matches a mask when its code AND the mask is not 0.
namespace format_code {
constexpr uint8_t Type1 = 17;                // ".pfm" metrics + ".pfb" outline
constexpr uint8_t Type1MultipleMaster = 18;  // ".pfm", ".pfb" and ".mmm"
constexpr uint8_t Type1Pss = 20;             // ".pfm" + ".pss" outline
constexpr uint8_t TrueType = 32;
constexpr uint8_t OpenTypeTT = 65;           // OpenType, TrueType outlines
constexpr uint8_t OpenTypePS = 66;           // OpenType, PostScript (CFF) outlines
constexpr uint8_t Type1Group = 0x10;         // mask: every Type 1 code
constexpr uint8_t TrueTypeGroup = 0x20;      // mask: TrueType
constexpr uint8_t OpenTypeGroup = 0x40;      // mask: every OpenType code (64)
constexpr uint8_t TrueTypeElseType1 = 31;    // request: TrueType, else Type 1
constexpr uint8_t Type1ElseTrueType = 47;    // request: Type 1, else TrueType
constexpr uint8_t OpenTypeElseTrueType = 79; // request: OpenType, else TrueType
constexpr uint8_t Any = 255;                 // mask or request: any format
}  // namespace format_code

// Result codes: 0 success, negative failures, a few positive answers.
namespace result {
constexpr int32_t Ok = 0;
constexpr int32_t Fault = -1;                // fault caught by a guard
constexpr int32_t NoMatch = -2;              // no record matches family, format and style
constexpr int32_t RequestsFailed = -3;       // an array request failed; chooser cannot be shown
constexpr int32_t Missing = -5;              // database or Type 1 manager (function) missing
constexpr int32_t NoFamilyName = -6;
constexpr int32_t NoRecord = -7;             // no record handed in, or output not filled
constexpr int32_t FileNotFound = -8;
constexpr int32_t Type1ManagerAbsent = -9;
constexpr int32_t NoDatabaseMemory = -10;
constexpr int32_t WriteFailed = -11;
constexpr int32_t NoDatabasePath = -12;      // also: operation needs the library's own database
constexpr int32_t NotAFontFile = -13;
constexpr int32_t InstallFailed = -101;
constexpr int32_t FontFileMissing = -102;
constexpr int32_t CopyFailed = -103;
constexpr int32_t CompressedTrueType = -106;
constexpr int32_t NotFontData = -301;        // gxGetFontData: path is not a font file
constexpr int32_t UnreadableFont = -302;
constexpr int32_t AddingStopped = -401;
constexpr int32_t ChooserCancelled = -501;
constexpr int32_t DiskPromptCancelled = 2;
constexpr int32_t RemovableFileMissing = 5;

// The meaning of a code in words, for messages.
inline const char* Name(int32_t code) {
  switch (code) {
    case Ok: return "ok";
    case Fault: return "fault";
    case NoMatch: return "no matching record";
    case RequestsFailed: return "requests failed";
    case Missing: return "database or Type 1 manager missing";
    case NoFamilyName: return "no family name";
    case NoRecord: return "no record or output not filled";
    case FileNotFound: return "font file not found";
    case Type1ManagerAbsent: return "Type 1 manager absent";
    case NoDatabaseMemory: return "no memory for the database";
    case WriteFailed: return "writing the database failed";
    case NoDatabasePath: return "no database path or not the library's own database";
    case NotAFontFile: return "not a recognised font file";
    case InstallFailed: return "installing or removing failed";
    case FontFileMissing: return "a file of the font is missing";
    case CopyFailed: return "destination cannot be made or file not copied";
    case CompressedTrueType: return "compressed TrueType file";
    case NotFontData: return "not a font file";
    case UnreadableFont: return "font file unreadable or format not supported";
    case AddingStopped: return "stopped by the progress callback";
    case ChooserCancelled: return "chooser cancelled";
    case DiskPromptCancelled: return "disk prompt cancelled";
    case RemovableFileMissing: return "file on removable drive missing";
    default: return "unknown result";
  }
}
}  // namespace result

// gxGetCapabilities answers the database mode.
namespace database_mode {
constexpr int32_t None = 0;
constexpr int32_t Shared = 1;  // the main application's Glyphex.fdb
constexpr int32_t Own = 2;     // the library's FontData.fdb in the Windows directory
}  // namespace database_mode

// Directions of gxGetFont.
namespace cursor_direction {
constexpr int32_t First = 0;
constexpr int32_t Next = 1;
constexpr int32_t Previous = 2;
constexpr int32_t NextFamily = 3;
constexpr int32_t PreviousFamily = 4;
}  // namespace cursor_direction

extern "C" {
// Called for every face of an enumeration; the description is valid during the call only.
// Answer 0 to stop.
typedef int32_t(GX_API* EnumCallback)(const FontDescription* description, uint32_t value);
// gxAddFontFiles: destinationFolder is a caller-owned buffer of 260 characters (or null);
// it receives a trailing backslash when it lacks one.
// Called once per path of gxAddFontFiles, after its work: the path as listed, its result,
// the size of the font's files. Answer 0 to stop.
typedef int32_t(GX_API* ProgressCallback)(const char* path, int32_t result, uint32_t size, uint32_t value);

#define DA3ZOR_EXPORT_LIST(X)                                                                              \
  X(gxAddFontFiles, (const char* pathList, char* destinationFolder, uint32_t install,           \
                     uint32_t enter, ProgressCallback progress, uint32_t value))                       \
  X(gxChooseFont, (void* ownerWindow, FontRequest* request))                                           \
  X(gxDeletePartialDBFont, (const char* familyName, uint32_t formatMask, uint32_t weight, uint32_t italic)) \
  X(gxEnumFontFamilies, (const char* familyName, int32_t level, uint32_t formatMask, EnumCallback callback, \
                         uint32_t value))                                                              \
  X(gxEnumFonts, (int32_t level, uint32_t formatMask, EnumCallback callback, uint32_t value))          \
  X(gxGetCapabilities, (uint32_t* type1ManagerVersion))                                                \
  X(gxGetFont, (int32_t direction, int32_t level, FontDescription* description))                       \
  X(gxGetFontData, (const char* path, int32_t level, FontDescription* description))                    \
  X(gxGetFontInfo, (const char* familyName, uint32_t formatMask, uint32_t weight, uint32_t italic,      \
                    uint32_t metricsChecksum, FontDescription* description))                           \
  X(gxGetFontInfoIndirect, (FontRequest* requests, int32_t count, FontDescription* descriptions))      \
  X(gxGetMetricsData, (const char* familyName, uint32_t formatCode, uint32_t weight, uint32_t italic,   \
                       uint32_t* metricsChecksum))                                                     \
  X(gxGetMetricsDataIndirect, (FontRequest* requests, int32_t count))                                  \
  X(gxGetTotalFileSize, (const char* pathList, uint32_t* total))                                       \
  X(gxInstallFontFamily, (const char* familyName, uint32_t formatCode, uint32_t unregistered,          \
                          const char* diskPrompt))                                                     \
  X(gxInstallFontFamilyIndirect, (FontRequest* requests, int32_t count, uint32_t unregistered,         \
                                  const char* diskPrompt))                                             \
  X(gxRefreshDataBase, ())                                                                             \
  X(gxRemoveFontFamily, (const char* familyName, uint32_t formatCode, uint32_t unregistered))          \
  X(gxRemoveFontFamilyIndirect, (FontRequest* requests, int32_t count, uint32_t unregistered))         \
  X(gxRemoveProcessFonts, ())

// The exports, and for each a pointer type gxNameFn for GetProcAddress.
#define DA3ZOR_DECLARE_EXPORT(name, params) \
  int32_t GX_API name params;               \
  typedef int32_t(GX_API* name##Fn) params;
DA3ZOR_EXPORT_LIST(DA3ZOR_DECLARE_EXPORT)
#undef DA3ZOR_DECLARE_EXPORT
}  // extern "C"

// Disk-prompt text of gxInstallFontFamily that rules out prompting.
#define GX_NEVER_PROMPT (reinterpret_cast<const char*>(-1))

#endif  // DA3ZOR_H
