// The refresh of an export takes the database's lock only for a write-back, and writes only
// over the file it worked on: when another process replaced the file meanwhile, it runs
// again under the lock on the current file. The enumeration is scripted; the export is
// gxEnumFonts without a callback.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "da3zor.h"
#include "unit/scripted_refresh.h"

using namespace scripted_refresh;

namespace {
std::string gReplaced;               // the database file another process replaces
std::vector<uint8_t> gReplacement;   // with these bytes,
int gWaits = 0;                      // as the first wait for the lock begins
// The lock is waited for with a time limit; a check of an object's state (the watched
// Fonts keys' event) waits for no time and is no wait for the lock.
DWORD WINAPI WaitAsAnotherWrites(HANDLE h, DWORD ms) {
  if (ms != 0 && ++gWaits == 1 && !gReplacement.empty()) {
    FILETIME before = LastWriteTime(gReplaced);
    EXPECT_TRUE(WriteBytes(gReplaced, gReplacement.data(), gReplacement.size()));
    SetLastWriteTime(gReplaced, ShiftedTime(before, 60));
  }
  return RealSystemCalls().WaitForSingleObject(h, ms);
}

std::vector<std::string> FamiliesInFile(const std::string& path) {
  ResetDatabase();
  SetDatabasePath(path.c_str());
  EXPECT_EQ(CheckDatabase(), 0);
  std::vector<std::string> names;
  for (long i = 0; const FontRecord* r = RecordAt(i); ++i) names.push_back(r->FamilyName);
  return names;
}

class RefreshUnderTheLock : public Refreshing {
 protected:
  void SetUp() override {
    // A database file that stands (the fixture's own is deleted after its load).
    std::vector<uint8_t> bytes = SerialiseImage(MakeTestImage({{"Gara", 32}}, SystemCodec()), 1);
    ASSERT_TRUE(WriteBytes(databasePath_, bytes.data(), bytes.size()));
    ASSERT_EQ(CheckDatabase(), 0);
    State.Initialised = true;
    State.DatabaseMode = database_mode::Own;
    Place(kDejaVu, "GXDV.TTF");
    Register("DejaVu Sans (TrueType)", "GXDV.TTF");
    ScriptedFace dejavu = Listed("DejaVu Sans", 4, 0x40);
    dejavu.style = "Book";
    gListed = {dejavu};
    gReplaced = databasePath_;
    gReplacement.clear();
    gWaits = 0;
  }
  SyscallOverride<decltype(Sys.WaitForSingleObject)> wait_{Sys.WaitForSingleObject, WaitAsAnotherWrites};
};
}  // namespace

TEST_F(RefreshUnderTheLock, ARefreshThatEntersNothingTakesNoLock) {
  gListed.clear();
  EXPECT_EQ(gxEnumFonts(1, 0xFF, nullptr, 0), 0);
  EXPECT_EQ(gWaits, 0);
  EXPECT_EQ(FamiliesInFile(databasePath_), std::vector<std::string>{"Gara"});
}

TEST_F(RefreshUnderTheLock, AnEnteredFaceIsWrittenBackUnderTheLock) {
  EXPECT_EQ(gxEnumFonts(1, 0xFF, nullptr, 0), 0);
  EXPECT_EQ(gWaits, 1) << "the lock is taken once, for the write-back";
  EXPECT_FALSE(DatabaseModified());
  EXPECT_EQ(FamiliesInFile(databasePath_), (std::vector<std::string>{"DejaVu Sans", "Gara"}));
}

TEST_F(RefreshUnderTheLock, AFileReplacedBeforeTheWriteBackIsRefreshedAgainNotWrittenOver) {
  gReplacement = SerialiseImage(MakeTestImage({{"Zeta", 32}}, SystemCodec()), 2);
  EXPECT_EQ(gxEnumFonts(1, 0xFF, nullptr, 0), 0);
  EXPECT_EQ(gWaits, 2) << "the refused write-back, then the refresh under the lock";
  EXPECT_FALSE(DatabaseModified());
  // The other process's file with the face entered: nothing of the stale copy (Gara).
  EXPECT_EQ(FamiliesInFile(databasePath_), (std::vector<std::string>{"DejaVu Sans", "Zeta"}));
}
