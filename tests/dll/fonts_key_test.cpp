// Faces registered in the Fonts key as Windows and Wine really fill it, through the real
// DLL: Windows registers PostScript-flavoured OpenType faces as "Name (OpenType)", Wine
// registers every face as "Name (TrueType)". Either way the refresh enters the face and
// the removal takes it away for good: its value is gone, and a process started
// afterwards no longer lists it.
#include <gtest/gtest.h>

#include <string>

#include "common/wine_paths.h"
#include "da3zor.h"
#include "dll/install_support.h"
#include "dll/library.h"

namespace {
const char* kFontsKey = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
const std::string kUrw = "/usr/share/fonts/opentype/urw-base35/";

void Register(const std::string& name, const std::string& data) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kFontsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                           DWORD(data.size() + 1)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

int CALLBACK TakeFullName(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM out) {
  *reinterpret_cast<std::string*>(out) = reinterpret_cast<const char*>(
      reinterpret_cast<const ENUMLOGFONTEXA*>(font)->elfFullName);
  return 0;
}
// The full name the system lists for the family's first face: the name a registration
// of the face carries.
std::string ListedFullName(const std::string& family) {
  LOGFONTA font = {};
  font.lfCharSet = DEFAULT_CHARSET;
  lstrcpynA(font.lfFaceName, family.c_str(), LF_FACESIZE);
  HDC dc = CreateCompatibleDC(nullptr);
  std::string full;
  EnumFontFamiliesExA(dc, &font, TakeFullName, reinterpret_cast<LPARAM>(&full), 0);
  DeleteDC(dc);
  return full;
}

const ParsedFace* FaceOf(const ParsedDatabase& db, const std::string& family) {
  for (const ParsedFace& f : db.faces)
    if (f.family == family) return &f;
  return nullptr;
}

std::string Lower(std::string s) {
  for (char& c : s) c = char(tolower(static_cast<unsigned char>(c)));
  return s;
}

// A copy of a font file in a fresh folder, loaded into this process.
std::string LoadedCopy(const std::string& windowsPath, const std::string& name) {
  std::string copy = MakeTempFolder("fk") + "\\" + name;
  EXPECT_TRUE(CopyFileA(windowsPath.c_str(), copy.c_str(), FALSE)) << windowsPath;
  EXPECT_GT(AddFontResourceA(copy.c_str()), 0) << copy;
  return copy;
}
}  // namespace

TEST(FontsKey, FacesUnderEitherSuffixAreEnteredAndRemovedForGood) {
  struct Case {
    const char* note;
    std::string file, family;
    const char* suffix;
    uint8_t format;  // what the refresh stores for the face
  } cases[] = {
      {"PostScript OpenType as Windows registers it", WinePath(kUrw + "NimbusRoman-Regular.otf"), "Nimbus Roman",
       " (OpenType)", 66},
      {"PostScript OpenType as Wine registers it", WinePath(kUrw + "URWGothic-Book.otf"), "URW Gothic",
       " (TrueType)", 66},
      {"TrueType under the OpenType suffix", FixturePath("install/alpha.ttf"), "Gxinst Alpha", " (OpenType)", 32},
  };
  struct Registered {
    std::string path, valueName;
  } registered[3];
  for (int i = 0; i < 3; ++i) {
    const Case& c = cases[i];
    registered[i].path = LoadedCopy(c.file, c.file.substr(c.file.find_last_of('\\') + 1));
    registered[i].valueName = ListedFullName(c.family) + c.suffix;
    ASSERT_NE(registered[i].valueName, c.suffix) << c.note << ": the system lists no face of " << c.family;
    Register(registered[i].valueName, registered[i].path);
  }

  Library lib;
  ASSERT_EQ(lib.Get<gxGetCapabilitiesFn>("gxGetCapabilities")(nullptr), 2) << "initialised with a refresh";
  ParsedDatabase db = ReadOwnDatabaseFile();
  ASSERT_TRUE(db.ok);
  auto remove = lib.Get<gxRemoveFontFamilyFn>("gxRemoveFontFamily");
  for (int i = 0; i < 3; ++i) {
    const Case& c = cases[i];
    const std::string &path = registered[i].path, &valueName = registered[i].valueName;
    SCOPED_TRACE(std::string(c.note) + ": \"" + valueName + "\"");
    const ParsedFace* entered = FaceOf(db, c.family);
    ASSERT_NE(entered, nullptr) << "the refresh found the registered file";
    EXPECT_EQ(entered->format, c.format);
    EXPECT_EQ(entered->installed, 1);
    EXPECT_EQ(Lower(entered->path), Lower(path));
    ASSERT_GT(FacesElsewhere(c.family), 0) << "a process started now loads the registered face";

    EXPECT_EQ(remove(c.family.c_str(), c.format, 0), 0);
    EXPECT_EQ(FontsValue(valueName), "<none>");
    EXPECT_EQ(FacesHere(c.family), 0);
    EXPECT_EQ(FacesElsewhere(c.family), 0) << "the face would be back at the next start";
  }
}

TEST(FontsKey, ASystemOnlyFaceRegisteredAsOpenTypeIsRemoved) {
  Library lib;  // initialised before the face exists: the catalogue does not hold it
  ASSERT_EQ(lib.Get<gxGetCapabilitiesFn>("gxGetCapabilities")(nullptr), 2);
  std::string path = LoadedCopy(WinePath(kUrw + "NimbusSans-Regular.otf"), "NimbusSans-Regular.otf");
  std::string valueName = ListedFullName("Nimbus Sans") + " (OpenType)";
  ASSERT_NE(valueName, " (OpenType)");
  Register(valueName, path);
  ASSERT_EQ(lib.Get<gxRemoveFontFamilyFn>("gxRemoveFontFamily")("Nimbus Sans", 66, 1), 0);
  EXPECT_EQ(FacesHere("Nimbus Sans"), 0) << "the removal found the face's registered file";
  EXPECT_EQ(FontsValue(valueName), "<none>") << "the removal of a system face always deletes its value";
  EXPECT_EQ(FacesElsewhere("Nimbus Sans"), 0);
}
