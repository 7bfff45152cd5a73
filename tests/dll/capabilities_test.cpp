// Initialisation as seen through gxGetCapabilities: the database mode, the own
// database file, and the Type 1 manager's version.
#include <gtest/gtest.h>

#include "common/wine_paths.h"
#include "dll/fdb_bytes.h"
#include "dll/library.h"
#include "dll/machine.h"

namespace {
// The length is passed explicitly because the data starts with a zero byte: built from the pointer
// alone, the string would be empty.
const std::string kEmptyDatabase("\x00\x00\x02\x00\x18\x00\x00\x00\x00\x00\x00\x00\x18\x00\x00\x00\x01\x00\x00\x00"
                                 "\x00\x00\x00\x00\x00",
                                 25);

// Each call loads the library afresh, so initialisation runs again under whatever registry values
// and files the test has prepared. The Library object is gone by the time the caller has the mode,
// so calls made at detach are already in the manager's log.
int Mode(unsigned* version = nullptr) {
  Library lib;
  return lib.Get<gxGetCapabilitiesFn>("gxGetCapabilities")(version);
}

// A main application's database of exactly size bytes: a valid header with an
// empty record block and a string block filling the rest.
void WriteSharedDatabase(const std::string& folder, size_t size) {
  std::string bytes = BuildDatabase({});
  bytes.resize(size, '\0');
  // Only this one byte is patched, so size has to lie between 24 and 279. Of the sizes used here,
  // 98 stores 74, 99 stores 75 and 200 stores 176.
  bytes[16] = static_cast<char>(size - 24);
  ASSERT_TRUE(WriteBytes(folder + "\\Glyphex.fdb", bytes.data(), bytes.size()));
}
}  // namespace

TEST(Capabilities, CreatesTheEmptyOwnDatabaseOnFirstCall) {
  ASSERT_EQ(GetFileAttributesA(OwnDatabasePath().c_str()), INVALID_FILE_ATTRIBUTES);
  // A start value other than 0 shows that the 0 expected below was really written.
  unsigned version = 12345;
  EXPECT_EQ(Mode(&version), 2);
  EXPECT_EQ(version, 0u) << "no Type 1 manager on this machine";
  std::string bytes;
  ASSERT_TRUE(ReadBytes(OwnDatabasePath(), &bytes));
  EXPECT_EQ(bytes, kEmptyDatabase);
}

TEST(Capabilities, NullArgumentStoresNothingAndStillReportsTheMode) { EXPECT_EQ(Mode(nullptr), 2); }

TEST(Capabilities, InitialisesOncePerLoad) {
  Library lib;
  auto caps = lib.Get<gxGetCapabilitiesFn>("gxGetCapabilities");
  ASSERT_EQ(caps(nullptr), 2);
  ASSERT_TRUE(DeleteFileA(OwnDatabasePath().c_str()));
  EXPECT_EQ(caps(nullptr), 2);
  EXPECT_EQ(GetFileAttributesA(OwnDatabasePath().c_str()), INVALID_FILE_ATTRIBUTES)
      << "a second call must not initialise (and create the database) again";
}

// 98 and 99 are the two sides of the limit: a 98-byte shared file is passed over for the own
// database (mode 2), and one byte more makes it the one served (mode 1).
TEST(Capabilities, SharedDatabaseSizeRule) {
  struct Case {
    size_t size;
    int mode;
  } cases[] = {{98, 2}, {99, 1}};
  for (const Case& c : cases) {
    std::string folder = MakeTempFolder("shared");
    WriteSharedDatabase(folder, c.size);
    SetDataPath(folder + "\\");
    EXPECT_EQ(Mode(), c.mode) << c.size << "-byte Glyphex.fdb";
  }
}

TEST(Capabilities, TestLevelTwoUsesTheOwnDatabaseEvenWhenTheSharedOneExists) {
  std::string folder = MakeTempFolder("shared");
  WriteSharedDatabase(folder, 200);
  SetDataPath(folder + "\\");
  SetTestLevel(2);
  EXPECT_EQ(Mode(), 2);
  EXPECT_NE(GetFileAttributesA(OwnDatabasePath().c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(Capabilities, DataPathIsUsedAsStoredWithoutAddingASeparator) {
  std::string folder = MakeTempFolder("shared");
  WriteSharedDatabase(folder, 200);
  SetDataPath(folder);  // no trailing backslash: names "<folder>Glyphex.fdb", which does not exist
  EXPECT_EQ(Mode(), 2);
}

TEST(Capabilities, UnloadableSharedDatabaseLeavesModeZero) {
  std::string folder = MakeTempFolder("shared");
  // 300 bytes are well past the 99 of the size rule, so the file is chosen by its size and then
  // fails to load. The answer is 0, with no falling back to the own database.
  std::string junk(300, 'x');
  ASSERT_TRUE(WriteBytes(folder + "\\Glyphex.fdb", junk.data(), junk.size()));
  SetDataPath(folder + "\\");
  EXPECT_EQ(Mode(), 0);
}

TEST(Capabilities, OwnDatabaseThatCannotBeLoadedLeavesModeZero) {
  ASSERT_TRUE(CreateDirectoryA(OwnDatabasePath().c_str(), nullptr));  // a folder where the file belongs
  EXPECT_EQ(Mode(), 0);
}

// The result is major * 256 + minor. 0x0104 has 4 in its low byte and 1 in its high byte, giving 4
// * 256 + 1 = 1025; 0x0502 gives 2 * 256 + 5 = 517.
TEST(CapabilitiesWithType1Manager, VersionWordIsMajorLowByteMinorHighByte) {
  struct Case {
    const char* word;
    unsigned version;
  } cases[] = {{"0x0003", 768}, {"0x0104", 1025}, {"0x0502", 517}, {"0", 0}};
  for (const Case& c : cases) {
    SetAtmAnswer("ATMGetVersion", c.word);
    unsigned version = 1;
    Mode(&version);
    EXPECT_EQ(version, c.version) << c.word;
  }
}

TEST(CapabilitiesWithType1Manager, FinishIsCalledAtDetachOnlyWhenPresent) {
  struct Case {
    const char* word;
    bool finish;
  } cases[] = {{"0x0003", true}, {"0x0502", false}};
  for (const Case& c : cases) {
    SetAtmAnswer("ATMGetVersion", c.word);
    StartAtmLog();
    Mode();
    // The log is read after Mode has returned, since ATMFinish is expected only when the library
    // is unloaded.
    std::vector<std::string> calls = AtmCalls();
    std::vector<std::string> want = {"ATMProperlyLoaded", "ATMGetVersion"};
    if (c.finish) want.push_back("ATMFinish");
    EXPECT_EQ(calls, want) << c.word;
  }
}

TEST(CapabilitiesWithType1Manager, ManagerThatIsNotProperlyLoadedCountsAsAbsent) {
  SetAtmAnswer("ATMProperlyLoaded", "0");
  StartAtmLog();
  unsigned version = 1;
  Mode(&version);
  EXPECT_EQ(version, 0u);
  EXPECT_EQ(AtmCalls(), std::vector<std::string>{"ATMProperlyLoaded"});
}
