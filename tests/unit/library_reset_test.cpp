// The one reset of every module's state, as process detach and the tests run it: whatever
// the library held before, afterwards it holds what a freshly loaded module holds.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "api/initialise.h"
#include "api/library_state.h"
#include "common/test_database.h"
#include "db/database_lock.h"
#include "db/font_database.h"
#include "install/process_fonts.h"
#include "sys/files.h"
#include "sys/module.h"
#include "sys/system_fonts.h"
#include "sys/type1_bridge.h"
#include "unit/held_database.h"

namespace {

// Whether the mutex of the database's lock still exists: a handle the process keeps open.
bool LockMutexStands(const std::string& path) {
  HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, DatabaseLockName(path).c_str());
  if (mutex) CloseHandle(mutex);
  return mutex != nullptr;
}

// State in every module: a database held and its lock taken once, the font places and the
// Type 1 manager learned, a face on the per-process install list.
std::string HoldEverything() {
  std::string path = HoldImage(MakeTestImage({{"Resetta", 32, 400, 0, 0, "Resetta\tRegular", "C:\\r.ttf"}},
                                             SystemCodec()));
  SetLibraryModule(GetModuleHandleA(nullptr));
  State.Initialised = true;
  State.DatabaseMode = database_mode::Own;
  State.LastDatabaseCheck = 1234;
  { DatabaseLock lock; EXPECT_TRUE(lock.Held()); }
  SetFontPlaces("C:\\Windows\\Fonts\\", "Software\\Fonts", "C:\\Windows\\win.ini");
  SetType1ManagerVersion(1025);
  FontFileRecord face;
  std::memset(&face, 0, sizeof face);
  std::strcpy(face.Record.FamilyName, "Resetta Nowhere");
  face.Record.FormatCode = 32;
  RecordProcessFont(face);
  return path;
}

TEST(LibraryReset, DetachAndTheTestsResetForgetEveryModulesStateTheLockIncluded) {
  struct Reset {
    const char* name;
    void (*run)();
  } resets[] = {{"reset", ResetLibraryState}, {"detach", DetachLibrary}};
  for (const Reset& reset : resets) {
    std::string path = HoldEverything();
    ASSERT_TRUE(DatabaseHeld()) << reset.name;
    ASSERT_EQ(ProcessFontCount(), 1u) << reset.name;
    ASSERT_TRUE(LockMutexStands(path)) << reset.name << ": the lock keeps its mutex between holds";
    reset.run();
    EXPECT_FALSE(LockMutexStands(path)) << reset.name << ": the lock's mutex was kept";
    EXPECT_FALSE(State.Initialised) << reset.name;
    EXPECT_EQ(State.DatabaseMode, database_mode::None) << reset.name;
    EXPECT_EQ(State.LastDatabaseCheck, 0u) << reset.name;
    EXPECT_FALSE(DatabaseHeld()) << reset.name;
    EXPECT_EQ(CheckDatabase(), result::NoDatabasePath) << reset.name << ": no database path was ever set";
    EXPECT_EQ(FontPlaces().FontsFolder, "") << reset.name;
    EXPECT_EQ(FontPlaces().FontsRegistryKey, "") << reset.name;
    EXPECT_EQ(Type1ManagerVersion(), 0u) << reset.name;
    EXPECT_FALSE(Type1ManagerPresent()) << reset.name;
    EXPECT_EQ(ProcessFontCount(), 0u) << reset.name;
  }
}

}  // namespace
