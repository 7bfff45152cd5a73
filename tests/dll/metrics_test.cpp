// gxGetMetricsData(Indirect) through the real DLL: answers from the catalogue, from the
// file of a face Windows lists, and the cases where neither has the face.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/requests.h"
#include "common/wine_paths.h"
#include "da3zor.h"
#include "dll/fdb_bytes.h"
#include "dll/library.h"
#include "dll/machine.h"

namespace {

constexpr uint32_t kCallerValue = 777;
const std::string kDejaVuDir = "/usr/share/fonts/truetype/dejavu/";

std::string FontsFolder() {
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, MAX_PATH);
  return std::string(windows) + "\\Fonts\\";
}

// Copies a real font into the Fonts folder and loads it for this process; registered
// under its full name in the installed-fonts key when asked.
void InstallFont(const std::string& file, const std::string& fullName, bool registered) {
  std::string target = FontsFolder() + file;
  CreateDirectoryA(FontsFolder().c_str(), nullptr);
  ASSERT_TRUE(CopyFileA(WinePath(kDejaVuDir + file).c_str(), target.c_str(), FALSE));
  ASSERT_GT(AddFontResourceA(target.c_str()), 0);
  if (!registered) return;
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts", 0, nullptr,
                            0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  std::string name = fullName + " (TrueType)";
  RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(file.c_str()), DWORD(file.size() + 1));
  RegCloseKey(key);
}

StoredFace Face(const std::string& family, uint8_t format, uint16_t weight, uint8_t italic, uint32_t width,
              uint32_t kern, uint8_t flags = 0, uint8_t installed = 0) {
  StoredFace f{family, format, weight, italic, family + " Full\tStyle", "C:\\fonts\\" + family + ".ttf", flags};
  f.widthChecksum = width;
  f.kernChecksum = kern;
  f.installed = installed;
  return f;
}

FontRequest Request(const char* family, uint8_t format, uint16_t weight, uint8_t italic) {
  return MakeRequest(family, format, weight, italic, kCallerValue, 4321);
}

}  // namespace

TEST(GetMetricsData, AnswersFromTheCatalogueElseFromTheInstalledFile) {
  std::string folder = MakeTempFolder("shared");
  std::string bytes = BuildDatabase({
      Face("Mettle", 32, 400, 0, 10, 5),
      Face("Mettle", 32, 400, 1, 20, 5),
      Face("Mettle", 66, 400, 0, 0xFFFFFFFF, 3),           // wraps to 2
      Face("Mettle", 32, 500, 0, 1, 1, 0x02, 1),           // discarded: not used, even installed
      Face("Mettle", 32, 600, 0, 1, 1, 0x04, 0),           // hidden: not used
      Face("DejaVu Sans", 32, 700, 0, 3, 4),               // the bold face, from the catalogue
  });
  ASSERT_TRUE(WriteBytes(folder + "\\Glyphex.fdb", bytes.data(), bytes.size()));
  SetDataPath(folder + "\\");
  InstallFont("DejaVuSans.ttf", "DejaVu Sans", true);
  InstallFont("DejaVuSansMono.ttf", "DejaVu Sans Mono", false);  // listed, its file not registered

  Library lib;
  auto metrics = lib.Get<gxGetMetricsDataFn>("gxGetMetricsData");
  auto indirect = lib.Get<gxGetMetricsDataIndirectFn>("gxGetMetricsDataIndirect");
  ASSERT_EQ(lib.Get<gxGetCapabilitiesFn>("gxGetCapabilities")(nullptr), 1);
  FontDescription file;
  ASSERT_EQ(lib.Get<gxGetFontDataFn>("gxGetFontData")((FontsFolder() + "DejaVuSans.ttf").c_str(), 1, &file), 0);
  ASSERT_NE(file.MetricsChecksum, 0u);

  struct Case {
    const char* family;
    uint32_t format, weight, italic;
    uint32_t checksum;
  } cases[] = {
      {"Mettle", 32, 400, 0, 15},   {"METTLE", 32, 400, 7, 25},  {"Mettle", 66, 400, 0, 2},
      {"Mettle", 32, 500, 0, 0},    // discarded record, nothing listed
      {"Mettle", 32, 600, 0, 0},    {"Mettle", 64, 400, 0, 0},    // formats compare exactly
      {"Mettle", 32, 401, 0, 0},    {"DejaVu Sans", 32, 700, 0, 7},
      {"DejaVu Sans", 32, 400, 0, file.MetricsChecksum},       // not in the catalogue: its file
      {"DejaVu Sans", 65, 400, 0, 0},                          // listed as TrueType only
      {"DejaVu Sans Mono", 32, 400, 0, 0},                     // listed, file not found
      {"DejaVu Sans", 0, 400, 0, 0},
      {"MettleMettleMettleMettleMettleMe", 32, 400, 0, 0},     // 32 characters
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.family << " format " << c.format << " weight " << c.weight << " italic "
                                    << c.italic);
    uint32_t checksum = kCallerValue;
    EXPECT_EQ(metrics(c.family, c.format, c.weight, c.italic, &checksum), 0);
    EXPECT_EQ(checksum, c.checksum);
  }
  uint32_t checksum = kCallerValue;
  EXPECT_EQ(metrics("", 32, 400, 0, &checksum), -6);
  EXPECT_EQ(metrics(nullptr, 32, 400, 0, &checksum), -6);
  EXPECT_EQ(checksum, kCallerValue);

  // The array form keeps the caller's value for a face found nowhere, and zeroes it for a
  // listed face whose file cannot be read.
  FontRequest requests[] = {
      Request("Mettle", 32, 400, 0),       Request("Mettle", 32, 400, 2),  // italic byte 2: no record
      Request("DejaVu Sans", 65, 400, 0),  Request("DejaVu Sans Mono", 32, 400, 0),  // 65: listed as TrueType only
      Request("DejaVu Sans", 32, 400, 0),  Request("DejaVu Sans", 0, 400, 0),
      Request("", 32, 400, 0),
  };
  EXPECT_EQ(indirect(requests, 7), 0);
  std::vector<uint32_t> got;
  for (const FontRequest& r : requests) got.push_back(r.MetricsChecksum);
  EXPECT_EQ(got, (std::vector<uint32_t>{15, kCallerValue, kCallerValue, 0, file.MetricsChecksum, 0, kCallerValue}));
  for (const FontRequest& r : requests) EXPECT_EQ(r.Result, 4321) << "the metrics do not write Result";
  EXPECT_EQ(indirect(requests, 0), 0);

  ASSERT_TRUE(DeleteFileA((folder + "\\Glyphex.fdb").c_str()));
  EXPECT_EQ(metrics("Mettle", 32, 400, 0, &checksum), -5);
  EXPECT_EQ(indirect(requests, 1), -5);
}

// A face of a collection that Windows lists is answered from that face's own tables, the
// collection registered once per face as Wine registers it.
TEST(GetMetricsData, ACollectionFaceFromItsOwnTables) {
  std::string folder = MakeTempFolder("shared");
  std::string bytes = BuildDatabase({Face("Mettle", 32, 400, 0, 10, 5)});
  ASSERT_TRUE(WriteBytes(folder + "\\Glyphex.fdb", bytes.data(), bytes.size()));
  SetDataPath(folder + "\\");
  CreateDirectoryA(FontsFolder().c_str(), nullptr);
  const std::string target = FontsFolder() + "fbcoll.ttc";
  ASSERT_TRUE(CopyFileA(FixturePath("sfnt/fb_collection.ttc").c_str(), target.c_str(), FALSE));
  ASSERT_EQ(AddFontResourceA(target.c_str()), 3);
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts", 0, nullptr,
                            0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  for (const char* name : {"Sfnt Builder Sans Light (TrueType)", "Sfnt Builder Mono Regular (TrueType)"})
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>("fbcoll.ttc"), sizeof "fbcoll.ttc");
  RegCloseKey(key);

  Library lib;
  auto metrics = lib.Get<gxGetMetricsDataFn>("gxGetMetricsData");
  auto describe = lib.Get<gxGetFontDataFn>("gxGetFontData");
  FontDescription light, mono;
  ASSERT_EQ(describe((target + "|1").c_str(), 1, &light), 0);
  ASSERT_EQ(describe((target + "|2").c_str(), 1, &mono), 0);
  ASSERT_NE(light.MetricsChecksum, mono.MetricsChecksum);  // their widths differ
  uint32_t checksum = kCallerValue;
  EXPECT_EQ(metrics("Sfnt Builder Sans", 32, 300, 0, &checksum), 0);
  EXPECT_EQ(checksum, light.MetricsChecksum);
  checksum = kCallerValue;
  EXPECT_EQ(metrics("Sfnt Builder Mono", 32, 400, 0, &checksum), 0);
  EXPECT_EQ(checksum, mono.MetricsChecksum);
}
