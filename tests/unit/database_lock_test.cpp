// The lock that writers of one database file share across processes, and the copy a
// damaged database file leaves beside itself before its first write-back. Another holder
// of the lock is a thread of this process that takes the lock's mutex by its name, as a
// second process does.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "api/library_state.h"
#include "base/byte_reader.h"
#include "common/test_database.h"
#include "common/wine_paths.h"
#include "db/database_image.h"
#include "db/database_lock.h"
#include "db/enter_record.h"
#include "db/font_database.h"
#include "db/write_back.h"
#include "sys/files.h"
#include "unit/fault_injection.h"

namespace {
using fault::Call;
using fault::CallInfo;
using fault::Fault;
using fault::SyscallWatch;

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string FileText(const std::string& path) {
  std::string bytes;
  EXPECT_TRUE(ReadBytes(path, &bytes)) << path;
  return bytes;
}

// A thread that takes the lock of the database at path and keeps it until Release (or,
// when it is told to abandon it, ends while holding it, as a process that is killed).
class OtherHolder {
 public:
  explicit OtherHolder(const std::string& path, bool abandon = false)
      : name_(DatabaseLockName(path)), abandon_(abandon) {
    held_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    release_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
    EXPECT_EQ(WaitForSingleObject(held_, 10000), WAIT_OBJECT_0) << "the other holder never took the lock";
  }
  ~OtherHolder() {
    Release();
    for (HANDLE h : {thread_, held_, release_}) CloseHandle(h);
  }
  void Release() {
    SetEvent(release_);
    WaitForSingleObject(thread_, 10000);
  }

 private:
  static DWORD WINAPI Run(void* self) {
    auto* holder = static_cast<OtherHolder*>(self);
    HANDLE mutex = CreateMutexA(nullptr, FALSE, holder->name_.c_str());
    WaitForSingleObject(mutex, INFINITE);
    SetEvent(holder->held_);
    if (holder->abandon_) return 0;  // ends holding it; its handle goes with the process later
    WaitForSingleObject(holder->release_, INFINITE);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    return 0;
  }
  std::string name_;
  bool abandon_;
  HANDLE held_, release_, thread_;
};

// A short bounded wait for the tests that meet a lock held elsewhere.
struct ShortWait {
  ShortWait() { SetDatabaseLockWait(100); }
  ~ShortWait() { SetDatabaseLockWait(kDatabaseLockWaitMs); }
};

// Faces entered through the database's operations (their font files made first).
void Enter(const std::string& folder, const char* family, uint16_t weight = 400) {
  std::string path = folder + "\\" + family + std::to_string(weight) + ".ttf";
  ASSERT_TRUE(WriteBytes(path, "font", 4));
  FontFileRecord record = {};
  std::strncpy(record.Record.FamilyName, family, sizeof record.Record.FamilyName - 1);
  record.Record.FormatCode = 32;
  record.Record.Weight = weight;
  std::snprintf(record.FullName, sizeof record.FullName, "%s %u", family, unsigned(weight));
  std::strcpy(record.StyleName, "Regular");
  std::strncpy(record.FilePath, path.c_str(), sizeof record.FilePath - 1);
  ASSERT_EQ(EnterFontRecord(&record), 0) << family;
}

std::vector<std::string> HeldFamilies() {
  std::vector<std::string> names;
  for (long i = 0; const FontRecord* r = RecordAt(i); ++i) names.push_back(r->FamilyName);
  return names;
}

class DatabaseLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLibraryState();
    folder = MakeTempFolder("lock");
    path = folder + "\\FontData.fdb";
    backup = BackupPath(path);
    SetDatabasePath(path.c_str());
    DatabaseImage image = MakeTestImage({{"Gara", 32, 400, 0, 0, "Gara\tRegular", folder + "\\gara.ttf"}}, SystemCodec());
    bytes = SerialiseImage(image, 5);
    ASSERT_TRUE(WriteBytes(path, bytes.data(), bytes.size()));
    ASSERT_EQ(CheckDatabase(), 0);
  }
  std::string folder, path, backup;
  std::vector<uint8_t> bytes;
};
}  // namespace

TEST(DatabaseLockName, FollowsTheFullPathWhateverItsLetterCase) {
  const std::string name = DatabaseLockName("C:\\Windows\\FontData.fdb");
  EXPECT_EQ(DatabaseLockName("c:\\WINDOWS\\fontdata.FDB"), name);
  EXPECT_EQ(DatabaseLockName("C:\\Windows\\Fonts\\..\\FontData.fdb"), name);
  EXPECT_NE(DatabaseLockName("C:\\Windows\\Glyphex.fdb"), name);
  EXPECT_NE(DatabaseLockName("D:\\Windows\\FontData.fdb"), name);
  EXPECT_EQ(name.find('\\'), std::string::npos) << "a mutex name holds no backslash but its namespace's";
}

TEST_F(DatabaseLockTest, WritersWaitABoundedTimeForAnotherHolder) {
  ShortWait wait;
  Enter(folder, "Abel");
  OtherHolder other(path);
  {
    DatabaseLock lock;
    EXPECT_FALSE(lock.Held());
  }
  EXPECT_EQ(WriteDatabase(), -11);
  EXPECT_EQ(WriteDatabaseWith({}), -11);
  EXPECT_EQ(FileText(path), std::string(bytes.begin(), bytes.end())) << "nothing written while the other holds it";
  EXPECT_EQ(CheckDatabase(), 0) << "reading needs no lock";
  other.Release();
  EXPECT_EQ(WriteDatabase(), 0);
  ResetDatabase();
  SetDatabasePath(path.c_str());
  ASSERT_EQ(CheckDatabase(), 0);
  EXPECT_EQ(HeldFamilies(), (std::vector<std::string>{"Abel", "Gara"}));
}

TEST_F(DatabaseLockTest, AMissingDatabaseIsRestoredFromItsBackupOnlyUnderTheLock) {
  ShortWait wait;
  // Another writer between its two renames: the database stands only as its backup.
  ASSERT_TRUE(MoveFileExA(path.c_str(), backup.c_str(), 0));
  ResetDatabase();
  SetDatabasePath(path.c_str());
  {
    OtherHolder other(path);
    EXPECT_EQ(CheckDatabase(), -5);
    EXPECT_TRUE(Exists(backup)) << "the writer's backup is not taken from under it";
    EXPECT_FALSE(Exists(path));
  }
  EXPECT_EQ(CheckDatabase(), 0);  // the writer ended without finishing: the backup comes back
  EXPECT_FALSE(Exists(backup));
  EXPECT_EQ(HeldFamilies(), std::vector<std::string>{"Gara"});
}

TEST_F(DatabaseLockTest, ALockWhoseHolderEndedIsTaken) {
  OtherHolder other(path, true);
  other.Release();  // the thread ends holding the lock
  DatabaseLock lock;
  EXPECT_TRUE(lock.Held());
  Enter(folder, "Abel");
  EXPECT_EQ(WriteDatabase(), 0);
}

namespace {
int gWaits = 0;
DWORD WINAPI CountedWait(HANDLE h, DWORD ms) {
  ++gWaits;
  return RealSystemCalls().WaitForSingleObject(h, ms);
}
}  // namespace

TEST_F(DatabaseLockTest, HoldsNestWithinAProcessAndAnotherFileHasALockOfItsOwn) {
  ShortWait wait;
  SyscallOverride<decltype(Sys.WaitForSingleObject)> count(Sys.WaitForSingleObject, CountedWait);
  gWaits = 0;
  {
    DatabaseLock outer;
    ASSERT_TRUE(outer.Held());
    {
      DatabaseLock inner;
      EXPECT_TRUE(inner.Held());
    }
    Enter(folder, "Abel");
    EXPECT_EQ(WriteDatabase(), 0);  // its own hold nests in the outer one
    EXPECT_EQ(gWaits, 1) << "only the outermost hold asks the system";
    const std::string other = folder + "\\Other.fdb";
    OtherHolder holder(other);
    DatabaseLock second(other);
    EXPECT_FALSE(second.Held()) << "the other file's lock is held elsewhere";
    DatabaseLock same;
    EXPECT_TRUE(same.Held());
  }
  // Given back: a hold from another thread gets it.
  OtherHolder after(path);
  {
    DatabaseLock lock(LockWait::None);
    EXPECT_FALSE(lock.Held());
  }
}

namespace {
HANDLE WINAPI RefusedMutex(LPSECURITY_ATTRIBUTES, BOOL, LPCSTR) {
  SetLastError(ERROR_ACCESS_DENIED);
  return nullptr;
}
DWORD WINAPI FailedWait(HANDLE, DWORD) {
  SetLastError(ERROR_INVALID_HANDLE);
  return WAIT_FAILED;
}
}  // namespace

// A lock the system refuses (no mutex made, or no wait on it) is not held: writers answer
// their failure code and write nothing; once the system hands it over, they write.
TEST_F(DatabaseLockTest, ALockTheSystemRefusesIsNotHeld) {
  Enter(folder, "Abel");
  {
    SyscallOverride<decltype(Sys.CreateMutexA)> refuse(Sys.CreateMutexA, RefusedMutex);
    ForgetDatabaseLock();
    DatabaseLock lock;
    EXPECT_FALSE(lock.Held());
    EXPECT_EQ(WriteDatabase(), -11);
  }
  {
    SyscallOverride<decltype(Sys.WaitForSingleObject)> fail(Sys.WaitForSingleObject, FailedWait);
    DatabaseLock lock;
    EXPECT_FALSE(lock.Held());
    EXPECT_EQ(WriteDatabaseWith({}), -11);
  }
  EXPECT_EQ(FileText(path), std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(WriteDatabase(), 0);
  ResetDatabase();
  SetDatabasePath(path.c_str());
  ASSERT_EQ(CheckDatabase(), 0);
  EXPECT_EQ(HeldFamilies(), (std::vector<std::string>{"Abel", "Gara"}));
}

// --- damaged database files are kept before their first write-back --------------

namespace {
void AddTo(std::vector<uint8_t>* b, size_t at, int32_t delta) {
  uint32_t v = 0;
  ASSERT_TRUE(ByteReader(&(*b)[at], 4).U32LE(&v));
  StoreU32LE(&(*b)[at], v + uint32_t(delta));
}

struct Damage {
  const char* what;
  void (*apply)(std::vector<uint8_t>*);
};
// Records that break what the format demands of them (the load still accepts the file).
const Damage kDamages[] = {
    {"record block of a partial record", [](std::vector<uint8_t>* b) { AddTo(b, 8, -10); }},
    {"a record's strings outside the block", [](std::vector<uint8_t>* b) { StoreU32LE(&(*b)[24 + 98 + 56], 0xFFFF00); }},
    {"a family key that is not its name's", [](std::vector<uint8_t>* b) { AddTo(b, 24 + 2 * 98 + 42, 5); }},
    {"a record's names of no length", [](std::vector<uint8_t>* b) { (*b)[24 + 60] = 0; }},
};
// Sound records laid out otherwise than this library writes them, as another writer may.
const Damage kOtherLayouts[] = {
    {"bytes after the string block", [](std::vector<uint8_t>* b) { b->insert(b->end(), 7, uint8_t(1)); }},
    {"a gap before the record block",
     [](std::vector<uint8_t>* b) {
       b->insert(b->begin() + 24, 5, uint8_t(0xEE));
       AddTo(b, 4, 5);
       AddTo(b, 12, 5);
     }},
    {"the string block first",
     [](std::vector<uint8_t>* b) {
       uint32_t recordBytes = 0, stringBytes = 0;
       ByteReader(&(*b)[8], 4).U32LE(&recordBytes);
       ByteReader(&(*b)[16], 4).U32LE(&stringBytes);
       std::vector<uint8_t> moved(b->begin(), b->begin() + 24);
       moved.insert(moved.end(), b->begin() + 24 + recordBytes, b->end());
       moved.insert(moved.end(), b->begin() + 24, b->begin() + 24 + recordBytes);
       StoreU32LE(&moved[4], 24 + stringBytes);
       StoreU32LE(&moved[12], 24);
       *b = moved;
     }},
};

class DamagedDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLibraryState();
    folder = MakeTempFolder("damaged");
    path = folder + "\\FontData.fdb";
    SetDatabasePath(path.c_str());
    const std::string font = folder + "\\" + std::string(120, 'f') + ".ttf";
    DatabaseImage image = MakeTestImage({{"Gara", 32, 400, 0, 0, "Gara\tRegular", font},
                                         {"Myri", 32, 400, 0, 0, "Myri\tRegular", font},
                                         {"Zeta", 32, 400, 0, 0, "Zeta\tRegular", font}},
                                        SystemCodec());
    sound = SerialiseImage(image, 5);
  }
  // Puts bytes in place as the database file and loads them.
  void Hold(const std::vector<uint8_t>& file) {
    ASSERT_TRUE(WriteBytes(path, file.data(), file.size()));
    ResetDatabase();
    SetDatabasePath(path.c_str());
    ASSERT_EQ(CheckDatabase(), 0);
  }
  std::string Copy(int n) const { return DamagedCopyPath(path, n); }
  // The contents of the copies that stand.
  std::vector<std::string> Copies() const {
    std::vector<std::string> kept;
    for (int n = 1; n <= 10; ++n)
      if (Exists(Copy(n))) kept.push_back(FileText(Copy(n)));
    std::sort(kept.begin(), kept.end());
    return kept;
  }
  std::string folder, path;
  std::vector<uint8_t> sound;
};

std::string Text(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }
}  // namespace

TEST_F(DamagedDatabase, AFileOfAnotherLayoutIsRewrittenWithoutACopy) {
  for (const Damage& d : kOtherLayouts) {
    SCOPED_TRACE(d.what);
    std::vector<uint8_t> laidOut = sound;
    d.apply(&laidOut);
    Hold(laidOut);
    EXPECT_EQ(HeldFamilies(), (std::vector<std::string>{"Gara", "Myri", "Zeta"}));
    Enter(folder, "Abel");
    ASSERT_EQ(WriteDatabase(), 0);
    EXPECT_TRUE(Copies().empty());
    ResetDatabase();
    SetDatabasePath(path.c_str());
    ASSERT_EQ(CheckDatabase(), 0);
    EXPECT_EQ(HeldFamilies(), (std::vector<std::string>{"Abel", "Gara", "Myri", "Zeta"}));
  }
}

// Each damaged file is kept beside the database before its first write-back, once per
// content (the same bytes met again, by this or another process, are not kept twice), and
// only a few copies stay: a new one takes the oldest one's place.
TEST_F(DamagedDatabase, ADamagedFileIsKeptOncePerContentAndOnlyAFewCopiesStay) {
  std::vector<std::string> made;
  for (const Damage& d : kDamages) {
    SCOPED_TRACE(d.what);
    std::vector<uint8_t> damaged = sound;
    d.apply(&damaged);
    for (int time = 0; time < 2; ++time) {
      Hold(damaged);
      Enter(folder, "Abel");
      ASSERT_EQ(WriteDatabase(), 0);
      // The file written is sound: its next write-back keeps nothing.
      Enter(folder, "Bode");
      ASSERT_EQ(WriteDatabase(), 0);
    }
    made.push_back(Text(damaged));
    std::vector<std::string> expected(made.size() > 3 ? made.end() - 3 : made.begin(), made.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Copies(), expected);
  }
  EXPECT_FALSE(Exists(Copy(4)));
}

namespace {
bool CopiesADatabase(const CallInfo& c) { return c.path && std::strstr(c.path, ".damaged"); }
bool CreatesAFile(const CallInfo& c) { return c.disposition == CREATE_ALWAYS; }
}  // namespace

TEST_F(DamagedDatabase, NoCopyNoWriteBackAndOneCopyPerImage) {
  std::vector<uint8_t> damaged = sound;
  kDamages[0].apply(&damaged);
  Hold(damaged);
  Enter(folder, "Abel");
  {
    SyscallWatch full(Fault({Call::MoveFileExA}).When(CopiesADatabase).FromThenOn().Error(ERROR_DISK_FULL));
    EXPECT_EQ(WriteDatabase(), -11);
  }
  EXPECT_EQ(FileText(path), Text(damaged)) << "never written over without its copy";
  EXPECT_TRUE(Copies().empty());
  EXPECT_FALSE(Exists(TemporaryPath(path, GetCurrentProcessId())));
  {
    // Kept, but the new file cannot be made: the copy stands, the file is as it was.
    SyscallWatch fail(Fault({Call::CreateFileA}).When(CreatesAFile).Nth(2).FromThenOn().Error(ERROR_ACCESS_DENIED));
    EXPECT_EQ(WriteDatabase(), -11);
  }
  EXPECT_EQ(FileText(Copy(1)), Text(damaged));
  EXPECT_EQ(FileText(path), Text(damaged));
  EXPECT_EQ(WriteDatabase(), 0);
  EXPECT_FALSE(Exists(Copy(2))) << "one copy for the image";
}
