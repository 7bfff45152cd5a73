/* DA3ZOR.dll: font management for 32-bit Windows.
 *
 * The one header an application needs: the records the exports read and fill, the
 * result codes, the format codes, the callback types and the 19 exports (stdcall,
 * undecorated names). It compiles as C (C89 and later) and as C++; the C++ names (result::,
 * format_code::, ...) are the same numbers as the GX_ constants and exist only in C++.
 * Link with libDA3ZOR.dll.a (mingw) or DA3ZOR.lib (Microsoft's linker), or load the DLL
 * and take the exports by name with the pointer types below. All records are packed,
 * little-endian, with the sizes and offsets checked here. Programs that read the font
 * database file itself (.fdb) include da3zor_fdb.h instead.
 */
#ifndef DA3ZOR_H
#define DA3ZOR_H

#include <stddef.h>
#include <stdint.h>

/* The version of the library this header belongs to: the one source of the numbers, which
 * the build reads from here for the DLL's version resource and the release kit's name.
 * The header needs C89 with <stdint.h> (any compiler of the last decade has it), or C++11
 * (its C++ names are constexpr). */
#define DA3ZOR_VERSION_MAJOR 1
#define DA3ZOR_VERSION_MINOR 0
#define DA3ZOR_VERSION_PATCH 0
#define DA3ZOR_STRINGIZE_(n) #n
#define DA3ZOR_STRINGIZE(n) DA3ZOR_STRINGIZE_(n)
#define DA3ZOR_VERSION_STRING \
  DA3ZOR_STRINGIZE(DA3ZOR_VERSION_MAJOR) "." DA3ZOR_STRINGIZE(DA3ZOR_VERSION_MINOR) "." \
  DA3ZOR_STRINGIZE(DA3ZOR_VERSION_PATCH)
#if defined(__cplusplus) && (defined(_MSC_VER) ? _MSC_VER < 1900 : __cplusplus < 201103L)
#error "da3zor.h needs C++11 or later in C++ (it uses constexpr): compile with -std=c++11 or newer"
#endif

/* The calling convention of every export and callback. */
#if defined(_WIN32)
#define GX_API __stdcall
#else
#define GX_API
#endif

/* A layout check that C99 and C++ both accept: a false condition makes an array of
 * negative size, and the compiler names the check in its message. */
#define GX_LAYOUT_CHECK(name, condition) typedef char gx_layout_check_##name[(condition) ? 1 : -1]
#define GX_OFFSET_CHECK(type, field, offset) GX_LAYOUT_CHECK(type##_##field, offsetof(type, field) == (offset))

#pragma pack(push, 1)

/* The request record of the array exports and of the single-request exports (44 bytes). */
typedef struct FontRequest {
  char FamilyName[32];       /* NUL-terminated, at most 31 characters */
  uint16_t Weight;           /* 100..900; info requests: GX_ANY_HEAVY_WEIGHT, GX_ANY_LIGHT_WEIGHT */
  uint8_t Italic;            /* 0 upright, 1 italic */
  uint8_t FormatCode;        /* a format code or a request group (GX_FORMAT_...) */
  uint32_t MetricsChecksum;  /* info: wanted checksum, 0 any; metrics: receives the checksum */
  int32_t Result;            /* per-request result, written by the library */
} FontRequest;

/* The description of one face (1009 bytes). Bytes 0..68 are written at every level,
 * the rest only at level 2. */
typedef struct FontDescription {
  char FamilyName[32];
  uint8_t FormatCode;
  uint8_t Italic;
  uint16_t Weight;
  uint8_t StyleClass;       /* one GX_STYLE_... bit */
  uint32_t MetricsChecksum;
  uint16_t AverageWidth;    /* 1/4096 em */
  uint8_t Panose[10];
  uint32_t Coverage[3];
  uint8_t EmbeddingFlags;
  uint8_t Installed;
  uint16_t RecordIndex;     /* the cursor of gxGetFont */
  /* Extended part, written only at level 2. */
  char FullName[64];
  char StyleName[32];
  char FontFile[260];
  char MetricsFile[260];
  char ExtraFile[260];
  char VendorName[64];
} FontDescription;

#pragma pack(pop)

GX_LAYOUT_CHECK(FontRequest_size, sizeof(FontRequest) == 44);
GX_OFFSET_CHECK(FontRequest, FamilyName, 0);
GX_OFFSET_CHECK(FontRequest, Weight, 32);
GX_OFFSET_CHECK(FontRequest, Italic, 34);
GX_OFFSET_CHECK(FontRequest, FormatCode, 35);
GX_OFFSET_CHECK(FontRequest, MetricsChecksum, 36);
GX_OFFSET_CHECK(FontRequest, Result, 40);

GX_LAYOUT_CHECK(FontDescription_size, sizeof(FontDescription) == 1009);
GX_OFFSET_CHECK(FontDescription, FormatCode, 32);
GX_OFFSET_CHECK(FontDescription, Italic, 33);
GX_OFFSET_CHECK(FontDescription, Weight, 34);
GX_OFFSET_CHECK(FontDescription, StyleClass, 36);
GX_OFFSET_CHECK(FontDescription, MetricsChecksum, 37);
GX_OFFSET_CHECK(FontDescription, AverageWidth, 41);
GX_OFFSET_CHECK(FontDescription, Panose, 43);
GX_OFFSET_CHECK(FontDescription, Coverage, 53);
GX_OFFSET_CHECK(FontDescription, EmbeddingFlags, 65);
GX_OFFSET_CHECK(FontDescription, Installed, 66);
GX_OFFSET_CHECK(FontDescription, RecordIndex, 67);
GX_OFFSET_CHECK(FontDescription, FullName, 69);
GX_OFFSET_CHECK(FontDescription, StyleName, 133);
GX_OFFSET_CHECK(FontDescription, FontFile, 165);
GX_OFFSET_CHECK(FontDescription, MetricsFile, 425);
GX_OFFSET_CHECK(FontDescription, ExtraFile, 685);
GX_OFFSET_CHECK(FontDescription, VendorName, 945);

#define GX_DESCRIPTION_BASIC_SIZE 69 /* bytes 0..68, written at every level */

/* StyleClass bits. */
#define GX_STYLE_DECORATIVE 0x01
#define GX_STYLE_UNCLASSIFIED 0x02
#define GX_STYLE_MONOSPACED 0x04
#define GX_STYLE_SERIF 0x08
#define GX_STYLE_SCRIPT 0x10
#define GX_STYLE_SANS_SERIF 0x20
#define GX_STYLE_SYMBOL 0x40

/* Weights of an info request that stand for a weight range. */
#define GX_ANY_HEAVY_WEIGHT 0xFFFE /* any weight above 550 */
#define GX_ANY_LIGHT_WEIGHT 0xFFFF /* any weight of 550 or less */

/* Format codes of faces, and the masks and request groups built from their bits.
 * A face matches a mask when its code AND the mask is not 0. */
#define GX_FORMAT_TYPE1 17                  /* ".pfm" metrics + ".pfb" outline */
#define GX_FORMAT_TYPE1_MULTIPLE_MASTER 18  /* ".pfm", ".pfb" and ".mmm" */
#define GX_FORMAT_TYPE1_PSS 20              /* ".pfm" + ".pss" outline */
#define GX_FORMAT_TRUETYPE 32
#define GX_FORMAT_OPENTYPE_TT 65            /* OpenType, TrueType outlines */
#define GX_FORMAT_OPENTYPE_PS 66            /* OpenType, PostScript (CFF) outlines */
#define GX_FORMAT_TYPE1_GROUP 0x10          /* mask: every Type 1 code */
#define GX_FORMAT_TRUETYPE_GROUP 0x20       /* mask: TrueType */
#define GX_FORMAT_OPENTYPE_GROUP 0x40       /* mask: every OpenType code (64) */
#define GX_FORMAT_TRUETYPE_ELSE_TYPE1 31    /* request: TrueType, else Type 1 */
#define GX_FORMAT_TYPE1_ELSE_TRUETYPE 47    /* request: Type 1, else TrueType */
#define GX_FORMAT_OPENTYPE_ELSE_TRUETYPE 79 /* request: OpenType, else TrueType */
#define GX_FORMAT_ANY 255                   /* mask or request: any format */

/* Result codes: 0 success, negative failures, a few positive answers. */
#define GX_RESULT_OK 0
#define GX_RESULT_FAULT (-1)                  /* fault caught by a guard */
#define GX_RESULT_NO_MATCH (-2)               /* no record matches family, format and style */
#define GX_RESULT_REQUESTS_FAILED (-3)        /* an array request failed; chooser cannot be shown */
#define GX_RESULT_MISSING (-5)                /* database or Type 1 manager (function) missing */
#define GX_RESULT_NO_FAMILY_NAME (-6)
#define GX_RESULT_NO_RECORD (-7)              /* no record handed in, or output not filled */
#define GX_RESULT_FILE_NOT_FOUND (-8)
#define GX_RESULT_TYPE1_MANAGER_ABSENT (-9)
#define GX_RESULT_NO_DATABASE_MEMORY (-10)
#define GX_RESULT_WRITE_FAILED (-11)
#define GX_RESULT_NO_DATABASE_PATH (-12)      /* also: operation needs the library's own database */
#define GX_RESULT_NOT_A_FONT_FILE (-13)
#define GX_RESULT_INSTALL_FAILED (-101)
#define GX_RESULT_FONT_FILE_MISSING (-102)
#define GX_RESULT_COPY_FAILED (-103)
#define GX_RESULT_COLLECTION_IN_USE (-104)   /* removal: the family's collection file holds other installed families */
#define GX_RESULT_COMPRESSED_TRUETYPE (-106)
#define GX_RESULT_NOT_FONT_DATA (-301)        /* gxGetFontData: path is not a font file */
#define GX_RESULT_UNREADABLE_FONT (-302)
#define GX_RESULT_ADDING_STOPPED (-401)
#define GX_RESULT_CHOOSER_CANCELLED (-501)
#define GX_RESULT_DISK_PROMPT_CANCELLED 2
#define GX_RESULT_REMOVABLE_FILE_MISSING 5

/* gxGetCapabilities answers the database mode. */
#define GX_DATABASE_NONE 0
#define GX_DATABASE_SHARED 1 /* the main application's Glyphex.fdb */
#define GX_DATABASE_OWN 2    /* the library's FontData.fdb in the Windows directory */

/* Directions of gxGetFont. */
#define GX_CURSOR_FIRST 0
#define GX_CURSOR_NEXT 1
#define GX_CURSOR_PREVIOUS 2
#define GX_CURSOR_NEXT_FAMILY 3
#define GX_CURSOR_PREVIOUS_FAMILY 4

/* Disk-prompt text of gxInstallFontFamily that rules out prompting. */
#ifdef __cplusplus
#define GX_NEVER_PROMPT (reinterpret_cast<const char*>(-1))
#else
#define GX_NEVER_PROMPT ((const char*)(intptr_t)-1)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Called for every face of an enumeration; the description is valid during the call only.
 * Answer 0 to stop. */
typedef int32_t(GX_API* EnumCallback)(const FontDescription* description, uint32_t value);
/* Called once per path of gxAddFontFiles, after its work: the path as listed, its result,
 * the size of the font's files. Answer 0 to stop. */
typedef int32_t(GX_API* ProgressCallback)(const char* path, int32_t result, uint32_t size, uint32_t value);

/* X(name, parameters) for each export, in the order of their ordinals. gxAddFontFiles:
 * destinationFolder is a caller-owned buffer of 260 characters (or null); it receives a
 * trailing backslash when it lacks one. gxGetFontData: a collection (.ttc, .otc) is
 * described by its first face, and a path ending in "|N" names face N (from 0; -301 when
 * the file holds no such face). */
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
  X(gxRefreshDataBase, (void))                                                                         \
  X(gxRemoveFontFamily, (const char* familyName, uint32_t formatCode, uint32_t unregistered))          \
  X(gxRemoveFontFamilyIndirect, (FontRequest* requests, int32_t count, uint32_t unregistered))         \
  X(gxRemoveProcessFonts, (void))

/* The exports, and for each a pointer type gxNameFn for GetProcAddress. */
#define DA3ZOR_DECLARE_EXPORT(name, params) \
  int32_t GX_API name params;               \
  typedef int32_t(GX_API* name##Fn) params;
DA3ZOR_EXPORT_LIST(DA3ZOR_DECLARE_EXPORT)
#undef DA3ZOR_DECLARE_EXPORT

#ifdef __cplusplus
} /* extern "C" */

/* C++ names of the same constants. */
constexpr size_t kDescriptionBasicSize = GX_DESCRIPTION_BASIC_SIZE;
constexpr uint16_t kAnyHeavyWeight = GX_ANY_HEAVY_WEIGHT;
constexpr uint16_t kAnyLightWeight = GX_ANY_LIGHT_WEIGHT;

namespace style_class {
constexpr uint8_t Decorative = GX_STYLE_DECORATIVE;
constexpr uint8_t Unclassified = GX_STYLE_UNCLASSIFIED;
constexpr uint8_t Monospaced = GX_STYLE_MONOSPACED;
constexpr uint8_t Serif = GX_STYLE_SERIF;
constexpr uint8_t Script = GX_STYLE_SCRIPT;
constexpr uint8_t SansSerif = GX_STYLE_SANS_SERIF;
constexpr uint8_t Symbol = GX_STYLE_SYMBOL;
}  // namespace style_class

namespace format_code {
constexpr uint8_t Type1 = GX_FORMAT_TYPE1;
constexpr uint8_t Type1MultipleMaster = GX_FORMAT_TYPE1_MULTIPLE_MASTER;
constexpr uint8_t Type1Pss = GX_FORMAT_TYPE1_PSS;
constexpr uint8_t TrueType = GX_FORMAT_TRUETYPE;
constexpr uint8_t OpenTypeTT = GX_FORMAT_OPENTYPE_TT;
constexpr uint8_t OpenTypePS = GX_FORMAT_OPENTYPE_PS;
constexpr uint8_t Type1Group = GX_FORMAT_TYPE1_GROUP;
constexpr uint8_t TrueTypeGroup = GX_FORMAT_TRUETYPE_GROUP;
constexpr uint8_t OpenTypeGroup = GX_FORMAT_OPENTYPE_GROUP;
constexpr uint8_t TrueTypeElseType1 = GX_FORMAT_TRUETYPE_ELSE_TYPE1;
constexpr uint8_t Type1ElseTrueType = GX_FORMAT_TYPE1_ELSE_TRUETYPE;
constexpr uint8_t OpenTypeElseTrueType = GX_FORMAT_OPENTYPE_ELSE_TRUETYPE;
constexpr uint8_t Any = GX_FORMAT_ANY;
}  // namespace format_code

namespace result {
constexpr int32_t Ok = GX_RESULT_OK;
constexpr int32_t Fault = GX_RESULT_FAULT;
constexpr int32_t NoMatch = GX_RESULT_NO_MATCH;
constexpr int32_t RequestsFailed = GX_RESULT_REQUESTS_FAILED;
constexpr int32_t Missing = GX_RESULT_MISSING;
constexpr int32_t NoFamilyName = GX_RESULT_NO_FAMILY_NAME;
constexpr int32_t NoRecord = GX_RESULT_NO_RECORD;
constexpr int32_t FileNotFound = GX_RESULT_FILE_NOT_FOUND;
constexpr int32_t Type1ManagerAbsent = GX_RESULT_TYPE1_MANAGER_ABSENT;
constexpr int32_t NoDatabaseMemory = GX_RESULT_NO_DATABASE_MEMORY;
constexpr int32_t WriteFailed = GX_RESULT_WRITE_FAILED;
constexpr int32_t NoDatabasePath = GX_RESULT_NO_DATABASE_PATH;
constexpr int32_t NotAFontFile = GX_RESULT_NOT_A_FONT_FILE;
constexpr int32_t InstallFailed = GX_RESULT_INSTALL_FAILED;
constexpr int32_t FontFileMissing = GX_RESULT_FONT_FILE_MISSING;
constexpr int32_t CopyFailed = GX_RESULT_COPY_FAILED;
constexpr int32_t CollectionInUse = GX_RESULT_COLLECTION_IN_USE;
constexpr int32_t CompressedTrueType = GX_RESULT_COMPRESSED_TRUETYPE;
constexpr int32_t NotFontData = GX_RESULT_NOT_FONT_DATA;
constexpr int32_t UnreadableFont = GX_RESULT_UNREADABLE_FONT;
constexpr int32_t AddingStopped = GX_RESULT_ADDING_STOPPED;
constexpr int32_t ChooserCancelled = GX_RESULT_CHOOSER_CANCELLED;
constexpr int32_t DiskPromptCancelled = GX_RESULT_DISK_PROMPT_CANCELLED;
constexpr int32_t RemovableFileMissing = GX_RESULT_REMOVABLE_FILE_MISSING;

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
    case CollectionInUse: return "the collection file holds other installed families";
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

namespace database_mode {
constexpr int32_t None = GX_DATABASE_NONE;
constexpr int32_t Shared = GX_DATABASE_SHARED;
constexpr int32_t Own = GX_DATABASE_OWN;
}  // namespace database_mode

namespace cursor_direction {
constexpr int32_t First = GX_CURSOR_FIRST;
constexpr int32_t Next = GX_CURSOR_NEXT;
constexpr int32_t Previous = GX_CURSOR_PREVIOUS;
constexpr int32_t NextFamily = GX_CURSOR_NEXT_FAMILY;
constexpr int32_t PreviousFamily = GX_CURSOR_PREVIOUS_FAMILY;
}  // namespace cursor_direction
#endif /* __cplusplus */

#endif /* DA3ZOR_H */
