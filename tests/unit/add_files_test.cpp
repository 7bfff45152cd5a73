// Adding font files: a write-back that fails is the call's answer, so that no add is
// acknowledged whose faces were not written (a full disk, a folder that refuses new files,
// scripted through the system-call table); and installing in place of a listed face never
// leaves the face registered nowhere (the system refusing to unload the old file, or to
// load the new one, scripted the same way).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "api/library_state.h"
#include "common/listed_count.h"
#include "common/test_database.h"
#include "common/wine_paths.h"
#include "db/font_database.h"
#include "dll/fdb_bytes.h"
#include "install/add_files.h"
#include "sys/files.h"
#include "sys/syscalls.h"
#include "unit/fault_injection.h"
#include "unit/fonts_key_values.h"
#include "unit/held_database.h"

namespace {
using fault::Call;
using fault::CallInfo;
using fault::Fault;
using fault::SyscallWatch;

std::vector<int32_t> gResults;
int32_t WINAPI NoteResult(const char*, int32_t result, uint32_t, uint32_t) {
  gResults.push_back(result);
  return 1;
}

// Adds one file (entered into the database, and installed when asked): the call's answer;
// the file's own result in *fileResult.
int32_t AddOne(const std::string& path, uint32_t install, uint32_t enter, int32_t* fileResult) {
  gResults.clear();
  std::string list = path + std::string(2, '\0');
  int32_t code = AddFontFiles(list.c_str(), nullptr, install, enter, NoteResult, 0);
  *fileResult = gResults.size() == 1 ? gResults[0] : -9999;
  return code;
}

std::string ManyFont(int n) {
  char name[40];
  std::snprintf(name, sizeof name, "install/many/gxmany_%03d.ttf", n);
  return FixturePath(name);
}
std::string ManyName(int n) {
  char name[40];
  std::snprintf(name, sizeof name, "Gxmany %03d Regular", n);
  return name;
}

// The full names the database file holds, read byte by byte on its own.
std::vector<std::string> NamesInFile(const std::string& path) {
  std::string bytes;
  EXPECT_TRUE(ReadBytes(path, &bytes));
  ParsedDatabase db = ParseDatabaseBytes(bytes);
  EXPECT_TRUE(db.ok);
  std::vector<std::string> names;
  for (const ParsedFace& f : db.faces) names.push_back(f.names.substr(0, f.names.find('\t')));
  return names;
}

bool Holds(const std::vector<std::string>& names, const std::string& name) {
  for (const std::string& n : names)
    if (n == name) return true;
  return false;
}

bool CreatesAFile(const CallInfo& c) { return c.disposition == CREATE_ALWAYS; }
}  // namespace

// Faces entered by a call whose write-back fails (the disk full at any of its writes, or a
// folder where no new file may be made) are not acknowledged: the call answers -11 while
// each file's own result stays 0. Every add the call acknowledged is in the file.
TEST(AddFilesWriteBack, NoAcknowledgedAddIsLostOnAFullDiskOrInAFolderThatRefusesFiles) {
  const std::string path = HoldImage(MakeTestImage({}, SystemCodec()));
  std::vector<std::string> acknowledged;
  int refused = 0;
  for (int n = 0; n < 24; ++n) {
    SCOPED_TRACE("add " + std::to_string(n));
    int32_t fileResult = 0, code = 0;
    switch (n % 4) {
      case 1: {
        // The disk fills up at one of the write-back's writes.
        SyscallWatch full(Fault({Call::WriteFile}).Nth(1 + n % 3).FromThenOn().WriteHalf().Error(ERROR_DISK_FULL));
        code = AddOne(ManyFont(n), 0, 1, &fileResult);
        EXPECT_GT(full.Fired(), 0);
        break;
      }
      case 3: {
        SyscallWatch refusing(Fault({Call::CreateFileA}).When(CreatesAFile).FromThenOn().Error(ERROR_ACCESS_DENIED));
        code = AddOne(ManyFont(n), 0, 1, &fileResult);
        break;
      }
      default: code = AddOne(ManyFont(n), 0, 1, &fileResult);
    }
    EXPECT_EQ(fileResult, 0) << "the file itself was entered";
    if (n % 2 == 1) {
      EXPECT_EQ(code, -11);
      ++refused;
    } else {
      EXPECT_EQ(code, 0);
      acknowledged.push_back(ManyName(n));
    }
    const std::vector<std::string> inFile = NamesInFile(path);
    for (const std::string& name : acknowledged) EXPECT_TRUE(Holds(inFile, name)) << name;
  }
  EXPECT_EQ(refused, 12);
  // A call that entered nothing answers 0 whatever its write-back of older changes gives.
  int32_t fileResult = 0;
  SyscallWatch full(Fault({Call::WriteFile}).FromThenOn().Error(ERROR_DISK_FULL));
  EXPECT_EQ(AddOne(FixturePath("install/README.TXT"), 0, 1, &fileResult), 0);
  EXPECT_EQ(fileResult, -13);
}

// A process whose add was refused and that then ends loses that face and nothing else: the
// next process finds exactly the acknowledged faces.
TEST(AddFilesWriteBack, AnAddThatWasRefusedIsNotInTheNextProcess) {
  const std::string path = HoldImage(MakeTestImage({}, SystemCodec()));
  int32_t fileResult = 0;
  ASSERT_EQ(AddOne(ManyFont(0), 0, 1, &fileResult), 0);
  {
    SyscallWatch full(Fault({Call::FlushFileBuffers}).FromThenOn().Error(ERROR_DISK_FULL));
    EXPECT_EQ(AddOne(ManyFont(1), 0, 1, &fileResult), -11);
  }
  ResetLibraryState();  // the process ends
  SetDatabasePath(path.c_str());
  ASSERT_EQ(CheckDatabase(), 0);
  EXPECT_EQ(NamesInFile(path), std::vector<std::string>{ManyName(0)});
  ASSERT_EQ(RecordCount(), 1u);
}

// --- installing in place of a listed face ---------------------------------------------

namespace {
const char* kValue = "Gxinst Alpha Regular (TrueType)";

BOOL WINAPI RefuseToUnload(LPCSTR) { return FALSE; }
int WINAPI RefuseTheOtherFile(LPCSTR path) {
  if (std::strstr(path, "alpha_other")) return 0;
  return RealSystemCalls().AddFontResourceA(path);
}

class InstallInPlace : public ::testing::Test {
 protected:
  void SetUp() override {
    HoldImage(MakeTestImage({}, SystemCodec()));
    fonts_key::StartEmpty();
    const std::string folder = MakeTempFolder("inplace");
    old_ = folder + "\\alpha.ttf";
    ASSERT_TRUE(CopyFileA(FixturePath("install/alpha.ttf").c_str(), old_.c_str(), FALSE));
    new_ = folder + "\\alpha_other.ttf";
    ASSERT_TRUE(CopyFileA(FixturePath("install/alpha_other.ttf").c_str(), new_.c_str(), FALSE));
    ASSERT_GT(AddFontResourceA(old_.c_str()), 0);
    fonts_key::SetText(HKEY_LOCAL_MACHINE, kValue, old_);
    ASSERT_EQ(CountListedFaces("Gxinst Alpha"), 1);
  }
  void TearDown() override {
    for (const std::string& path : {old_, new_})
      for (int i = 0; i < 30 && RemoveFontResourceA(path.c_str()); ++i) {
      }
  }
  std::string old_, new_;
};
}  // namespace

// The system will not unload the old file (as Wine will not for the Fonts folder's files and
// the fonts fontconfig lists, and Windows for a font in use): the old face is still listed
// after its removal, and the new file is loaded and registered all the same.
TEST_F(InstallInPlace, TheNewFileIsRegisteredWhenTheOldFaceStaysListed) {
  int32_t fileResult = -9999;
  {
    SyscallOverride<decltype(Sys.RemoveFontResourceA)> refuse(Sys.RemoveFontResourceA, RefuseToUnload);
    EXPECT_EQ(AddOne(new_, 1, 0, &fileResult), 0);
  }
  EXPECT_EQ(fileResult, 0);
  EXPECT_EQ(fonts_key::Text(HKEY_LOCAL_MACHINE, kValue), new_) << "the face is registered with the new file";
  EXPECT_GE(CountListedFaces("Gxinst Alpha"), 1) << "and listed";
}

// The new file cannot be installed: the old value is put back as it stood, its file loaded
// again, and the file's result is the installer's failure.
TEST_F(InstallInPlace, TheOldRegistrationIsPutBackWhenTheNewFileCannotBeInstalled) {
  int32_t fileResult = 0;
  {
    SyscallOverride<decltype(Sys.AddFontResourceA)> refuse(Sys.AddFontResourceA, RefuseTheOtherFile);
    EXPECT_EQ(AddOne(new_, 1, 0, &fileResult), 0);
  }
  EXPECT_EQ(fileResult, -101);
  EXPECT_EQ(fonts_key::Text(HKEY_LOCAL_MACHINE, kValue), old_) << "the face stays registered with the old file";
  EXPECT_EQ(CountListedFaces("Gxinst Alpha"), 1) << "and listed";
}

// Nothing in the way: the old file gives way to the new one, as before.
TEST_F(InstallInPlace, TheOldFileGivesWayToTheNewOne) {
  int32_t fileResult = -9999;
  EXPECT_EQ(AddOne(new_, 1, 0, &fileResult), 0);
  EXPECT_EQ(fileResult, 0);
  EXPECT_EQ(fonts_key::Text(HKEY_LOCAL_MACHINE, kValue), new_);
  EXPECT_FALSE(RemoveFontResourceA(old_.c_str())) << "the old file was unloaded";
  EXPECT_EQ(CountListedFaces("Gxinst Alpha"), 1);
}
