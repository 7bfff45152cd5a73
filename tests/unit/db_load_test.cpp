// Loading the database file, the staleness check, the empty database and the
// recovery of a database that only its backup holds.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/library_state.h"
#include "common/test_database.h"
#include "common/wine_paths.h"
#include "db/database_image.h"
#include "db/database_lock.h"
#include "db/enter_record.h"
#include "db/font_database.h"
#include "db/write_back.h"
#include "sys/syscalls.h"
#include "unit/fault_injection.h"

namespace {
using fault::Call;
using fault::SyscallWatch;

// Bytes of a database file with one TrueType record per family name.
std::vector<uint8_t> DatabaseBytes(const std::vector<std::string>& families) {
  DatabaseImage image;
  for (const std::string& family : families) {
    AppendTestFace(&image, {family.c_str(), 32, 400, 0, 0, family + " Regular\tRegular", "C:\\Fonts\\" + family + ".ttf"},
                   Cp1252Codec());
    image.records.back().SystemListed = 1;
  }
  return SerialiseImage(image, 1234);
}

std::vector<std::string> HeldFamilies() {
  std::vector<std::string> names;
  for (long i = 0; const FontRecord* r = RecordAt(i); ++i) names.push_back(r->FamilyName);
  return names;
}

bool SameTime(FILETIME a, FILETIME b) { return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime; }

class DatabaseFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLibraryState();
    folder = MakeTempFolder("db");
    path = folder + "\\FontData.fdb";
    SetDatabasePath(path.c_str());
  }
  void Write(const std::vector<std::string>& families) {
    std::vector<uint8_t> bytes = DatabaseBytes(families);
    ASSERT_TRUE(WriteBytes(path, bytes.data(), bytes.size()));
  }
  std::string folder, path;
};
}  // namespace

TEST_F(DatabaseFile, LoadReadsRecordsAndTakesTheFileTime) {
  Write({"Gara", "Myri"});
  FILETIME older = ShiftedTime(LastWriteTime(path), -3600);
  SetLastWriteTime(path, older);
  ASSERT_TRUE(LoadDatabase());
  EXPECT_TRUE(DatabaseHeld());
  EXPECT_EQ(HeldFamilies(), (std::vector<std::string>{"Gara", "Myri"}));
  EXPECT_EQ(RecordAt(1)->SystemListed, 0);
  EXPECT_EQ(RecordAt(1)->RecordIndex, 1);
  EXPECT_TRUE(SameTime(DatabaseLoadTime(), older));
}

TEST_F(DatabaseFile, LoadFailuresLeaveTheDatabaseEmpty) {
  std::vector<uint8_t> good = DatabaseBytes({"Gara"});
  std::vector<uint8_t> oldVersion = good;
  oldVersion[2] = 1;  // 0x10000
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {{"wrong version", oldVersion},
                        {"short header", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
                        {"string block cut", std::vector<uint8_t>(good.begin(), good.end() - 2)}};
  for (const Case& c : cases) {
    Write({"Gara"});
    ASSERT_TRUE(LoadDatabase());
    ASSERT_TRUE(WriteBytes(path, c.bytes.data(), c.bytes.size()));
    EXPECT_FALSE(LoadDatabase()) << c.what;
    EXPECT_FALSE(DatabaseHeld()) << c.what;
    EXPECT_EQ(RecordCount(), 0u) << c.what;
  }
  DeleteFileA(path.c_str());
  EXPECT_FALSE(LoadDatabase());
}

TEST_F(DatabaseFile, FileHeldOpenForWritingCannotBeLoaded) {
  Write({"Gara"});
  HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(CheckDatabase(), -5);
  EXPECT_FALSE(DatabaseHeld());
  CloseHandle(writer);
  EXPECT_EQ(CheckDatabase(), 0);  // same time stamp, but nothing is held: loaded now
  EXPECT_EQ(HeldFamilies(), std::vector<std::string>{"Gara"});
}

TEST_F(DatabaseFile, CheckWithoutPathOrFile) {
  ResetDatabase();
  EXPECT_EQ(CheckDatabase(), -12);
  SetDatabasePath(path.c_str());
  ClearDatabasePath();
  EXPECT_EQ(CheckDatabase(), -5);  // empty path
  SetDatabasePath(path.c_str());
  EXPECT_EQ(CheckDatabase(), -5);  // no file
  Write({"Gara"});
  EXPECT_EQ(CheckDatabase(), 0);
  EXPECT_EQ(HeldFamilies(), std::vector<std::string>{"Gara"});
  DeleteFileA(path.c_str());
  EXPECT_EQ(CheckDatabase(), -5);
}

TEST_F(DatabaseFile, CheckReloadsOnlyWhenTheTimeChanges) {
  Write({"Gara"});
  ASSERT_EQ(CheckDatabase(), 0);
  FILETIME loaded = LastWriteTime(path);
  {
    SyscallWatch calls({Call::CreateFileA, Call::FindFirstFileA, Call::GetFileAttributesExA});
    EXPECT_EQ(CheckDatabase(), 0);
    // Unchanged: one look at the file's attributes, no directory search, the file is not opened.
    EXPECT_EQ(calls.Count(Call::CreateFileA), 0);
    EXPECT_EQ(calls.Count(Call::GetFileAttributesExA), 1);
    EXPECT_EQ(calls.Count(Call::FindFirstFileA), 0);

    // A mark in memory shows whether the next check reloaded; an entered face makes the
    // database modified.
    MarkRecordInstalled(0);
    FontFileRecord entered = {};
    std::strcpy(entered.Record.FamilyName, "Entered");
    entered.Record.FormatCode = 17;
    std::strcpy(entered.FullName, "Entered");
    std::strcpy(entered.FilePath, path.c_str());
    ASSERT_EQ(EnterFontRecord(&entered), 0);
    ASSERT_TRUE(DatabaseModified());
    struct Step {
      const char* what;
      long long shift;
    };
    const Step steps[] = {{"older", -7200}, {"newer", 3600}};
    for (const Step& step : steps) {
      calls.ResetCounts();
      FILETIME changed = ShiftedTime(loaded, step.shift);
      SetLastWriteTime(path, changed);
      EXPECT_EQ(CheckDatabase(), 0) << step.what;
      EXPECT_EQ(calls.Count(Call::CreateFileA), 1) << step.what;
      EXPECT_EQ(RecordAt(0)->Installed, 0) << step.what;
      EXPECT_EQ(HeldFamilies(), std::vector<std::string>{"Gara"}) << step.what;
      EXPECT_TRUE(SameTime(DatabaseLoadTime(), changed)) << step.what;
      EXPECT_TRUE(DatabaseModified()) << step.what;  // a reload leaves the flag alone
      MarkRecordInstalled(0);
    }
  }
}

TEST_F(DatabaseFile, EmptyDatabaseStaysLoadedAcrossChecks) {
  std::vector<uint8_t> empty = EmptyDatabaseBytes();
  ASSERT_TRUE(WriteBytes(path, empty.data(), empty.size()));
  ASSERT_EQ(CheckDatabase(), 0);
  EXPECT_TRUE(DatabaseHeld());
  EXPECT_EQ(RecordCount(), 0u);
  SyscallWatch opens({Call::CreateFileA});
  EXPECT_EQ(CheckDatabase(), 0);
  EXPECT_EQ(opens.Count(Call::CreateFileA), 0);
}

TEST_F(DatabaseFile, FailedLoadIsRetriedWithoutATimeChange) {
  std::vector<uint8_t> bad = DatabaseBytes({"Gara"});
  bad[2] = 1;
  ASSERT_TRUE(WriteBytes(path, bad.data(), bad.size()));
  FILETIME time = LastWriteTime(path);
  EXPECT_EQ(CheckDatabase(), -5);
  EXPECT_FALSE(DatabaseHeld());
  EXPECT_TRUE(SameTime(DatabaseLoadTime(), time));  // taken before the failed read
  Write({"Myri"});
  SetLastWriteTime(path, time);
  EXPECT_EQ(CheckDatabase(), 0);
  EXPECT_EQ(HeldFamilies(), std::vector<std::string>{"Myri"});
}

TEST_F(DatabaseFile, EnsureLoadedKeepsHeldRecords) {
  Write({"Gara"});
  ASSERT_TRUE(EnsureLoaded());
  Write({"Myri"});
  EXPECT_TRUE(EnsureLoaded());
  EXPECT_EQ(HeldFamilies(), std::vector<std::string>{"Gara"});
  EXPECT_TRUE(FreeDatabase());
  EXPECT_FALSE(DatabaseHeld());
  EXPECT_TRUE(EnsureLoaded());
  EXPECT_EQ(HeldFamilies(), std::vector<std::string>{"Myri"});
}

TEST_F(DatabaseFile, CreateEmptyDatabaseMakesTheFileOnlyWhenMissing) {
  EXPECT_EQ(CreateEmptyDatabase(), 0);
  std::string bytes;
  ASSERT_TRUE(ReadBytes(path, &bytes));
  std::vector<uint8_t> expected = EmptyDatabaseBytes();
  EXPECT_EQ(bytes, std::string(expected.begin(), expected.end()));

  Write({"Gara"});
  EXPECT_EQ(CreateEmptyDatabase(), 0);
  ASSERT_TRUE(ReadBytes(path, &bytes));
  std::vector<uint8_t> gara = DatabaseBytes({"Gara"});
  EXPECT_EQ(bytes, std::string(gara.begin(), gara.end()));

  SetDatabasePath((folder + "\\no such folder\\FontData.fdb").c_str());
  EXPECT_EQ(CreateEmptyDatabase(), 0);  // the check that follows reports the missing file
  EXPECT_EQ(CheckDatabase(), -5);
}

TEST_F(DatabaseFile, DatabaseLeftOnlyAsItsBackupIsBroughtBack) {
  std::string backup = folder + "\\FontData.bak";
  std::vector<uint8_t> bytes = DatabaseBytes({"Gara", "Myri"});
  struct Case {
    const char* what;
    int (*run)();
  };
  const Case cases[] = {
      {"check", [] { return int(CheckDatabase()); }},
      {"load", [] { return LoadDatabase() ? 0 : -5; }},
      {"create", [] { return CreateEmptyDatabase() == 0 && CheckDatabase() == 0 ? 0 : -5; }},
  };
  for (const Case& c : cases) {
    FreeDatabase();
    DeleteFileA(path.c_str());
    ASSERT_TRUE(WriteBytes(backup, bytes.data(), bytes.size()));
    EXPECT_EQ(c.run(), 0) << c.what;
    EXPECT_EQ(HeldFamilies(), (std::vector<std::string>{"Gara", "Myri"})) << c.what;
    EXPECT_EQ(GetFileAttributesA(backup.c_str()), INVALID_FILE_ATTRIBUTES) << c.what;
  }
  // A database under its name is never replaced by its backup.
  Write({"Zeta"});
  ASSERT_TRUE(WriteBytes(backup, bytes.data(), bytes.size()));
  EXPECT_TRUE(RestoreMissingDatabase(path.c_str()));
  EXPECT_TRUE(LoadDatabase());
  EXPECT_EQ(HeldFamilies(), std::vector<std::string>{"Zeta"});
  EXPECT_FALSE(RestoreMissingDatabase((folder + "\\Other.fdb").c_str()));
  EXPECT_FALSE(RestoreMissingDatabase(""));
}

namespace {
// Another process's write-back replacing the file while this process reads it: renamed to
// its backup, and a new file renamed into its place, between two reads.
std::string gReplaced;
bool gRenamedAway = false, gReplacedInPlace = false;
BOOL WINAPI ReadWhileReplaced(HANDLE file, LPVOID out, DWORD count, LPDWORD read, LPOVERLAPPED overlapped) {
  if (!gReplaced.empty()) {
    const std::string backup = BackupPath(gReplaced), fresh = gReplaced + ".new";
    std::vector<uint8_t> bytes = DatabaseBytes({"Zeta"});
    WriteBytes(fresh, bytes.data(), bytes.size());
    gRenamedAway = MoveFileExA(gReplaced.c_str(), backup.c_str(), 0) != FALSE;
    gReplacedInPlace = MoveFileExA(fresh.c_str(), gReplaced.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
    DeleteFileA(backup.c_str());
    gReplaced.clear();
  }
  return RealSystemCalls().ReadFile(file, out, count, read, overlapped);
}
}  // namespace

// A load takes no lock: a write-back of another process may replace the file while it is
// read. The load must not stand in its way, and reads the file as it opened it.
TEST_F(DatabaseFile, AFileReplacedWhileItIsReadIsReadAsItWasOpened) {
  Write({"Gara", "Myri"});
  gReplaced = path;
  {
    SyscallOverride<decltype(Sys.ReadFile)> read(Sys.ReadFile, ReadWhileReplaced);
    ASSERT_EQ(CheckDatabase(), 0);
  }
  EXPECT_TRUE(gRenamedAway) << "the reader keeps the writer from moving the file to its backup";
  EXPECT_TRUE(gReplacedInPlace);
  EXPECT_EQ(HeldFamilies(), (std::vector<std::string>{"Gara", "Myri"}));
  EXPECT_EQ(CheckDatabase(), 0);  // the replaced file has another time: loaded anew
  EXPECT_EQ(HeldFamilies(), std::vector<std::string>{"Zeta"});
}

namespace {
// Another process makes the database in the moment between this one's making and moving.
std::string gMadeMeanwhile;
BOOL WINAPI MoveAfterAnotherMadeIt(LPCSTR from, LPCSTR to, DWORD flags) {
  if (!gMadeMeanwhile.empty()) {
    std::vector<uint8_t> theirs = DatabaseBytes({"Zeta"});
    WriteBytes(gMadeMeanwhile, theirs.data(), theirs.size());
    gMadeMeanwhile.clear();
  }
  return RealSystemCalls().MoveFileExA(from, to, flags);
}
}  // namespace

// The empty database is made whole beside its place and moved there only while none stands
// there: a process that starts at the same moment meets no part of it, and one that made
// its own first keeps it.
TEST_F(DatabaseFile, TheEmptyDatabaseAppearsWholeAndNeverOverAnother) {
  const std::string made = TemporaryPath(path, GetCurrentProcessId());
  ASSERT_EQ(CreateEmptyDatabase(), 0);
  EXPECT_EQ(GetFileAttributesA(made.c_str()), INVALID_FILE_ATTRIBUTES);
  ASSERT_TRUE(DeleteFileA(path.c_str()));
  gMadeMeanwhile = path;
  {
    SyscallOverride<decltype(Sys.MoveFileExA)> move(Sys.MoveFileExA, MoveAfterAnotherMadeIt);
    EXPECT_EQ(CreateEmptyDatabase(), 0);
  }
  EXPECT_EQ(GetFileAttributesA(made.c_str()), INVALID_FILE_ATTRIBUTES);
  ASSERT_EQ(CheckDatabase(), 0);
  EXPECT_EQ(HeldFamilies(), std::vector<std::string>{"Zeta"});
}

namespace {
// Another process's write-back in the middle of its replacement whenever this one opens the
// database: the old file is moved to its backup, the open finds nothing, and then the new
// file (written at a later time) is moved into its place.
std::string gInTheGap;
int gGapsLeft = 0, gOpensInGap = 0;
HANDLE WINAPI OpenInTheGap(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                           DWORD flags, HANDLE templateFile) {
  if (gGapsLeft == 0 || gInTheGap != name || (access & GENERIC_WRITE))
    return RealSystemCalls().CreateFileA(name, access, share, security, disposition, flags, templateFile);
  --gGapsLeft;
  ++gOpensInGap;
  const std::string backup = BackupPath(gInTheGap), fresh = gInTheGap + ".new";
  std::vector<uint8_t> bytes = DatabaseBytes({"Zeta"});
  WriteBytes(fresh, bytes.data(), bytes.size());
  SetLastWriteTime(fresh, ShiftedTime(LastWriteTime(gInTheGap), 60));
  MoveFileExA(gInTheGap.c_str(), backup.c_str(), 0);
  HANDLE opened = RealSystemCalls().CreateFileA(name, access, share, security, disposition, flags, templateFile);
  MoveFileExA(fresh.c_str(), gInTheGap.c_str(), 0);
  DeleteFileA(backup.c_str());
  return opened;
}
}  // namespace

// A load that meets the file in the middle of another process's write-back reads the file
// that stands once it is done; one that meets a replacement at every open gives up after a
// few, and the next check loads again.
TEST_F(DatabaseFile, ALoadInTheMiddleOfAReplacementReadsTheNewFile) {
  struct Case {
    const char* what;
    int gaps, code, opens;
  };
  const Case cases[] = {{"one replacement", 1, 0, 1}, {"replaced at every open", 100, -5, 4}};
  for (const Case& c : cases) {
    FreeDatabase();
    Write({"Gara"});
    gInTheGap = path;
    gGapsLeft = c.gaps;
    gOpensInGap = 0;
    {
      SyscallOverride<decltype(Sys.CreateFileA)> open(Sys.CreateFileA, OpenInTheGap);
      EXPECT_EQ(CheckDatabase(), c.code) << c.what;
    }
    EXPECT_EQ(gOpensInGap, c.opens) << c.what;
    EXPECT_EQ(CheckDatabase(), 0) << c.what;
    EXPECT_EQ(HeldFamilies(), std::vector<std::string>{"Zeta"}) << c.what;
    EXPECT_TRUE(SameTime(DatabaseLoadTime(), LastWriteTime(path))) << c.what;
  }
}

namespace {
// Another process's write-backs, one after another as fast as they come: under the
// database's lock, the file moved to its backup and, a moment later, back.
struct Churner {
  std::string path, lockName;
  volatile LONG stop = 0;
  static DWORD WINAPI Run(void* self) {
    auto* c = static_cast<Churner*>(self);
    HANDLE lock = CreateMutexA(nullptr, FALSE, c->lockName.c_str());
    const std::string backup = BackupPath(c->path);
    while (!c->stop) {
      WaitForSingleObject(lock, INFINITE);
      MoveFileExA(c->path.c_str(), backup.c_str(), 0);
      Sleep(0);
      MoveFileExA(backup.c_str(), c->path.c_str(), 0);
      ReleaseMutex(lock);
    }
    CloseHandle(lock);
    return 0;
  }
};
}  // namespace

// A check that finds no file looks again under the lock: unlocked, a second look could
// fall into the next write-back's moment without a file as well, and the database would
// be reported missing.
TEST_F(DatabaseFile, ACheckAmongWriteBacksNeverFindsTheDatabaseMissing) {
  Write({"Gara"});
  Churner churner{path, DatabaseLockName(path)};
  HANDLE thread = CreateThread(nullptr, 0, &Churner::Run, &churner, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  int missing = 0;
  for (int i = 0; i < 300; ++i) {
    FreeDatabase();
    if (CheckDatabase() != 0) ++missing;
  }
  InterlockedExchange(&churner.stop, 1);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(HeldFamilies(), std::vector<std::string>{"Gara"});
}
