// The installed-state refresh through the real DLL, with a font configuration that
// lists nothing: the faces are added with AddFontResourceA, registered in the Fonts
// key (the machine's or the user's), behind ".FOT" stubs or in the profile's [fonts].
// The database file is read byte by byte against the record layout.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "common/wine_paths.h"
#include "da3zor.h"
#include "dll/fdb_bytes.h"
#include "dll/library.h"
#include "dll/machine.h"

namespace {
const char* kFontsKey = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
const std::string kDejaVuDir = "/usr/share/fonts/truetype/dejavu/";
const std::string kLiberationDir = "/usr/share/fonts/truetype/liberation/";
const std::string kNimbusItalic = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Italic.otf";

std::string FontsFolder() {
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, MAX_PATH);
  return std::string(windows) + "\\Fonts\\";
}

void Register(HKEY root, const std::string& name, const std::string& data) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(root, kFontsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                           DWORD(data.size() + 1)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// A copy of a host font under path (the first size bytes only when size is given).
std::string Copy(const std::string& linuxPath, const std::string& path, size_t size = 0) {
  std::string bytes;
  EXPECT_TRUE(ReadBytes(WinePath(linuxPath), &bytes)) << linuxPath;
  if (size) bytes.resize(size);
  EXPECT_TRUE(WriteBytes(path, bytes.data(), bytes.size())) << path;
  return path;
}

void AddToSystem(const std::string& path) { ASSERT_GT(AddFontResourceA(path.c_str()), 0) << path; }

uint32_t Word(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

struct FileFace {
  ParsedFace face;
  uint32_t fullNameKey, filePathKey;
};
// The records of the own database file, with the keys the parser leaves out.
std::vector<FileFace> ReadOwnDatabase(ParsedDatabase* parsed) {
  std::string bytes;
  EXPECT_TRUE(ReadBytes(OwnDatabasePath(), &bytes));
  *parsed = ParseDatabaseBytes(bytes);
  EXPECT_TRUE(parsed->ok);
  std::vector<FileFace> faces;
  for (size_t i = 0; i < parsed->faces.size(); ++i) {
    size_t at = parsed->recordBlockOffset + 98 * i;
    faces.push_back(FileFace{parsed->faces[i], Word(bytes, at + 46), Word(bytes, at + 50)});
  }
  return faces;
}

const FileFace* FaceNamed(const std::vector<FileFace>& faces, const std::string& family, uint8_t format,
                          uint16_t weight = 400) {
  for (const FileFace& f : faces)
    if (f.face.family == family && f.face.format == format && f.face.weight == weight) return &f;
  return nullptr;
}

std::string Lower(std::string s) {
  for (char& c : s) c = char(tolower(static_cast<unsigned char>(c)));
  return s;
}

// A face that the system lists and that no list of installed fonts names is left out by
// every refresh, which remembers so; once the face is made known as makeKnown does (its
// file's path given), the next refresh of the same process enters it. Each case runs in a
// fresh prefix, whose registry and profile were last written long before.
void ExpectEnteredOnceKnown(const std::string& family, const std::string& source, size_t firstSize,
                            const std::function<void(const std::string& path)>& makeKnown) {
  ASSERT_TRUE(CreateDirectoryA("C:\\apps", nullptr));
  const std::string path = Copy(source, "C:\\apps\\FACE.TTF", firstSize);
  AddToSystem(WinePath(source));
  Library lib;
  ASSERT_EQ(lib.Get<gxGetCapabilitiesFn>("gxGetCapabilities")(nullptr), 2);
  auto refresh = lib.Get<gxRefreshDataBaseFn>("gxRefreshDataBase");
  ParsedDatabase db;
  for (int round = 0; round < 2; ++round) {
    if (round) {
      EXPECT_EQ(refresh(), 0);
    }
    EXPECT_EQ(FaceNamed(ReadOwnDatabase(&db), family, 32), nullptr) << "left out, round " << round;
  }
  makeKnown(path);
  EXPECT_EQ(refresh(), 0);
  std::vector<FileFace> faces = ReadOwnDatabase(&db);
  const FileFace* entered = FaceNamed(faces, family, 32);
  ASSERT_NE(entered, nullptr);
  EXPECT_EQ(entered->face.installed, 1);
  EXPECT_EQ(Lower(entered->face.path), Lower(path));
}
}  // namespace

TEST(Refresh, ALeftOutFaceIsEnteredOnceTheMachinesFontsKeyNamesIt) {
  ExpectEnteredOnceKnown("DejaVu Sans Mono", kDejaVuDir + "DejaVuSansMono.ttf", 0, [](const std::string& path) {
    Register(HKEY_LOCAL_MACHINE, "DejaVu Sans Mono (TrueType)", path);
  });
}

TEST(Refresh, ALeftOutFaceIsEnteredOnceTheUsersFontsKeyNamesIt) {
  ExpectEnteredOnceKnown("DejaVu Serif", kDejaVuDir + "DejaVuSerif.ttf", 0, [](const std::string& path) {
    Register(HKEY_CURRENT_USER, "DejaVu Serif (TrueType)", path);
  });
}

TEST(Refresh, ALeftOutFaceIsEnteredOnceTheProfileNamesIt) {
  ExpectEnteredOnceKnown("Liberation Sans", kLiberationDir + "LiberationSans-Regular.ttf", 0,
                         [](const std::string& path) {
                           ASSERT_TRUE(WriteProfileStringA("fonts", "Liberation Sans (TrueType)", path.c_str()));
                         });
}

// The watch of the Fonts key is the system's: another process's registration shows as well.
TEST(Refresh, ALeftOutFaceIsEnteredOnceAnotherProcessRegistersIt) {
  ExpectEnteredOnceKnown("DejaVu Sans Mono", kDejaVuDir + "DejaVuSansMono.ttf", 0, [](const std::string& path) {
    std::string line = std::string("reg.exe add \"HKLM\\") + kFontsKey + "\" /v \"DejaVu Sans Mono (TrueType)\" /d \"" +
                       path + "\" /f";
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back(0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &process));
    DWORD code = 1;
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    ASSERT_EQ(code, 0u) << line;
  });
}

// Registered from the start, with a damaged copy: refused, until the copy is repaired.
TEST(Refresh, ALeftOutFaceIsEnteredOnceItsRefusedFileIsRepaired) {
  const std::string source = kLiberationDir + "LiberationMono-Regular.ttf";
  Register(HKEY_LOCAL_MACHINE, "Liberation Mono (TrueType)", "C:\\apps\\FACE.TTF");
  ExpectEnteredOnceKnown("Liberation Mono", source, 400, [&](const std::string& path) { Copy(source, path); });
}

TEST(Refresh, FirstInitialisationEntersEveryRegisteredFace) {
  const std::string fonts = FontsFolder();
  // A fixed folder (the prefix is the test's own), so the stored paths have known keys.
  const std::string apps = "C:\\apps";
  ASSERT_TRUE(CreateDirectoryA(apps.c_str(), nullptr));
  // Registered in the Fonts key with a bare name, and placed in the Fonts folder.
  AddToSystem(Copy(kDejaVuDir + "DejaVuSans.ttf", fonts + "DejaVuSans.ttf"));
  Register(HKEY_LOCAL_MACHINE, "DejaVu Sans (TrueType)", "DejaVuSans.ttf");
  // Behind a ".FOT" stub of the Fonts folder.
  const std::string liberation = Copy(kLiberationDir + "LiberationSans-Regular.ttf", apps + "\\LIBSANS.TTF");
  AddToSystem(liberation);
  std::string stub(1300, '\0');
  stub.replace(1024, liberation.size(), liberation);
  ASSERT_TRUE(WriteBytes(fonts + "LIBSANS.FOT", stub.data(), stub.size()));
  Register(HKEY_LOCAL_MACHINE, "Liberation Sans (TrueType)", "LIBSANS.FOT");
  // Only in the profile's [fonts] section.
  const std::string mono = Copy(kDejaVuDir + "DejaVuSansMono.ttf", apps + "\\MONO.TTF");
  AddToSystem(mono);
  WriteProfileStringA("fonts", "DejaVu Sans Mono (TrueType)", mono.c_str());
  // Installed for the current user only, with a full path.
  const std::string serif = Copy(kDejaVuDir + "DejaVuSerif.ttf", apps + "\\SERIF.TTF");
  AddToSystem(serif);
  Register(HKEY_CURRENT_USER, "DejaVu Serif (TrueType)", serif);
  // A CFF OpenType face, listed with NTM_PS_OPENTYPE.
  const std::string nimbus = Copy(kNimbusItalic, apps + "\\NIMBUSI.OTF");
  AddToSystem(nimbus);
  Register(HKEY_LOCAL_MACHINE, "NimbusSans-Italic (OpenType)", nimbus);
  // Listed, but registered with a damaged copy of its file: skipped.
  AddToSystem(WinePath(kLiberationDir + "LiberationMono-Regular.ttf"));
  Register(HKEY_LOCAL_MACHINE, "Liberation Mono (TrueType)",
           Copy(kLiberationDir + "LiberationMono-Regular.ttf", apps + "\\DAMAGED.TTF", 400));
  // Listed and registered nowhere: never entered.
  AddToSystem(WinePath(kDejaVuDir + "DejaVuSansCondensed.ttf"));

  Library lib;
  unsigned version = 0;
  ASSERT_EQ(lib.Get<gxGetCapabilitiesFn>("gxGetCapabilities")(&version), 2);
  ParsedDatabase db;
  std::vector<FileFace> faces = ReadOwnDatabase(&db);
  struct Expect {
    const char* family;
    uint8_t format;
    std::string names, path;
  } expected[] = {
      {"DejaVu Sans", 32, "DejaVu Sans\tBook", fonts + "DejaVuSans.ttf"},
      {"Liberation Sans", 32, "Liberation Sans\tRegular", liberation},
      {"DejaVu Sans Mono", 32, "DejaVu Sans Mono\tBook", mono},
      {"DejaVu Serif", 32, "DejaVu Serif\tBook", serif},
      // Stored with the code Windows reports, its names as that code reads them back.
      {"Nimbus Sans", 66, "NimbusSans-Italic", nimbus},
  };
  ASSERT_EQ(faces.size(), 5u);
  size_t stringBytes = 1;
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.family);
    const FileFace* f = FaceNamed(faces, e.family, e.format);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->face.installed, 1);
    EXPECT_EQ(f->face.names, e.names);
    EXPECT_EQ(Lower(f->face.path), Lower(e.path));
    EXPECT_EQ(f->face.familyKey, KnownFamilyKey(e.family));
    EXPECT_EQ(f->fullNameKey, KnownFamilyKey(e.names.substr(0, e.names.find('\t'))));
    EXPECT_EQ(f->filePathKey, KnownFamilyKey(e.path));  // keys ignore case, as the paths compared above
    EXPECT_EQ(f->face.flags & 0xC0, 0) << "a fixed drive";
    stringBytes += f->face.names.size() + 1 + f->face.path.size() + 1;
  }
  EXPECT_EQ(db.stringBlockSize, stringBytes);
  for (size_t i = 0; i < faces.size(); ++i) EXPECT_EQ(faces[i].face.recordIndex, i);

  // Nothing new: the refresh does not write the file again.
  FILETIME written = LastWriteTime(OwnDatabasePath());
  Sleep(20);
  auto refresh = lib.Get<gxRefreshDataBaseFn>("gxRefreshDataBase");
  EXPECT_EQ(refresh(), 0);
  FILETIME after = LastWriteTime(OwnDatabasePath());
  EXPECT_EQ(CompareFileTime(&written, &after), 0);
}

TEST(Refresh, MarksKnownFacesAndWritesOnceWhenItEnteredOne) {
  const std::string fonts = FontsFolder();
  // The database knows the condensed face (not installed) and a face the system lacks
  // (stored as installed): the refresh marks the first and clears the second.
  const std::string condensed = WinePath(kDejaVuDir + "DejaVuSansCondensed.ttf");
  std::string bytes = BuildDatabase({
      {"DejaVu Sans Condensed", 32, 400, 0, "DejaVu Sans Condensed\tBook", condensed},
      {"Zorbat", 32, 400, 0, "Zorbat\tRegular", "C:\\fonts\\zorbat.ttf"},
  });
  bytes[24 + 98 + 40] = 1;  // Zorbat Installed
  ASSERT_TRUE(WriteBytes(OwnDatabasePath(), bytes.data(), bytes.size()));
  AddToSystem(condensed);
  Library lib;
  ParsedDatabase db;
  std::vector<FileFace> faces = ReadOwnDatabase(&db);
  ASSERT_EQ(faces.size(), 2u) << "nothing entered at the first initialisation: the file is as it was";
  EXPECT_EQ(faces[1].face.installed, 1);

  // A newly registered face makes the refresh enter it and write the file once, with
  // the installed state of every record as the refresh found it.
  AddToSystem(Copy(kDejaVuDir + "DejaVuSans-Bold.ttf", fonts + "DejaVuSans-Bold.ttf"));
  Register(HKEY_LOCAL_MACHINE, "DejaVu Sans Bold (TrueType)", "DejaVuSans-Bold.ttf");
  EXPECT_EQ(lib.Get<gxRefreshDataBaseFn>("gxRefreshDataBase")(), 0);
  faces = ReadOwnDatabase(&db);

  ASSERT_EQ(faces.size(), 3u);
  const FileFace* known = FaceNamed(faces, "DejaVu Sans Condensed", 32);
  const FileFace* gone = FaceNamed(faces, "Zorbat", 32);
  const FileFace* bold = FaceNamed(faces, "DejaVu Sans", 32, 700);
  ASSERT_TRUE(known && gone && bold);
  EXPECT_EQ(known->face.installed, 1);
  EXPECT_EQ(gone->face.installed, 0);
  EXPECT_EQ(bold->face.installed, 1);
  EXPECT_EQ(bold->face.names, "DejaVu Sans Bold\tBold");
  // Sorted by family: "DejaVu Sans" before "DejaVu Sans Condensed" before "Zorbat".
  EXPECT_EQ(faces[0].face.family, "DejaVu Sans");
  EXPECT_EQ(faces[2].face.family, "Zorbat");
}

TEST(Refresh, SharedDatabaseIsLeftAloneAndNoDatabaseIsReported) {
  {
    const std::string folder = MakeTempFolder("shared") + "\\";
    std::string bytes = BuildDatabase({{"Zorbat", 32, 400, 0, "Zorbat\tRegular", "C:\\fonts\\zorbat.ttf"}});
    ASSERT_TRUE(WriteBytes(folder + "Glyphex.fdb", bytes.data(), bytes.size()));
    SetDataPath(folder);
    Library lib;
    ASSERT_EQ(lib.Get<gxGetCapabilitiesFn>("gxGetCapabilities")(nullptr), 1);
    ASSERT_TRUE(DeleteFileA((folder + "Glyphex.fdb").c_str()));
    EXPECT_EQ(lib.Get<gxRefreshDataBaseFn>("gxRefreshDataBase")(), 0) << "no check of the shared file";
  }
  SetDataPath("");
  // The own database deleted after initialisation: the check reports it.
  Library lib;
  ASSERT_EQ(lib.Get<gxGetCapabilitiesFn>("gxGetCapabilities")(nullptr), 2);
  ASSERT_TRUE(DeleteFileA(OwnDatabasePath().c_str()));
  EXPECT_EQ(lib.Get<gxRefreshDataBaseFn>("gxRefreshDataBase")(), -5);
}
