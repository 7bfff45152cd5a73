/* A program linked against an import library of DA3ZOR.dll (no LoadLibraryA): the loader
 * binds the exports at start. It calls every export on a fresh machine without the main
 * application and without the Type 1 manager, with one font file (the fixture
 * "Gxinst Alpha", TrueType, weight 400), and checks what they answer. It is C99;
 * import_client.cpp compiles it as C++ as well, where a last step uses the C++ names.
 * Exit code 0 when every check holds, else 16 x the step's number + the check's number.
 * Built with DA3ZOR_BARE_ENTRY it runs without any C run-time (no printing). */
#include "da3zor.h"
#include "import_client_font.h" /* IMPORT_CLIENT_FONT: the font file as a Windows path */

#ifndef DA3ZOR_BARE_ENTRY
#include <stdio.h>
#include <string.h>
#endif

#define FAMILY "Gxinst Alpha"
#define WEIGHT 400
#define FONT_LIST IMPORT_CLIENT_FONT "\0" /* one path, then the empty text that ends a list */
#define ADDED_FILE "C:\\kit import\\alpha.ttf"
#define STALE_WINDOW ((void*)(intptr_t)0x7ff00000)

#define CHECK(number, condition) \
  do {                           \
    if (!(condition)) return (number); \
  } while (0)

#ifdef DA3ZOR_BARE_ENTRY
/* Without a run-time, the compiler's own calls for clearing and copying records land here. */
#ifdef __cplusplus
extern "C" {
#endif
void* memset(void* to, int value, size_t size) {
  unsigned char* p = (unsigned char*)to;
  while (size--) *p++ = (unsigned char)value;
  return to;
}
void* memcpy(void* to, const void* from, size_t size) {
  unsigned char* p = (unsigned char*)to;
  const unsigned char* q = (const unsigned char*)from;
  while (size--) *p++ = *q++;
  return to;
}
#ifdef __cplusplus
}
#endif
#endif

static int TextEquals(const char* a, const char* b) {
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

static void CopyText(char* to, const char* from) {
  while ((*to++ = *from++) != 0) {
  }
}

static FontRequest Request(const char* family, uint16_t weight, uint8_t format) {
  FontRequest r;
  memset(&r, 0, sizeof r);
  CopyText(r.FamilyName, family);
  r.Weight = weight;
  r.FormatCode = format;
  return r;
}

/* What earlier steps learnt. Records are static: the bare build has no stack probes. */
static FontDescription Description;
static uint32_t FontSize;
static uint32_t MetricsChecksum;

/* Calls of the callbacks. */
static struct {
  int calls;
  const char* path;
  int32_t result;
  uint32_t size, value;
  char family[32], fontFile[260];
} Seen;

static void Forget(void) { memset(&Seen, 0, sizeof Seen); }

static int32_t GX_API Progress(const char* path, int32_t result, uint32_t size, uint32_t value) {
  ++Seen.calls;
  Seen.path = path;
  Seen.result = result;
  Seen.size = size;
  Seen.value = value;
  return 1;
}

/* Answers the caller's value, so that the enumeration's result shows it. */
static int32_t GX_API Face(const FontDescription* d, uint32_t value) {
  ++Seen.calls;
  CopyText(Seen.family, d->FamilyName);
  CopyText(Seen.fontFile, d->FontFile);
  return (int32_t)value;
}

static int Capabilities(void) {
  uint32_t version = 12345;
  CHECK(1, gxGetCapabilities(&version) == GX_DATABASE_OWN);
  CHECK(2, version == 0);
  CHECK(3, gxGetCapabilities(NULL) == GX_DATABASE_OWN);
  CHECK(4, gxRefreshDataBase() == GX_RESULT_OK);
  return 0;
}

static int FileData(void) {
  uint32_t total = 7;
  CHECK(1, gxGetTotalFileSize("\0", &total) == GX_RESULT_OK && total == 0);
  CHECK(2, gxGetTotalFileSize(FONT_LIST, &total) == GX_RESULT_OK && total > 0);
  FontSize = total;
  CHECK(3, gxGetFontData(IMPORT_CLIENT_FONT, 2, &Description) == GX_RESULT_OK);
  CHECK(4, TextEquals(Description.FamilyName, FAMILY) && Description.FormatCode == GX_FORMAT_TRUETYPE &&
               Description.Weight == WEIGHT && Description.Italic == 0);
  CHECK(5, TextEquals(Description.FontFile, IMPORT_CLIENT_FONT));
  CHECK(6, gxGetFontData("C:\\no such folder\\none.ttf", 1, &Description) == GX_RESULT_UNREADABLE_FONT);
  return 0;
}

static int AddFiles(void) {
  static char destination[260] = "C:\\kit import";
  Forget();
  CHECK(1, gxAddFontFiles(FONT_LIST, destination, 0, 1, Progress, 77) == GX_RESULT_OK);
  CHECK(2, Seen.calls == 1 && TextEquals(Seen.path, IMPORT_CLIENT_FONT) && Seen.result == GX_RESULT_OK);
  CHECK(3, Seen.size == FontSize && Seen.value == 77);
  CHECK(4, TextEquals(destination, "C:\\kit import\\"));
  return 0;
}

static int Enumerate(void) {
  Forget();
  CHECK(1, gxEnumFonts(2, GX_FORMAT_ANY, Face, 5) == 5);
  CHECK(2, Seen.calls == 1 && TextEquals(Seen.family, FAMILY) && TextEquals(Seen.fontFile, ADDED_FILE));
  Forget();
  CHECK(3, gxEnumFonts(2, GX_FORMAT_TYPE1_GROUP, Face, 5) == 0 && Seen.calls == 0);
  CHECK(4, gxEnumFontFamilies(NULL, 1, GX_FORMAT_ANY, Face, 6) == 6 && Seen.calls == 1);
  CHECK(5, gxEnumFontFamilies(FAMILY, 1, GX_FORMAT_TRUETYPE_GROUP, Face, 7) == 7 && Seen.calls == 2);
  CHECK(6, gxGetFont(GX_CURSOR_FIRST, 2, &Description) == 1 && TextEquals(Description.FamilyName, FAMILY));
  CHECK(7, gxGetFont(GX_CURSOR_NEXT, 2, &Description) == 0);
  return 0;
}

static int LookUp(void) {
  FontRequest requests[2];
  uint32_t checksum = 0;
  CHECK(1, gxGetFontInfo(FAMILY, GX_FORMAT_ANY, WEIGHT, 0, 0, &Description) == GX_RESULT_OK);
  CHECK(2, TextEquals(Description.FontFile, ADDED_FILE) && Description.MetricsChecksum != 0);
  MetricsChecksum = Description.MetricsChecksum;
  CHECK(3, gxGetFontInfo(FAMILY, GX_FORMAT_ANY, GX_ANY_HEAVY_WEIGHT, 0, 0, &Description) == GX_RESULT_NO_MATCH);
  requests[0] = Request(FAMILY, GX_ANY_LIGHT_WEIGHT, GX_FORMAT_ANY);
  requests[1] = Request("", WEIGHT, GX_FORMAT_ANY);
  CHECK(4, gxGetFontInfoIndirect(requests, 2, NULL) == GX_RESULT_REQUESTS_FAILED);
  CHECK(5, requests[0].Result == GX_RESULT_OK && requests[1].Result == GX_RESULT_NO_FAMILY_NAME);
  CHECK(6, gxGetMetricsData(FAMILY, GX_FORMAT_TRUETYPE, WEIGHT, 0, &checksum) == GX_RESULT_OK);
  CHECK(7, checksum == MetricsChecksum);
  requests[0] = Request(FAMILY, WEIGHT, GX_FORMAT_TRUETYPE);
  CHECK(8, gxGetMetricsDataIndirect(requests, 1) == GX_RESULT_OK && requests[0].MetricsChecksum == MetricsChecksum);
  CHECK(9, gxGetMetricsData("", GX_FORMAT_TRUETYPE, WEIGHT, 0, &checksum) == GX_RESULT_NO_FAMILY_NAME);
  return 0;
}

/* The installed mark of the face, as a fresh look-up tells it: 0, 1, or -1 when not found. */
static int InstalledMark(void) {
  if (gxGetFontInfo(FAMILY, GX_FORMAT_TRUETYPE, WEIGHT, 0, 0, &Description) != GX_RESULT_OK) return -1;
  return Description.Installed;
}

static int InstallAndRemove(void) {
  FontRequest request = Request(FAMILY, 0, GX_FORMAT_TRUETYPE);
  CHECK(1, gxInstallFontFamily(FAMILY, GX_FORMAT_TRUETYPE, 1, GX_NEVER_PROMPT) == GX_RESULT_OK);
  CHECK(2, InstalledMark() == 1);
  CHECK(3, gxRemoveFontFamily(FAMILY, GX_FORMAT_TRUETYPE, 1) == GX_RESULT_OK);
  CHECK(4, InstalledMark() == 0);
  CHECK(5, gxInstallFontFamilyIndirect(&request, 1, 1, GX_NEVER_PROMPT) == GX_RESULT_OK && request.Result == 0);
  CHECK(6, InstalledMark() == 1);
  CHECK(7, gxRemoveFontFamilyIndirect(&request, 1, 1) == GX_RESULT_OK && request.Result == 0);
  CHECK(8, InstalledMark() == 0);
  CHECK(9, gxInstallFontFamily(FAMILY, GX_FORMAT_TRUETYPE, 0, GX_NEVER_PROMPT) == GX_RESULT_OK);
  CHECK(10, gxRemoveProcessFonts() == GX_RESULT_OK && InstalledMark() == 0);
  CHECK(11, gxRemoveFontFamily(FAMILY, GX_FORMAT_TYPE1, 1) == GX_RESULT_TYPE1_MANAGER_ABSENT);
  CHECK(12, gxInstallFontFamily("", GX_FORMAT_TRUETYPE, 1, GX_NEVER_PROMPT) == GX_RESULT_NO_FAMILY_NAME);
  return 0;
}

static int Chooser(void) {
  FontRequest request = Request(FAMILY, WEIGHT, GX_FORMAT_ANY);
  /* An owner that is no window: the dialog cannot be shown, so nobody has to answer it. */
  CHECK(1, gxChooseFont(STALE_WINDOW, &request) == GX_RESULT_REQUESTS_FAILED);
  return 0;
}

static int Delete(void) {
  CHECK(1, gxDeletePartialDBFont(FAMILY, GX_FORMAT_ANY, WEIGHT, 0) == GX_RESULT_OK);
  CHECK(2, gxGetFontInfo(FAMILY, GX_FORMAT_ANY, WEIGHT, 0, 0, &Description) == GX_RESULT_NO_MATCH);
  CHECK(3, gxDeletePartialDBFont(FAMILY, GX_FORMAT_ANY, WEIGHT, 0) == GX_RESULT_NO_MATCH);
  return 0;
}

#ifdef __cplusplus
static_assert(result::NoMatch == GX_RESULT_NO_MATCH && format_code::OpenTypePS == GX_FORMAT_OPENTYPE_PS &&
                  database_mode::Own == GX_DATABASE_OWN && cursor_direction::PreviousFamily == GX_CURSOR_PREVIOUS_FAMILY &&
                  style_class::Symbol == GX_STYLE_SYMBOL && kAnyLightWeight == GX_ANY_LIGHT_WEIGHT,
              "the C++ names are the numbers of the GX_ constants");

static int CppNames() {
  uint32_t version = 1;
  CHECK(1, gxGetCapabilities(&version) == database_mode::Own);
  CHECK(2, gxGetFontInfo(FAMILY, format_code::Any, kAnyLightWeight, 0, 0, nullptr) == result::NoMatch);
  CHECK(3, TextEquals(result::Name(result::NoMatch), "no matching record"));
  return 0;
}
#endif

typedef int (*Step)(void);
static const struct {
  const char* name;
  Step run;
} kSteps[] = {
    {"capabilities", Capabilities},
    {"file data", FileData},
    {"add files", AddFiles},
    {"enumerate", Enumerate},
    {"look up", LookUp},
    {"install and remove", InstallAndRemove},
    {"chooser", Chooser},
    {"delete", Delete},
#ifdef __cplusplus
    {"C++ names", CppNames},
#endif
};

#ifdef __cplusplus
extern "C"
#endif
int ImportClientRun(void) {
  size_t i;
  for (i = 0; i < sizeof kSteps / sizeof kSteps[0]; ++i) {
    int check = kSteps[i].run();
    if (check != 0) {
#ifndef DA3ZOR_BARE_ENTRY
      printf("import client: step '%s', check %d failed\n", kSteps[i].name, check);
#endif
      return (int)(i + 1) * 16 + check;
    }
  }
#ifndef DA3ZOR_BARE_ENTRY
  printf("import client: %u steps passed\n", (unsigned)i);
#endif
  return 0;
}

#ifndef DA3ZOR_BARE_ENTRY
int main(void) { return ImportClientRun(); }
#endif
