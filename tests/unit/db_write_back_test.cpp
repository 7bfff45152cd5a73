// Writing the database back: the file it produces, its failures, and that a power
// loss at any step leaves either the old or the new database findable.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "api/library_state.h"
#include "base/byte_reader.h"
#include "common/test_database.h"
#include "common/wine_paths.h"
#include "dll/fdb_bytes.h"
#include "db/database_image.h"
#include "db/enter_record.h"
#include "db/font_database.h"
#include "db/write_back.h"
#include "sys/syscalls.h"
#include "unit/fault_injection.h"

namespace {
using Face = TestFace;
using fault::Call;
using fault::CallInfo;
using fault::Fault;
using fault::SyscallWatch;

// Names and path of a face, made from its family, weight and code.
Face Named(Face f, const std::string& folder) {
  f.names = std::string(f.family) + " " + std::to_string(f.weight) + "\t" + std::to_string(f.code);
  f.path = folder + "\\" + std::string(f.family) + std::to_string(f.weight) + ".ttf";
  return f;
}

// Enters a face into the held database (its file is made first, as entering needs one);
// a copy suffix makes its file path longer (the same face from another file).
void Enter(const Face& face, const std::string& folder, const std::string& copy = "") {
  Face f = Named(face, folder);
  f.path.insert(f.path.size() - 4, copy);
  ASSERT_TRUE(WriteBytes(f.path, "font", 4));
  FontFileRecord record = {};
  std::strncpy(record.Record.FamilyName, f.family, sizeof record.Record.FamilyName - 1);
  record.Record.FormatCode = f.code;
  record.Record.Weight = f.weight;
  record.Record.Italic = f.italic;
  record.Record.Flags = f.flags;
  size_t tab = f.names.find('\t');
  std::strncpy(record.FullName, f.names.substr(0, tab).c_str(), sizeof record.FullName - 1);
  std::strncpy(record.StyleName, f.names.substr(tab + 1).c_str(), sizeof record.StyleName - 1);
  std::strncpy(record.FilePath, f.path.c_str(), sizeof record.FilePath - 1);
  ASSERT_EQ(EnterFontRecord(&record), 0) << f.family;
}

// What a new process finds: nothing in memory, the same database path.
void ReloadFromDisk(const std::string& path) {
  ResetDatabase();
  SetDatabasePath(path.c_str());
}

// The families held, in sorted order (the written order is checked elsewhere).
std::vector<std::string> FamiliesIn(const DatabaseImage& image) {
  std::vector<std::string> names;
  for (const FontRecord& r : image.records) names.push_back(r.FamilyName);
  std::sort(names.begin(), names.end());
  return names;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string FileText(const std::string& path) {
  std::string bytes;
  EXPECT_TRUE(ReadBytes(path, &bytes)) << path;
  return bytes;
}

bool SameTime(FILETIME a, FILETIME b) { return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime; }


__time64_t __cdecl FixedTime(__time64_t* out) {
  if (out) *out = 0x5F5E1234;
  return 0x5F5E1234;
}

class WriteBack : public ::testing::Test {
 protected:
  void SetUp() override { UseFolder(MakeTempFolder("wb")); }
  void UseFolder(const std::string& f) {
    ResetLibraryState();
    folder = f;
    path = folder + "\\FontData.fdb";
    backup = folder + "\\FontData.bak";
    temporary = folder + "\\FontData." + std::to_string(GetCurrentProcessId()) + ".tmp";
    SetDatabasePath(path.c_str());
  }
  // A database file with the faces, loaded.
  void StartWith(const std::vector<Face>& faces) {
    DatabaseImage image;
    for (const Face& f : faces) AppendTestFace(&image, Named(f, folder), Cp1252Codec());
    std::vector<uint8_t> bytes = SerialiseImage(image, 99);
    ASSERT_TRUE(WriteBytes(path, bytes.data(), bytes.size()));
    ASSERT_EQ(CheckDatabase(), 0);
    oldFile = FileText(path);
    oldTime = DatabaseLoadTime();
  }
  void Append(const Face& f) { Enter(f, folder); }
  void ReloadFromDisk() { ::ReloadFromDisk(path); }
  void ExpectOldFileOnly() {
    EXPECT_EQ(FileText(path), oldFile);
    EXPECT_FALSE(Exists(backup));
    EXPECT_FALSE(Exists(temporary));
    EXPECT_TRUE(DatabaseModified());
    EXPECT_TRUE(SameTime(DatabaseLoadTime(), oldTime));
  }
  std::string folder, path, backup, temporary, oldFile;
  FILETIME oldTime{};
};

}  // namespace

TEST(WriteBackPaths, BackupAndTemporaryNames) {
  EXPECT_EQ(BackupPath("C:\\WINDOWS\\FontData.fdb"), "C:\\WINDOWS\\FontData.bak");
  EXPECT_EQ(BackupPath("D:\\Glyphex\\Glyphex.fdb"), "D:\\Glyphex\\Glyphex.bak");
  EXPECT_EQ(BackupPath("C:\\a.b\\data.x.fdb"), "C:\\a.b\\data.x.bak");
  EXPECT_EQ(TemporaryPath("C:\\WINDOWS\\FontData.fdb", 1234), "C:\\WINDOWS\\FontData.1234.tmp");
  EXPECT_EQ(TemporaryPath("C:\\a.b\\data.x.fdb", 8), "C:\\a.b\\data.x.8.tmp");
  EXPECT_EQ(DamagedCopyPath("C:\\WINDOWS\\FontData.fdb", 1), "C:\\WINDOWS\\FontData.fdb.damaged");
  EXPECT_EQ(DamagedCopyPath("C:\\WINDOWS\\FontData.fdb", 2), "C:\\WINDOWS\\FontData.fdb.damaged.2");
}

TEST_F(WriteBack, WritesCompactedSortedFileAndKeepsItsOwnTime) {
  StartWith({{"Zeta", 32}, {"Gone", 32}, {"Gara", 32, 400, 1}, {"Drop", 17, 400, 0, 0x02}, {"Gara", 32},
             {"Gara", 17, 700}, {"GARA", 32, 400, 0, 0x04}, {"gara", 32, 401}});
  DeleteRecord(1);
  Append({"Myri", 66});  // entered after the load: its strings follow the old ones
  SyscallOverride<decltype(Sys._time64)> time(Sys._time64, FixedTime);
  ASSERT_EQ(WriteDatabase(), 0);

  // The file read by its layout: the header, then the records, then the strings.
  std::string file = FileText(path);
  std::vector<uint8_t> bytes(file.begin(), file.end());
  ByteReader header(bytes.data(), bytes.size());
  uint32_t v[6] = {};
  for (uint32_t& x : v) ASSERT_TRUE(header.U32LE(&x));
  const size_t count = 7;
  EXPECT_EQ(v[0], 0x20000u);
  EXPECT_EQ(v[1], 24u);
  ASSERT_EQ(v[2], count * 98);
  ASSERT_EQ(v[3], 24 + count * 98);
  EXPECT_EQ(v[5], 0x5F5E1234u);
  ASSERT_EQ(bytes.size(), size_t(v[3]) + v[4]);
  std::vector<FontRecord> records(count);
  std::memcpy(records.data(), bytes.data() + 24, count * 98);
  const uint8_t* strings = bytes.data() + v[3];
  size_t live = 1;
  for (const FontRecord& r : records) live += r.NamesLength + r.PathLength;
  EXPECT_EQ(v[4], live);
  EXPECT_EQ(strings[0], 0);
  // Memory holds what the file holds.
  const DatabaseImage& held = HeldImage();
  ASSERT_EQ(held.records.size(), count);
  EXPECT_EQ(std::memcmp(held.records.data(), records.data(), count * 98), 0);
  EXPECT_EQ(std::vector<uint8_t>(held.strings.begin(), held.strings.end()), std::vector<uint8_t>(strings, strings + v[4]));

  // Type 1 first, then by weight + italic, the hidden twin after its visible one; 401 upright
  // and 400 italic compare equal, so those two may come in either order.
  ASSERT_EQ(count, 7u);
  struct Expected {
    const char* familyNoCase;
    int code, style, hidden;
  };
  const Expected order[] = {{"gara", 17, 700, 0}, {"gara", 32, 400, 0}, {"gara", 32, 400, 1}, {"gara", 32, 401, 0},
                            {"gara", 32, 401, 0}, {"myri", 66, 400, 0}, {"zeta", 32, 400, 0}};
  for (size_t i = 0; i < count; ++i) {
    const FontRecord& r = records[i];
    EXPECT_EQ(r.RecordIndex, i);
    EXPECT_EQ(CompareTextAsciiNoCase(r.FamilyName, order[i].familyNoCase), 0) << i;
    EXPECT_EQ(r.FormatCode, order[i].code) << i;
    EXPECT_EQ(r.Weight + r.Italic, order[i].style) << i;
    EXPECT_EQ((r.Flags & 0x04) != 0, order[i].hidden != 0) << i;
    // Each record still points at its own strings.
    // The face entered after the load went in as entering stores a code other than 32:
    // its full name alone.
    std::string names(reinterpret_cast<const char*>(strings + r.StringOffset), r.NamesLength - 1);
    std::string full = std::string(r.FamilyName) + " " + std::to_string(r.Weight);
    EXPECT_EQ(names, r.FormatCode == 66 ? full : full + "\t" + std::to_string(r.FormatCode));
    std::string stored(reinterpret_cast<const char*>(strings + r.StringOffset + r.NamesLength), r.PathLength - 1);
    EXPECT_EQ(stored, Named({r.FamilyName, r.FormatCode, r.Weight}, folder).path);
  }
  EXPECT_NE(records[3].Italic, records[4].Italic);

  EXPECT_FALSE(Exists(backup));
  EXPECT_FALSE(Exists(temporary));
  EXPECT_FALSE(DatabaseModified());
  EXPECT_TRUE(SameTime(DatabaseLoadTime(), LastWriteTime(path)));
  SyscallWatch opens({Call::CreateFileA});
  EXPECT_EQ(CheckDatabase(), 0);
  EXPECT_EQ(opens.Count(Call::CreateFileA), 0);  // its own write causes no reload
}

TEST_F(WriteBack, EmptyDatabaseWrites25Bytes) {
  StartWith({{"Gone", 32}});
  DeleteRecord(0);
  SyscallOverride<decltype(Sys._time64)> time(Sys._time64, FixedTime);
  ASSERT_EQ(WriteDatabase(), 0);
  const uint8_t expected[25] = {0x00, 0x00, 0x02, 0x00, 24, 0, 0, 0, 0, 0, 0, 0, 24, 0, 0, 0, 1, 0, 0, 0,
                                0x34, 0x12, 0x5E, 0x5F, 0};
  EXPECT_EQ(FileText(path), std::string(reinterpret_cast<const char*>(expected), sizeof expected));
}

namespace {
bool CreatesAFile(const CallInfo& c) { return c.disposition == CREATE_ALWAYS; }
bool ReplacesAFile(const CallInfo& c) { return (c.flags & MOVEFILE_REPLACE_EXISTING) != 0; }
}  // namespace

TEST_F(WriteBack, NewFileCannotBeCreated) {
  StartWith({{"Gara", 32}, {"Myri", 17}});
  Append({"Abel", 32});
  SyscallWatch fail(Fault({Call::CreateFileA}).When(CreatesAFile).FromThenOn().Error(ERROR_ACCESS_DENIED));
  EXPECT_EQ(WriteDatabase(), -11);
  ExpectOldFileOnly();
  // The memory stays compacted and sorted.
  EXPECT_EQ(FamiliesIn(HeldImage()), (std::vector<std::string>{"Abel", "Gara", "Myri"}));
}

TEST_F(WriteBack, ShortWrite) {
  StartWith({{"Gara", 32}, {"Myri", 17}});
  Append({"Abel", 32});
  SyscallWatch fail(Fault({Call::WriteFile}).FromThenOn().Short());
  EXPECT_EQ(WriteDatabase(), -11);
  EXPECT_EQ(fail.Count(Call::WriteFile), 1);  // the whole file in one call
  ExpectOldFileOnly();
}

TEST_F(WriteBack, FaultWhileReplacingRestoresTheOldFile) {
  StartWith({{"Gara", 32}});
  Append({"Abel", 32});
  SyscallWatch fail(Fault({Call::MoveFileExA}).When(ReplacesAFile).FromThenOn().Throw());
  EXPECT_EQ(WriteDatabase(), -10) << "running out of memory is one code";
  ExpectOldFileOnly();
}

TEST_F(WriteBack, BackupThatCannotBeDeletedIsLeftAndTheFileReplacedInPlace) {
  StartWith({{"Gara", 32}});
  ASSERT_TRUE(CreateDirectoryA(backup.c_str(), nullptr));
  Append({"Abel", 32});
  EXPECT_EQ(WriteDatabase(), 0);
  FreeDatabase();
  ASSERT_TRUE(LoadDatabase());
  EXPECT_EQ(FamiliesIn(HeldImage()), (std::vector<std::string>{"Abel", "Gara"}));
  EXPECT_FALSE(Exists(temporary));
}

TEST_F(WriteBack, StaleBackupAndTemporaryFilesDoNotDisturb) {
  StartWith({{"Gara", 32}});
  ASSERT_TRUE(WriteBytes(backup, "old", 3));
  ASSERT_TRUE(WriteBytes(temporary, "partial", 7));
  Append({"Abel", 32});
  EXPECT_EQ(WriteDatabase(), 0);
  EXPECT_FALSE(Exists(backup));
  EXPECT_FALSE(Exists(temporary));
  FreeDatabase();
  ASSERT_TRUE(LoadDatabase());
  EXPECT_EQ(FamiliesIn(HeldImage()), (std::vector<std::string>{"Abel", "Gara"}));
}

namespace {
// Every file of the folder, by name.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(entry.cFileName);
  } while (FindNextFileA(find, &entry));
  FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}
}  // namespace

// After write-backs nothing but the database stands beside it (the spare file an older
// version kept is removed), and the file's own layout does not matter to the next one.
TEST_F(WriteBack, NothingButTheDatabaseStaysBesideIt) {
  StartWith({{"Gara", 32}, {"Myri", 17}});
  ASSERT_TRUE(WriteBytes(folder + "\\FontData.spare", oldFile.data(), oldFile.size()));
  for (const char* family : {"Abel", "Zeta", "Bode"}) {
    Append({family, 32});
    ASSERT_EQ(WriteDatabase(), 0) << family;
  }
  // Beside the database, the font files the faces were entered from.
  EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"Abel400.ttf", "Bode400.ttf", "FontData.fdb", "Zeta400.ttf"}));
  ReloadFromDisk();
  ASSERT_EQ(CheckDatabase(), 0);
  EXPECT_EQ(FamiliesIn(HeldImage()), (std::vector<std::string>{"Abel", "Bode", "Gara", "Myri", "Zeta"}));
}

// A reader that opened the database as the library's loads do (sharing reading and renaming)
// goes on reading the bytes it opened while write-backs replace the file; one that shares
// reading alone keeps the file from being replaced: the write-back fails and the file stays.
TEST_F(WriteBack, AReaderHoldingTheDatabaseReadsItUnchanged) {
  for (DWORD sharing : {DWORD(FILE_SHARE_READ | FILE_SHARE_DELETE), DWORD(FILE_SHARE_READ)}) {
    SCOPED_TRACE(sharing);
    UseFolder(MakeTempFolder("wbreader"));
    StartWith({{"Gara", 32}});
    HANDLE reader =
        CreateFileA(path.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    const bool replaceable = (sharing & FILE_SHARE_DELETE) != 0;
    Append({"Abel", 32});
    EXPECT_EQ(WriteDatabase(), replaceable ? 0 : -11);
    Append({"Myri", 32});
    EXPECT_EQ(WriteDatabase(), replaceable ? 0 : -11);
    std::string seen(oldFile.size() + 16, '\0');
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(reader, &seen[0], DWORD(seen.size()), &got, nullptr));
    seen.resize(got);
    CloseHandle(reader);
    EXPECT_EQ(seen, oldFile) << "the reader's file changed under it";
    EXPECT_FALSE(Exists(backup));
    EXPECT_FALSE(Exists(temporary));
    if (!replaceable) {
      EXPECT_EQ(FileText(path), oldFile);
      EXPECT_TRUE(DatabaseModified());
      ASSERT_EQ(WriteDatabase(), 0) << "once the reader is gone";
    }
    ReloadFromDisk();
    ASSERT_EQ(CheckDatabase(), 0);
    EXPECT_EQ(FamiliesIn(HeldImage()), (std::vector<std::string>{"Abel", "Gara", "Myri"}));
  }
}

// A read-only database file is not written: the write-back fails and the file stays as it
// is, read-only; the changes stay in memory.
TEST_F(WriteBack, AReadOnlyDatabaseFileIsNotWritten) {
  StartWith({{"Gara", 32}});
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
  Append({"Abel", 32});
  EXPECT_EQ(WriteDatabase(), -11);
  EXPECT_EQ(FileText(path), oldFile);
  EXPECT_NE(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_READONLY, 0u) << "still read-only";
  EXPECT_FALSE(Exists(backup));
  EXPECT_FALSE(Exists(temporary));
  EXPECT_TRUE(DatabaseModified());
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(WriteDatabase(), 0);
}

// A full disk at any write of the new file: the write-back fails, the old file stands alone.
TEST_F(WriteBack, AFullDiskLeavesTheOldFile) {
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE("disk full at write " + std::to_string(n));
    UseFolder(MakeTempFolder("full"));
    StartWith({{"Gara", 32}, {"Myri", 17}});
    Append({"Abel", 32});
    {
      SyscallWatch full(Fault({Call::WriteFile}).Nth(n).FromThenOn().WriteHalf().Error(ERROR_DISK_FULL));
      EXPECT_EQ(WriteDatabase(), -11);
      EXPECT_GT(full.Fired(), 0);
    }
    ExpectOldFileOnly();
    EXPECT_EQ(WriteDatabase(), 0) << "once there is room";
  }
}

// --- power loss at every step -------------------------------------------------

namespace {
// The calls that change files: opening for writing, writing, flushing, closing what was
// opened for writing, renaming and deleting.
bool Mutates(const CallInfo& c) {
  return (c.call != Call::CreateFileA && c.call != Call::CloseHandle) || c.forWriting;
}

// From the n-th mutating call on, every mutating call does nothing and fails, as if the
// machine stopped there. The first failing write still puts half its bytes on disk: a
// torn write.
Fault PowerCutAt(int n) {
  return Fault({Call::CreateFileA, Call::WriteFile, Call::FlushFileBuffers, Call::CloseHandle, Call::MoveFileExA,
                Call::DeleteFileA})
      .When(Mutates)
      .Nth(n)
      .FromThenOn()
      .WriteHalf()
      .Error(ERROR_NOT_READY);
}
}  // namespace

namespace {
// A process id that no process has: the write-back of a process that ended.
constexpr DWORD kEndedProcess = 0x7FFFFFF0;
DWORD WINAPI EndedProcessId() { return kEndedProcess; }
}  // namespace

TEST_F(WriteBack, PowerLossAtAnyStepLeavesOldOrNewDatabase) {
  const std::vector<std::string> oldFamilies = {"Gara", "Myri"};
  const std::vector<std::string> newFamilies = {"Abel", "Gara", "Myri"};
  // The next start is another process (the cut one ended), or the same process reloading;
  // the cut write-back found a stale backup beside the database, or none.
  for (bool staleBackup : {true, false}) {
    for (bool newProcess : {true, false}) {
      int n = 1;
      for (; n < 60; ++n) {
        SCOPED_TRACE(std::string(newProcess ? "new process" : "same process") +
                     (staleBackup ? ", a stale backup" : ", no backup") + ", power lost at mutating call " +
                     std::to_string(n));
        UseFolder(MakeTempFolder("cut"));
        StartWith({{"Myri", 32}, {"Gara", 17}});
        Append({"Abel", 32});
        if (staleBackup) ASSERT_TRUE(WriteBytes(backup, "stale", 5));
        const std::string cutTemporary = newProcess ? TemporaryPath(path, kEndedProcess) : temporary;
        int32_t code;
        std::vector<HANDLE> leaked;
        {
          SyscallOverride<decltype(Sys.GetCurrentProcessId)> id(Sys.GetCurrentProcessId,
                                                                newProcess ? EndedProcessId : Sys.GetCurrentProcessId);
          SyscallWatch cut(PowerCutAt(n));
          code = WriteDatabase();
          if (!cut.Fired()) {
            EXPECT_EQ(code, 0);
            break;
          }
          leaked = cut.Leaked();
        }
        for (HANDLE h : leaked) CloseHandle(h);  // the process ends: its handles go

        // The next start: nothing in memory, a fresh check of the file.
        ReloadFromDisk();
        ASSERT_EQ(CheckDatabase(), 0);
        std::vector<std::string> found = FamiliesIn(HeldImage());
        if (code == 0)
          EXPECT_EQ(found, newFamilies);
        else
          EXPECT_EQ(found, oldFamilies) << "result " << code;
        EXPECT_TRUE(code == 0 || code == -11) << code;
        // The load found a complete database: no backup stays beside it.
        EXPECT_FALSE(Exists(backup));

        // And the library carries on: the next write-back succeeds, removes the temporary file
        // the cut left (its process ended, or it is this process's own) and leaves one clean file.
        Append({"Zeta", 32});
        EXPECT_EQ(WriteDatabase(), 0);
        EXPECT_FALSE(Exists(backup));
        EXPECT_FALSE(Exists(temporary));
        EXPECT_FALSE(Exists(cutTemporary));
        ReloadFromDisk();
        ASSERT_EQ(CheckDatabase(), 0);
        found.push_back("Zeta");
        std::sort(found.begin(), found.end());
        EXPECT_EQ(FamiliesIn(HeldImage()), found);
      }
      // Every step was cut in turn: create, three writes, flush, close, (the stale backup
      // removed,) two renames, the backup removed.
      EXPECT_GE(n, staleBackup ? 11 : 10);
      EXPECT_LT(n, 60);
    }
  }
}

TEST_F(WriteBack, LoadOfACompleteDatabaseRemovesAStaleBackup) {
  StartWith({{"Gara", 32}});
  ASSERT_TRUE(WriteBytes(backup, "old", 3));  // a write-back ended between its last two steps
  ReloadFromDisk();
  ASSERT_EQ(CheckDatabase(), 0);
  EXPECT_FALSE(Exists(backup));
  EXPECT_EQ(FamiliesIn(HeldImage()), std::vector<std::string>{"Gara"});
}

// --- what interrupted write-backs of other processes left ---------------------

namespace {
// Processes as a test scripts them: each id runs (began at a time) or has ended; the
// system refuses to say for one. Their handles are events, unsignalled while they run.
struct ScriptedProcess {
  DWORD id;
  enum { Runs, Ended, Refused } state;
  long long beganSecondsBeforeFile;  // negative: began after its file was written
};
std::vector<ScriptedProcess> gProcesses;
FILETIME gFileTime;
std::vector<std::pair<HANDLE, const ScriptedProcess*>> gOpened;

HANDLE WINAPI ScriptedOpenProcess(DWORD access, BOOL inherit, DWORD id) {
  for (const ScriptedProcess& p : gProcesses) {
    if (p.id != id) continue;
    if (p.state == ScriptedProcess::Refused) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    HANDLE h = CreateEventA(nullptr, TRUE, p.state == ScriptedProcess::Ended, nullptr);
    gOpened.push_back({h, &p});
    return h;
  }
  SetLastError(ERROR_INVALID_PARAMETER);  // as the system answers for an id no process has
  return nullptr;
}

// The latest opening of a handle value: a closed handle's value comes back with the next event.
BOOL WINAPI ScriptedProcessTimes(HANDLE h, LPFILETIME created, LPFILETIME exited, LPFILETIME kernel, LPFILETIME user) {
  for (auto opened = gOpened.rbegin(); opened != gOpened.rend(); ++opened) {
    if (opened->first != h) continue;
    *created = ShiftedTime(gFileTime, -opened->second->beganSecondsBeforeFile);
    *exited = *kernel = *user = FILETIME{};
    return TRUE;
  }
  return FALSE;
}
}  // namespace

TEST_F(WriteBack, RemovesTheTemporaryFilesOfProcessesThatNoLongerRun) {
  StartWith({{"Gara", 32}});
  FILETIME dbTime = LastWriteTime(path);
  gFileTime = ShiftedTime(dbTime, -30);
  // Ids far above those the system hands out, so that none is this process's own.
  gProcesses = {{0x70001000, ScriptedProcess::Runs, 60},     // may be writing it now
                {0x70001004, ScriptedProcess::Runs, -60},    // began after the file: its id was reused
                {0x70001008, ScriptedProcess::Ended, 60},    // ended; someone still holds its handle
                {0x7000100C, ScriptedProcess::Refused, 60},  // another user's: not ours to judge
                {0x70001010, ScriptedProcess::Runs, 0}};     // began as the file was written
  struct Case {
    std::string name;
    bool removed;
  };
  auto named = [](const char* stem, DWORD id, const char* extension) {
    return std::string(stem) + "." + std::to_string(id) + extension;
  };
  const std::vector<Case> cases = {
      {named("FontData", 0x70001000, ".tmp"), false}, {named("FontData", 0x70001004, ".tmp"), true},
      {named("FontData", 0x70001008, ".tmp"), true},  {named("FontData", 0x7000100C, ".tmp"), false},
      {named("FontData", 0x70001010, ".tmp"), false},
      {named("FontData", 0x70001014, ".tmp"), true},  // no such process
      {named("fontdata", 0x70001018, ".TMP"), true},  {named("Other", 0x70001014, ".tmp"), false},
      {"FontData.tmp", true},  // the one name older versions wrote, older than the database
      {"fontdata.SPARE", true},  // what older versions kept
      {"FontData.10x4.tmp", false}, {"FontData..tmp", false}, {"FontData.99999999999.tmp", false}};
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteBytes(folder + "\\" + c.name, "partial", 7));
    SetLastWriteTime(folder + "\\" + c.name, gFileTime);
  }
  ASSERT_TRUE(WriteBytes(temporary, "ours, from an earlier failure", 29));
  Append({"Abel", 32});
  {
    SyscallOverride<decltype(Sys.OpenProcess)> open(Sys.OpenProcess, ScriptedOpenProcess);
    SyscallOverride<decltype(Sys.GetProcessTimes)> times(Sys.GetProcessTimes, ScriptedProcessTimes);
    EXPECT_EQ(WriteDatabase(), 0);
  }
  gOpened.clear();  // the write-back closed every process handle it opened
  for (const Case& c : cases) EXPECT_EQ(Exists(folder + "\\" + c.name), !c.removed) << c.name;
  EXPECT_FALSE(Exists(temporary));
  EXPECT_FALSE(Exists(backup));
  ReloadFromDisk();
  ASSERT_EQ(CheckDatabase(), 0);
  EXPECT_EQ(FamiliesIn(HeldImage()), (std::vector<std::string>{"Abel", "Gara"}));
}

TEST_F(WriteBack, TheSharedTemporaryNameOfOlderVersionsStaysWhileNewerThanTheDatabase) {
  StartWith({{"Gara", 32}});
  const std::string shared = folder + "\\FontData.tmp";
  ASSERT_TRUE(WriteBytes(shared, "partial", 7));
  SetLastWriteTime(shared, ShiftedTime(LastWriteTime(path), 60));
  Append({"Abel", 32});
  EXPECT_EQ(WriteDatabase(), 0);
  EXPECT_TRUE(Exists(shared));  // an older library may be writing it now
}

TEST_F(WriteBack, DatabaseDeletedOnPurposeIsNotBroughtBackFromAStaleBackup) {
  StartWith({{"Gara", 32}});
  ASSERT_TRUE(WriteBytes(backup, oldFile.data(), oldFile.size()));  // the swap happened, the delete did not
  ReloadFromDisk();
  ASSERT_EQ(CheckDatabase(), 0);
  ASSERT_TRUE(DeleteFileA(path.c_str()));  // the user removes the database
  ReloadFromDisk();
  EXPECT_EQ(CheckDatabase(), -5);
  EXPECT_FALSE(Exists(path));
}

TEST_F(WriteBack, LeftoversBesideADatabaseThatDoesNotLoadStay) {
  StartWith({{"Gara", 32}});
  ASSERT_TRUE(WriteBytes(backup, oldFile.data(), oldFile.size()));
  ASSERT_TRUE(WriteBytes(temporary, "partial", 7));
  ASSERT_TRUE(WriteBytes(path, "damaged", 7));
  ReloadFromDisk();
  EXPECT_EQ(CheckDatabase(), -5);
  EXPECT_TRUE(Exists(backup));  // it may be the only good copy
  EXPECT_TRUE(Exists(temporary));
}

TEST_F(WriteBack, ItsOwnTemporaryFileIsRemovedByItsNextWriteBack) {
  StartWith({{"Gara", 32}});
  Append({"Abel", 32});
  {
    // Every flush fails and every delete is lost.
    SyscallWatch lost(Fault({Call::FlushFileBuffers, Call::DeleteFileA}).FromThenOn());
    EXPECT_EQ(WriteDatabase(), -11);
  }
  ASSERT_TRUE(Exists(temporary));
  EXPECT_EQ(FileText(path), oldFile);
  EXPECT_EQ(WriteDatabase(), 0);
  EXPECT_FALSE(Exists(temporary));
  ReloadFromDisk();
  ASSERT_EQ(CheckDatabase(), 0);
  EXPECT_EQ(FamiliesIn(HeldImage()), (std::vector<std::string>{"Abel", "Gara"}));
}

namespace {
// The order of the format, written from its description: family names with A-Z folded to
// a-z compared bytewise, then format code, weight + italic, visible before Hidden.
int FormatOrder(const ParsedFace& a, const ParsedFace& b) {
  auto fold = [](const std::string& s) {
    std::string t = s;
    for (char& c : t) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    return t;
  };
  const std::string fa = fold(a.family), fb = fold(b.family);
  if (fa != fb) {
    const int byBytes = std::memcmp(fa.data(), fb.data(), std::min(fa.size(), fb.size()) + 1);
    return byBytes < 0 ? -1 : 1;
  }
  if (a.format != b.format) return a.format < b.format ? -1 : 1;
  if (a.weight + a.italic != b.weight + b.italic) return a.weight + a.italic < b.weight + b.italic ? -1 : 1;
  return int(bool(a.flags & 0x04)) - int(bool(b.flags & 0x04));
}

// A face as the test keeps it: what the file must hold for it.
struct ModelFace {
  std::string family;
  uint8_t code;
  uint16_t weight;
  std::string names, path;
};
}  // namespace

// After any mix of entering, updating and deleting faces, the file, read byte by byte on its
// own, holds exactly the faces the test entered and did not delete, each with its own
// strings, in the order of the format, numbered, and a string block of nothing but their
// strings after its zero byte.
TEST_F(WriteBack, AfterAnyChangesTheFileHoldsExactlyTheLiveFaces) {
  const char* families[] = {"Abel", "Bode", "Gara", "Myri", "Zeta", "Quin", "Rho"};
  const uint16_t weights[] = {400, 700, 300};
  StartWith({});
  SyscallOverride<decltype(Sys._time64)> time(Sys._time64, FixedTime);
  std::map<std::string, ModelFace> live;  // by full name and format: the identity of a stored face
  uint32_t random = 20240611;
  auto below = [&](uint32_t n) {
    random = random * 1103515245u + 12345u;
    return (random >> 16) % n;
  };
  auto enter = [&](const char* family, uint8_t code, uint16_t weight, const std::string& copy) {
    Enter({family, code, weight}, folder, copy);
    Face f = Named({family, code, weight}, folder);
    f.path.insert(f.path.size() - 4, copy);
    const std::string full = f.names.substr(0, f.names.find('\t'));
    // Entering stores the style name after a tab for code 32 only.
    live[full + "/" + std::to_string(code)] = ModelFace{family, code, weight, code == 32 ? f.names : full, f.path};
  };
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    switch (below(3)) {
      case 0:
        for (uint32_t k = 1 + below(3); k > 0; --k)
          enter(families[below(7)], uint8_t(below(3) == 0 ? 17 : 32), weights[below(3)], "");
        break;
      case 1:
        for (uint32_t k = 1 + below(2); k > 0 && !live.empty(); --k) {
          auto it = std::next(live.begin(), long(below(uint32_t(live.size()))));
          long found = FindFace(it->second.family.c_str(), it->second.code, it->second.weight, 0);
          ASSERT_NE(found, kNoRecord) << it->first;
          DeleteRecord(found);
          live.erase(it);
        }
        break;
      default:
        // Updates: the same face from another file (a longer path), its strings stored anew.
        for (uint32_t k = 1 + below(2); k > 0 && !live.empty(); --k) {
          const ModelFace f = std::next(live.begin(), long(below(uint32_t(live.size()))))->second;
          enter(f.family.c_str(), f.code, f.weight, std::string(1 + below(20), 'c'));
        }
    }
    ASSERT_EQ(WriteDatabase(), 0);
    std::string bytes = FileText(path);
    ParsedDatabase file = ParseDatabaseBytes(bytes);
    ASSERT_TRUE(file.ok);
    EXPECT_EQ(file.version, 0x20000u);
    EXPECT_EQ(file.recordBlockOffset, 24u);
    EXPECT_EQ(file.stringBlockOffset, 24u + file.recordBlockSize);
    EXPECT_EQ(bytes.size(), size_t(file.stringBlockOffset) + file.stringBlockSize);
    ASSERT_EQ(file.faces.size(), live.size());
    size_t strings = 1;
    std::vector<std::string> held, expected;
    for (size_t i = 0; i < file.faces.size(); ++i) {
      const ParsedFace& f = file.faces[i];
      EXPECT_EQ(f.recordIndex, i);
      if (i > 0) EXPECT_LE(FormatOrder(file.faces[i - 1], f), 0) << i;
      strings += f.names.size() + 1 + f.path.size() + 1;
      held.push_back(f.family + "|" + std::to_string(f.format) + "|" + std::to_string(f.weight) + "|" + f.names + "|" +
                     f.path);
    }
    for (const auto& entry : live) {
      const ModelFace& m = entry.second;
      expected.push_back(m.family + "|" + std::to_string(m.code) + "|" + std::to_string(m.weight) + "|" + m.names +
                         "|" + m.path);
    }
    std::sort(held.begin(), held.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(held, expected);
    EXPECT_EQ(file.stringBlockSize, strings) << "the live strings and the zero byte, nothing else";
    EXPECT_EQ(file.strings[0], '\0');
    if (round % 10 == 9) {
      ReloadFromDisk();  // a new process
      ASSERT_EQ(CheckDatabase(), 0);
    }
  }
}

// A write-back writes only over the file its records were loaded from: a file that another
// process (or a writer that knows no lock) put there since stays, and the changes stay in
// memory for a later write-back.
TEST_F(WriteBack, NeverWritesOverAFileItDidNotLoad) {
  StartWith({{"Gara", 32}});
  Append({"Abel", 32});
  DatabaseImage theirs;
  AppendTestFace(&theirs, Named({"Zeta", 32}, folder), Cp1252Codec());
  std::vector<uint8_t> bytes = SerialiseImage(theirs, 7);
  ASSERT_TRUE(WriteBytes(path, bytes.data(), bytes.size()));
  SetLastWriteTime(path, ShiftedTime(oldTime, 60));
  EXPECT_EQ(WriteDatabase(), -11);
  EXPECT_EQ(FileText(path), std::string(bytes.begin(), bytes.end()));
  EXPECT_TRUE(DatabaseModified());
  EXPECT_FALSE(Exists(temporary));
  // Where no file stands, nothing is written over: the write-back makes one.
  ASSERT_TRUE(DeleteFileA(path.c_str()));
  EXPECT_EQ(WriteDatabase(), 0);
  ReloadFromDisk();
  ASSERT_EQ(CheckDatabase(), 0);
  EXPECT_EQ(FamiliesIn(HeldImage()), (std::vector<std::string>{"Abel", "Gara"}));
}
