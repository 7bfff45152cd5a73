// A TrueType face in the registry's lists of installed fonts, with real font resources:
// the removal deletes the value the face stands under (either key, either suffix,
// either name form) besides the library's own name for it; where the machine's list
// refuses a write for want of rights (scripted through the system-call table), the
// user's list holds the face with its full path, and the removal finds it there.
#include <gtest/gtest.h>

#include "common/listed_count.h"
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/library_state.h"
#include "common/listed_count.h"
#include "common/test_database.h"
#include "common/wine_paths.h"
#include "da3zor.h"
#include "install/add_files.h"
#include "install/truetype_faces.h"
#include "sys/files.h"
#include "sys/syscalls.h"
#include "unit/fault_injection.h"
#include "unit/fonts_key_values.h"
#include "unit/held_database.h"

namespace {
using fonts_key::kAbsent;
using fonts_key::SetText;
using fonts_key::Text;
const HKEY kRoots[] = {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER};
const char* kFamily = "Gxinst Alpha";
// Another face's value: no removal of Alpha touches it.
const char* kBystander = "Gxinst Beta Regular (TrueType)";

// Faces the system lists for the family in this process.
int Listed(const char* family) { return CountListedFaces(family); }

std::string CopyAlpha(const std::string& target) {
  EXPECT_TRUE(CopyFileA(FixturePath("install/alpha.ttf").c_str(), target.c_str(), FALSE)) << target;
  return target;
}

// A working record of the face; its full name, family and style give the two name forms.
FontFileRecord Record(const char* fullName, const char* style, const std::string& path) {
  FontFileRecord r;
  std::memset(&r, 0, sizeof r);
  std::strcpy(r.Record.FamilyName, kFamily);
  std::strcpy(r.FullName, fullName);
  std::strcpy(r.StyleName, style);
  r.Record.Weight = 400;
  r.Record.FormatCode = 32;
  std::strcpy(r.FilePath, path.c_str());
  return r;
}

class FontsRegistration : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLibraryState();
    fonts_key::StartEmpty();
    font_ = CopyAlpha(MakeTempFolder("reg") + "\\alpha.ttf");
  }
  void TearDown() override {
    for (const std::string& path : loaded_)
      for (int i = 0; i < 30 && RemoveFontResourceA(path.c_str()); ++i) {
      }
  }
  void Load(const std::string& path) {
    ASSERT_GT(AddFontResourceA(path.c_str()), 0) << path;
    loaded_.push_back(path);
  }
  void Bystanders() {
    for (HKEY root : kRoots) SetText(root, kBystander, "BETA.TTF");
  }
  void ExpectBystanders() {
    for (HKEY root : kRoots) EXPECT_EQ(Text(root, kBystander), "BETA.TTF") << fonts_key::RootName(root);
  }
  std::string font_;
  std::vector<std::string> loaded_;
};
}  // namespace

TEST_F(FontsRegistration, RemovalDeletesTheValueTheFaceIsRegisteredUnder) {
  // The record's full name differs from its family and style, so the two forms differ.
  const char* names[] = {"Gxinst Alpha Book", "Gxinst Alpha Regular"};
  for (HKEY root : kRoots)
    for (const char* suffix : {" (TrueType)", " (OpenType)"})
      for (const char* name : names)
        for (bool recordPathLoaded : {true, false}) {
          const std::string value = std::string(name) + suffix;
          SCOPED_TRACE(std::string(fonts_key::RootName(root)) + " \"" + value + "\"" +
                       (recordPathLoaded ? "" : ", found through the lookup"));
          fonts_key::StartEmpty();
          Bystanders();
          SetText(root, value, font_);
          Load(font_);
          // A record whose own file the system never loaded is unloaded through the
          // registered file.
          FontFileRecord r = Record("Gxinst Alpha Book", "Regular", recordPathLoaded ? font_ : "C:\\gone\\alpha.ttf");
          EXPECT_EQ(RemoveTrueTypeFace(&r, 0), 0);
          EXPECT_EQ(Text(root, value), kAbsent) << "the font would be back at the next start";
          EXPECT_EQ(Listed(kFamily), 0);
          EXPECT_EQ(std::string(r.FilePath), font_);
          ExpectBystanders();
        }
}

TEST_F(FontsRegistration, RemovalAlsoDeletesTheLibrarysOwnNameInBothKeys) {
  Bystanders();
  SetText(HKEY_LOCAL_MACHINE, "Gxinst Alpha Regular (OpenType)", font_);
  SetText(HKEY_LOCAL_MACHINE, "Gxinst Alpha Book (TrueType)", font_);
  SetText(HKEY_CURRENT_USER, "Gxinst Alpha Book (TrueType)", font_);
  Load(font_);
  FontFileRecord r = Record("Gxinst Alpha Book", "Regular", font_);
  EXPECT_EQ(RemoveTrueTypeFace(&r, 0), 0);
  for (HKEY root : kRoots) EXPECT_EQ(Text(root, "Gxinst Alpha Book (TrueType)"), kAbsent) << fonts_key::RootName(root);
  ExpectBystanders();
}

TEST_F(FontsRegistration, UnregisteredRemovalLeavesEveryValue) {
  SetText(HKEY_LOCAL_MACHINE, "Gxinst Alpha Book (TrueType)", font_);
  SetText(HKEY_CURRENT_USER, "Gxinst Alpha Regular (OpenType)", font_);
  Load(font_);
  FontFileRecord r = Record("Gxinst Alpha Book", "Regular", font_);
  EXPECT_EQ(RemoveTrueTypeFace(&r, 1), 0);
  EXPECT_EQ(Listed(kFamily), 0);
  EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, "Gxinst Alpha Book (TrueType)"), font_);
  EXPECT_EQ(Text(HKEY_CURRENT_USER, "Gxinst Alpha Regular (OpenType)"), font_);
}

namespace {
// A user without administrator rights: the machine's keys refuse to be opened for writing.
LONG WINAPI OpenWithoutAdministratorRights(HKEY root, LPCSTR name, DWORD options, REGSAM access, PHKEY key) {
  if (root == HKEY_LOCAL_MACHINE && (access & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY))) return ERROR_ACCESS_DENIED;
  return RegOpenKeyExA(root, name, options, access, key);
}

class FontsRegistrationWithoutRights : public FontsRegistration {
 protected:
  void SetUp() override {
    FontsRegistration::SetUp();
    // The machine's key exists (as on every Windows); the user's does not yet.
    SetText(HKEY_LOCAL_MACHINE, kBystander, "BETA.TTF");
  }
  SyscallOverride<decltype(Sys.RegOpenKeyExA)> refuse_{Sys.RegOpenKeyExA, &OpenWithoutAdministratorRights};
};
}  // namespace

TEST_F(FontsRegistrationWithoutRights, InstallRegistersForTheUserAndRemovalTakesItAway) {
  FontFileRecord r = Record("Gxinst Alpha Regular", "Regular", font_);
  ASSERT_EQ(InstallTrueTypeFace(&r, 0, nullptr), 0);
  loaded_.push_back(font_);
  EXPECT_EQ(Listed(kFamily), 1);
  EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, "Gxinst Alpha Regular (TrueType)"), kAbsent);
  EXPECT_EQ(Text(HKEY_CURRENT_USER, "Gxinst Alpha Regular (TrueType)"), font_);

  FontFileRecord removed = Record("Gxinst Alpha Regular", "Regular", font_);
  EXPECT_EQ(RemoveTrueTypeFace(&removed, 0), 0);
  EXPECT_EQ(Listed(kFamily), 0);
  EXPECT_EQ(Text(HKEY_CURRENT_USER, "Gxinst Alpha Regular (TrueType)"), kAbsent);
  EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, kBystander), "BETA.TTF");
}

TEST_F(FontsRegistrationWithoutRights, AUserRegistrationNamesTheFileInFull) {
  const std::string fonts = FontPlaces().FontsFolder;
  CopyAlpha(fonts + "GXALPHA.TTF");
  FontFileRecord r = Record("Gxinst Alpha Regular", "Regular", "GXALPHA.TTF");
  ASSERT_EQ(InstallTrueTypeFace(&r, 0, nullptr), 0);
  loaded_.push_back("GXALPHA.TTF");
  loaded_.push_back(fonts + "GXALPHA.TTF");
  EXPECT_EQ(lstrcmpiA(Text(HKEY_CURRENT_USER, "Gxinst Alpha Regular (TrueType)").c_str(),
                      (fonts + "GXALPHA.TTF").c_str()),
            0)
      << Text(HKEY_CURRENT_USER, "Gxinst Alpha Regular (TrueType)");
}

TEST_F(FontsRegistrationWithoutRights, AddingFilesWithInstallRegistersForTheUser) {
  HoldImage(MakeTestImage({}, SystemCodec()));
  fonts_key::StartEmpty();
  SetText(HKEY_LOCAL_MACHINE, kBystander, "BETA.TTF");
  char destination[260];
  std::strcpy(destination, MakeTempFolder("added").c_str());
  std::string list = FixturePath("install/alpha.ttf") + std::string(2, '\0');
  ASSERT_EQ(AddFontFiles(list.c_str(), destination, 1, 1, nullptr, 0), 0);
  const std::string copy = std::string(destination) + "alpha.ttf";
  loaded_.push_back(copy);
  EXPECT_EQ(Listed(kFamily), 1);
  EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, "Gxinst Alpha Regular (TrueType)"), kAbsent);
  EXPECT_EQ(Text(HKEY_CURRENT_USER, "Gxinst Alpha Regular (TrueType)"), copy);
}

TEST_F(FontsRegistration, OnlyARefusalForWantOfRightsMovesTheRegistrationToTheUser) {
  const char* value = "Gxinst Alpha Regular (TrueType)";
  struct Case {
    const char* note;
    fault::Call call;  // the HKLM open for writing, or the write itself
    DWORD error;
    bool forTheUser;
  } cases[] = {
      {"open refused", fault::Call::RegOpenKeyExA, ERROR_ACCESS_DENIED, true},
      {"write refused", fault::Call::RegSetValueExA, ERROR_ACCESS_DENIED, true},
      {"no machine key", fault::Call::RegOpenKeyExA, ERROR_FILE_NOT_FOUND, false},
      {"open failed", fault::Call::RegOpenKeyExA, ERROR_GEN_FAILURE, false},
      {"write failed, disk full", fault::Call::RegSetValueExA, ERROR_DISK_FULL, false},
      {"write failed, key deleted", fault::Call::RegSetValueExA, ERROR_KEY_DELETED, false},
  };
  loaded_.push_back(font_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    fonts_key::StartEmpty();
    SetText(HKEY_LOCAL_MACHINE, kBystander, "BETA.TTF");
    FontFileRecord r = Record("Gxinst Alpha Regular", "Regular", font_);
    int32_t answer;
    {
      fault::SyscallWatch refusal(fault::Fault({c.call}).Error(c.error));
      answer = InstallTrueTypeFace(&r, 0, nullptr);
      EXPECT_EQ(refusal.Fired(), 1);
    }
    EXPECT_EQ(answer, 0) << "a failed registration is not reported";
    EXPECT_EQ(Listed(kFamily), 1);
    EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, value), kAbsent);
    EXPECT_EQ(Text(HKEY_CURRENT_USER, value), c.forTheUser ? font_ : std::string(kAbsent));
    // Unloaded again, or the next installation would find the face listed already.
    while (RemoveFontResourceA(font_.c_str())) {
    }
  }
}
