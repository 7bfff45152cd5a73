// The catalogue queries with the system scripted: gxGetFont's check throttle under a
// scripted tick count, the refresh the exports run before a walk, walks that survive a reload from inside
// a callback, and the installed-face search and Type 1 metrics over scripted font lists
// (Wine lists no Type 1 faces).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "api/library_state.h"
#include "common/test_database.h"
#include "common/wine_paths.h"
#include "common/requests.h"
#include "db/font_database.h"
#include "fontfile/type1_file.h"
#include "query/cursor.h"
#include "query/enumerate.h"
#include "query/metrics.h"
#include "sys/files.h"
#include "sys/syscalls.h"
#include "unit/held_database.h"

namespace {

// The edit runs on the built image before it is put in place, which lets a test change single
// record fields, such as the checksums. A null edit is skipped.
void HoldFaces(const std::vector<TestFace>& faces, const std::function<void(DatabaseImage&)>& edit = nullptr) {
  DatabaseImage image = MakeTestImage(faces, SystemCodec());
  if (edit) edit(image);
  HoldImage(image);
}

// --- a scripted font list -------------------------------------------------------

struct ListedFace {
  const char* face;
  const char* fullName;
  // Given to the callback as its font type: 4 is TRUETYPE_FONTTYPE, 2 DEVICE_FONTTYPE and 1
  // RASTER_FONTTYPE.
  DWORD fontType;
  DWORD ntmFlags;
  LONG weight;
  BYTE italic;
};
std::vector<ListedFace> listed;
int enumerations = 0;

// Takes the place of EnumFontFamiliesEx: it offers the faces of the queried family in the order of
// the list, comparing names without regard to case, and stops with 0 as soon as the callback
// answers 0. It reads query unchecked, so it serves only enumerations that pass one.
int WINAPI ScriptedEnum(HDC, LPLOGFONTA query, FONTENUMPROCA callback, LPARAM param, DWORD) {
  ++enumerations;
  EXPECT_EQ(query->lfCharSet, DEFAULT_CHARSET);
  for (const ListedFace& f : listed) {
    if (lstrcmpiA(f.face, query->lfFaceName) != 0) continue;
    ENUMLOGFONTEXA font;
    std::memset(&font, 0, sizeof font);
    std::strcpy(font.elfLogFont.lfFaceName, f.face);
    font.elfLogFont.lfWeight = f.weight;
    font.elfLogFont.lfItalic = f.italic;
    std::strcpy(reinterpret_cast<char*>(font.elfFullName), f.fullName);
    std::strcpy(reinterpret_cast<char*>(font.elfScript), "Western");
    NEWTEXTMETRICEXA metrics;
    std::memset(&metrics, 0, sizeof metrics);
    metrics.ntmTm.ntmFlags = f.ntmFlags;
    if (!callback(&font.elfLogFont, reinterpret_cast<TEXTMETRICA*>(&metrics), f.fontType, param)) return 0;
  }
  return 1;
}

class ScriptedFontList : public ::testing::Test {
 protected:
  void SetUp() override {
    listed.clear();
    enumerations = 0;
    // An empty catalogue, so that no record answers before the scripted list is asked.
    HoldFaces({});
  }
  SyscallOverride<decltype(Sys.EnumFontFamiliesExA)> list_{Sys.EnumFontFamiliesExA, ScriptedEnum};
};

// 777 is the checksum the caller brings along: a request that still holds it afterwards was not
// answered, which 0 could not show.
FontRequest Request(const char* family, uint8_t format, uint16_t weight, uint8_t italic) {
  return MakeRequest(family, format, weight, italic, 777, 0);
}

// The values of NTM_PS_OPENTYPE, NTM_TT_OPENTYPE, NTM_MULTIPLEMASTER and NTM_TYPE1 in ntmFlags.
constexpr DWORD kPsOpenType = 0x20000, kTtOpenType = 0x40000, kMultipleMaster = 0x80000, kType1 = 0x100000;

}  // namespace

TEST_F(ScriptedFontList, InstalledFaceSearchRequiresTheFormatOfEveryFlagAFaceCarries) {
  listed = {
      {"Lister", "Lister TT", 4, 0, 400, 0},                  // TrueType
      {"Lister", "Lister TTOT", 4, kTtOpenType, 400, 0},      // TrueType-flavoured OpenType
      {"Lister", "Lister PSOT", 2, kPsOpenType, 400, 0},      // PostScript-flavoured OpenType
      {"Lister", "Lister-Italic", 2, kType1, 400, 1},         // Type 1
      {"Lister", "Lister-MM", 2, kMultipleMaster, 700, 0},    // multiple master
      {"Lister", "Lister Raster", 1, 0, 900, 0},              // no flag, raster: any format
  };
  struct Case {
    // The format has to satisfy every condition the face sets. The TTOT face is TrueType, which
    // wants 32, and carries a flag that wants 65, so neither finds it. The multiple master face
    // takes 18 and 20 but not 17, and the raster face sets no condition, so 17 and 66 both find
    // it.
    uint8_t format;
    uint16_t weight;
    uint8_t italic;
    // 1 for a face found, 0 for none, -7 for a request that has no format or no family name.
    int32_t answer;
    const char* fullName;
  } cases[] = {
      {32, 400, 0, 1, "Lister TT"},      {65, 400, 0, 0, ""},  // no face can be wanted as both 65 and 32
      {66, 400, 0, 1, "Lister PSOT"},    {17, 400, 1, 1, "Lister-Italic"},
      {17, 400, 2, 1, "Lister-Italic"},  // any non-zero italic byte
      {17, 400, 0, 0, ""},               {18, 700, 0, 1, "Lister-MM"},
      {20, 700, 0, 1, "Lister-MM"},      {17, 700, 0, 0, ""},
      {17, 900, 0, 1, "Lister Raster"},  {66, 900, 0, 1, "Lister Raster"},
      {32, 401, 0, 0, ""},               {0, 400, 0, -7, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << int(c.format) << " weight " << c.weight << " italic "
                                    << int(c.italic));
    ENUMLOGFONTA out;
    // Filled with a pattern so that zeroing shows; the output must be cleared even for the answer
    // -7.
    std::memset(&out, 0x5A, sizeof out);
    EXPECT_EQ(FindInstalledFace(Request("Lister", c.format, c.weight, c.italic), &out), c.answer);
    EXPECT_STREQ(reinterpret_cast<const char*>(out.elfFullName), c.fullName);
    if (c.answer == 1) EXPECT_STREQ(out.elfLogFont.lfFaceName, "Lister");
    else EXPECT_EQ(out.elfLogFont.lfWeight, 0) << "no match leaves the output zeroed";
  }
  ENUMLOGFONTA out;
  EXPECT_EQ(FindInstalledFace(Request("", 32, 400, 0), &out), -7);
}

TEST_F(ScriptedFontList, InstalledType1FaceIsReadThroughTheInstallerList) {
  std::string pfm = FixturePath("type1\\monotype.pfm");
  FontFileRecord expected;
  std::memset(&expected, 0, sizeof expected);
  std::strcpy(expected.FilePath, pfm.c_str());
  ASSERT_TRUE(ReadType1Metrics(&expected));
  uint32_t checksum = expected.Record.WidthChecksum + expected.Record.KernChecksum;
  // 0 is also the answer for a metrics file that is not found, so a sum of 0 would prove nothing.
  ASSERT_NE(checksum, 0u);

  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE,
                            "Software\\Microsoft\\Windows NT\\CurrentVersion\\Type 1 Installer\\Type 1 Fonts", 0,
                            nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // Two texts, "T" and the path of the metrics file, then the empty text that ends a REG_MULTI_SZ
  // value.
  std::string data = std::string("T\0", 2) + pfm + std::string("\0\0", 2);
  // The installer lists a face under its full name with spaces for hyphens.
  RegSetValueExA(key, "GxtypeSerif Roman", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                 DWORD(data.size()));
  RegCloseKey(key);
  listed = {
      {"Gxtype Serif", "GxtypeSerif-Roman", 2, kType1, 400, 0},
      {"Unlisted", "Unlisted-Roman", 2, kType1, 400, 0},  // no installer entry
  };
  FontRequest requests[] = {
      Request("Gxtype Serif", 17, 400, 0), Request("Unlisted", 17, 400, 0), Request("Unlisted", 17, 700, 0),
      Request("Gxtype Serif", 0, 400, 0),
  };
  // The batch answers 0 although three of its four requests find no metrics; the outcome of each
  // shows only in its MetricsChecksum.
  ASSERT_EQ(GetMetricsData(requests, 4), 0);
  EXPECT_EQ(requests[0].MetricsChecksum, checksum);
  EXPECT_EQ(requests[1].MetricsChecksum, 0u) << "listed, but its metrics file cannot be found";
  EXPECT_EQ(requests[2].MetricsChecksum, 777u) << "listed nowhere: the caller's value stays";
  EXPECT_EQ(requests[3].MetricsChecksum, 0u) << "no format: the empty face finds no metrics file";

  // The catalogue answers first, without asking Windows.
  HoldFaces({{"Gxtype Serif", 17, 400, 0}}, [](DatabaseImage& image) {
    image.records[0].WidthChecksum = 40;
    image.records[0].KernChecksum = 2;
  });
  enumerations = 0;
  // Written in small letters: the catalogue has to find the family without regard to case and
  // answer 40 + 2 = 42.
  FontRequest stored = Request("gxtype serif", 17, 400, 0);
  ASSERT_EQ(GetMetricsData(&stored, 1), 0);
  EXPECT_EQ(stored.MetricsChecksum, 42u);
  EXPECT_EQ(enumerations, 0);
}

namespace {
std::vector<std::string> reported;
// Notes each face as family and index, such as Alpha/0, and answers 1 so that the walk goes on.
int32_t GX_API Record(const FontDescription* d, uint32_t) {
  reported.push_back(std::string(d->FamilyName) + "/" + std::to_string(d->RecordIndex));
  return 1;
}
// Answers as a caller would that makes the library reload a changed database: the
// record array is replaced while the walk is inside the callback.
std::string gReloadPath;
int32_t GX_API ReloadOnFirst(const FontDescription* d, uint32_t) {
  reported.push_back(std::string(d->FamilyName) + "/" + std::to_string(d->RecordIndex));
  if (reported.size() == 1) {
    std::vector<uint8_t> file = SerialiseImage(MakeTestImage({{"New", 32}, {"Newer", 32}}, SystemCodec()), 0);
    EXPECT_TRUE(WriteBytes(gReloadPath, file.data(), file.size()));
    SetLastWriteTime(gReloadPath, ShiftedTime(LastWriteTime(gReloadPath), 60));
    EXPECT_EQ(CheckDatabase(), 0);
  }
  return 1;
}

// Counts the refreshes: each walks every family with an enumeration of no face name.
int refreshes = 0;
// Calls that pass a query are not counted, and the callback is never run, so a refresh finds no
// face in the system.
int WINAPI CountRefreshes(HDC, LPLOGFONTA query, FONTENUMPROCA, LPARAM, DWORD) {
  if (!query) ++refreshes;
  return 1;
}
}  // namespace

TEST(CatalogueWalks, ExportsRefreshWhereTheWalkNeedsIt) {
  HoldFaces({{"Alpha", 32}, {"Alpha", 32, 700}, {"Beta", 32}, {"Gamma", 32}, {"Delta", 32}});
  State.Initialised = true;
  SyscallOverride<decltype(Sys.EnumFontFamiliesExA)> list(Sys.EnumFontFamiliesExA, CountRefreshes);
  struct Case {
    const char* what;
    int32_t (*walk)();
    // Walks over all faces or all families refresh once, even without a callback. A walk given a
    // name does not, even an empty one. gxGetFont refreshes on direction 0, and then only when it
    // has a description to fill.
    int refreshes;
  } cases[] = {
      {"faces", [] { return gxEnumFonts(1, 0xFF, Record, 0); }, 1},
      {"families", [] { return gxEnumFontFamilies(nullptr, 1, 0xFF, Record, 0); }, 1},
      {"families, no callback", [] { return gxEnumFontFamilies(nullptr, 1, 0xFF, nullptr, 0); }, 1},
      {"one family", [] { return gxEnumFontFamilies("Alpha", 1, 0xFF, Record, 0); }, 0},
      {"empty name", [] { return gxEnumFontFamilies("", 1, 0xFF, Record, 0); }, 0},
      {"first",
       [] {
         FontDescription d{};
         return gxGetFont(0, 1, &d);
       },
       1},
      {"first, no description", [] { return gxGetFont(0, 1, nullptr); }, 0},
      {"next",
       [] {
         FontDescription d{};
         return gxGetFont(1, 1, &d);
       },
       0},
  };
  for (const Case& c : cases) {
    refreshes = 0;
    reported.clear();
    c.walk();
    EXPECT_EQ(refreshes, c.refreshes) << c.what;
  }
}

TEST(CatalogueWalks, ReloadsInCallbacksAreSafe) {
  gReloadPath = HoldImage(MakeTestImage({{"Alpha", 32}, {"Beta", 32}, {"Gamma", 32}}, SystemCodec()));
  reported.clear();
  // The walk keeps its place by index: after Alpha at 0 comes index 1 of the new array, Newer, and
  // it ends there because the new array has only two records. New is never reported.
  EXPECT_EQ(EnumerateFaces(1, 0xFF, ReloadOnFirst, 0), 1);
  EXPECT_EQ(reported, (std::vector<std::string>{"Alpha/0", "Newer/1"})) << "the walk goes on in the new array";
}

namespace {
uint32_t tick = 0;
int searches = 0;
DWORD WINAPI ScriptedTick() { return tick; }
// Passes on to the real call, so the database file is truly looked for. It goes through
// RealSystemCalls because the entry in Sys is this function while the test runs.
HANDLE WINAPI CountedFind(LPCSTR path, LPWIN32_FIND_DATAA data) {
  ++searches;
  return RealSystemCalls().FindFirstFileA(path, data);
}
}  // namespace

TEST(GetFontThrottle, ChecksTheDatabaseOnTheFirstStepAndThenAtMostEvery100Milliseconds) {
  ResetLibraryState();
  State.Initialised = true;
  std::string folder = MakeTempFolder("throttle");
  DatabaseImage image = MakeTestImage({{"Alpha", 32}, {"Beta", 32}, {"Gamma", 32}}, SystemCodec());
  std::vector<uint8_t> file = SerialiseImage(image, 0);
  const std::string path = folder + "\\FontData.fdb";
  SetDatabasePath(path.c_str());
  ASSERT_TRUE(WriteBytes(path, file.data(), file.size()));
  ASSERT_EQ(CheckDatabase(), 0);  // loaded: every later check is one directory search
  SyscallOverride<decltype(Sys.GetTickCount)> clock(Sys.GetTickCount, ScriptedTick);
  SyscallOverride<decltype(Sys.FindFirstFileA)> find(Sys.FindFirstFileA, CountedFind);

  // A check is due when the last check's tick plus 100 is below the current one: after 1000, 1050
  // and 1100 are too early and 1101 is not. After 0xFFFFFFF0 the sum wraps to 84, which is below
  // 0xFFFFFFF8, so a check runs only 8 ticks later.
  struct Step {
    uint32_t tick;
    int32_t direction;
    int searches;  // database checks so far
  } steps[] = {
      {1000, 1, 1},  {1050, 1, 1}, {1100, 2, 1},  // 1000 + 100 is not below 1100
      {1101, 1, 2},  {1102, 0, 3}, {1103, 0, 4},  // the first step checks every time
      {1150, 3, 4},  {1204, 4, 5},
      {0xFFFFFFF0u, 1, 6}, {0xFFFFFFF8u, 1, 7},   // the sum wraps: compared as 32-bit numbers
  };
  FontDescription d;
  std::memset(&d, 0, sizeof d);
  for (const Step& s : steps) {
    tick = s.tick;
    d.RecordIndex = 1;
    gxGetFont(s.direction, 1, &d);
    EXPECT_EQ(searches, s.searches) << "tick " << s.tick << " direction " << s.direction;
  }
  EXPECT_EQ(State.LastDatabaseCheck, 0xFFFFFFF8u);
  d.RecordIndex = 0;
  EXPECT_EQ(gxGetFont(1, 1, &d), 1);
  EXPECT_STREQ(d.FamilyName, "Beta");

  ASSERT_TRUE(DeleteFileA(path.c_str()));
  // Wraps to 42. The last check at 0xFFFFFFF8 plus 100 gives 92, so 42 is too early; 142, set
  // after the next call, is past it.
  tick = 0xFFFFFFF8u + 50;
  EXPECT_EQ(gxGetFont(1, 1, &d), 1) << "within 100 ms the vanished file is not noticed";
  tick += 100;
  EXPECT_EQ(gxGetFont(1, 1, &d), -5) << "the next check reports it";
  EXPECT_EQ(gxGetFont(0, 1, &d), -5);
}
