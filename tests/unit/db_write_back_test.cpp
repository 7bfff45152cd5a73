// Writing the database back: the file it produces, its failures, and that a power
// loss at any step leaves either the old or the new database findable.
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
    temporary = TemporaryPath(path, GetCurrentProcessId());
    spare = folder + "\\FontData.spare";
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
  std::string folder, path, backup, temporary, spare, oldFile;
  FILETIME oldTime{};
};

// How each write-back of the test opened files to write.
std::vector<DWORD> gWriteOpens;
HANDLE WINAPI NoteWriteOpens(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                             DWORD flags, HANDLE templateFile) {
  if (access & GENERIC_WRITE) gWriteOpens.push_back(disposition);
  return CreateFileA(name, access, share, security, disposition, flags, templateFile);
}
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
  std::vector<uint8_t> expected = EmptyDatabaseBytes();
  StoreU32LE(&expected[20], 0x5F5E1234);
  EXPECT_EQ(FileText(path), std::string(expected.begin(), expected.end()));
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
  EXPECT_EQ(WriteDatabase(), -1);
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

// The database a write-back replaced is kept as the spare, and the next write-back writes
// over it in place (its space reused, no file made and none given back), cutting it to the
// new size.
TEST_F(WriteBack, TheReplacedFileIsKeptAsTheSpareAndWrittenOverNextTime) {
  StartWith({{"Gara", 32}, {"Myri", 17}});
  SyscallOverride<decltype(Sys.CreateFileA)> opens(Sys.CreateFileA, &NoteWriteOpens);
  gWriteOpens.clear();
  Append({"Abel", 32});
  ASSERT_EQ(WriteDatabase(), 0);
  EXPECT_EQ(gWriteOpens, (std::vector<DWORD>{OPEN_EXISTING, CREATE_ALWAYS})) << "no spare yet: a temporary file";
  EXPECT_EQ(FileText(spare), oldFile) << "the replaced database is the spare";
  EXPECT_FALSE(Exists(backup));
  EXPECT_FALSE(Exists(temporary));

  const std::string second = FileText(path);
  // The spare, made larger than the file to come: it is cut to the new size.
  ASSERT_TRUE(WriteBytes(spare, std::string(200000, '\xEE').data(), 200000));
  gWriteOpens.clear();
  Append({"Zeta", 32});
  ASSERT_EQ(WriteDatabase(), 0);
  EXPECT_EQ(gWriteOpens, std::vector<DWORD>{OPEN_EXISTING}) << "written over the spare";
  EXPECT_EQ(FileText(spare), second);
  EXPECT_FALSE(Exists(temporary));
  ReloadFromDisk();
  ASSERT_EQ(CheckDatabase(), 0);
  EXPECT_EQ(FamiliesIn(HeldImage()), (std::vector<std::string>{"Abel", "Gara", "Myri", "Zeta"}));
  EXPECT_EQ(FileText(path).size(), SerialiseImage(HeldImage(), 0).size()) << "nothing of the longer spare is left";
}

// A reader that opened the database before it became the spare goes on reading it unchanged:
// the spare is written over only while no one has it open, and otherwise the new file is
// written anew. Readers as the library's loads open the file, and readers that share even
// writing with others.
TEST_F(WriteBack, ASpareThatAReaderHoldsIsNeverWrittenOver) {
  for (DWORD sharing : {DWORD(FILE_SHARE_READ | FILE_SHARE_DELETE),
                        DWORD(FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE)}) {
    SCOPED_TRACE(sharing);
    UseFolder(MakeTempFolder("wbreader"));
    StartWith({{"Gara", 32}});
    HANDLE reader =
        CreateFileA(path.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    Append({"Abel", 32});
    ASSERT_EQ(WriteDatabase(), 0);  // the file the reader holds is the spare now
    Append({"Myri", 32});
    EXPECT_EQ(WriteDatabase(), 0);
    std::string seen(oldFile.size() + 16, '\0');
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(reader, &seen[0], DWORD(seen.size()), &got, nullptr));
    seen.resize(got);
    CloseHandle(reader);
    EXPECT_EQ(seen, oldFile) << "the reader's file changed under it";
    EXPECT_FALSE(Exists(backup));
    EXPECT_FALSE(Exists(temporary));
    ReloadFromDisk();
    ASSERT_EQ(CheckDatabase(), 0);
    EXPECT_EQ(FamiliesIn(HeldImage()), (std::vector<std::string>{"Abel", "Gara", "Myri"}));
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
  return Fault({Call::CreateFileA, Call::WriteFile, Call::SetEndOfFile, Call::FlushFileBuffers, Call::CloseHandle,
                Call::MoveFileExA, Call::DeleteFileA})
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
  // The next start is another process (the cut one ended), or the same process reloading.
  // With a spare (written over in place: a cut tears the spare, never the database) and without.
  for (bool withSpare : {true, false}) {
    for (bool newProcess : {true, false}) {
      int n = 1;
      for (; n < 60; ++n) {
        SCOPED_TRACE(std::string(newProcess ? "new process" : "same process") + (withSpare ? ", a spare" : ", no spare") +
                     ", power lost at mutating call " + std::to_string(n));
        UseFolder(MakeTempFolder("cut"));
        StartWith({{"Myri", 32}, {"Gara", 17}});
        if (withSpare) {
          ASSERT_TRUE(WriteBytes(spare, std::string(50000, '\xEE').data(), 50000));
        }
        Append({"Abel", 32});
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
      // Open or create, the writes, flush, close, two renames, the backup kept as the spare.
      EXPECT_GE(n, withSpare ? 9 : 8);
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

// The write-back keeps what it knows of the image's layout between write-backs, and every
// writer of records keeps that true: after any mix of entering, updating and deleting
// faces, the file is what the separate steps (compact, then sort) make of the records.
TEST_F(WriteBack, AfterAnyChangesTheFileIsWhatTheSeparateStepsMake) {
  const char* families[] = {"Abel", "Bode", "Gara", "Myri", "Zeta", "Quin", "Rho"};
  const uint16_t weights[] = {400, 700, 300};
  StartWith({{"Gara", 32}, {"Myri", 17}, {"Zeta", 32, 700}});
  SyscallOverride<decltype(Sys._time64)> time(Sys._time64, FixedTime);
  uint32_t random = 20240611;
  auto below = [&](uint32_t n) {
    random = random * 1103515245u + 12345u;
    return (random >> 16) % n;
  };
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Rounds of entering faces, of deleting and of updating stored faces (with strings of
    // another length, stored at the end of the block), in varying turns.
    switch (below(3)) {
      case 0:
        for (uint32_t k = 1 + below(3); k > 0; --k)
          Enter({families[below(7)], uint8_t(below(3) == 0 ? 17 : 32), weights[below(3)]}, folder);
        break;
      case 1:
        for (uint32_t k = 1 + below(2); k > 0 && RecordCount() > 0; --k) DeleteRecord(long(below(uint32_t(RecordCount()))));
        break;
      default:
        for (uint32_t k = 1 + below(2); k > 0 && RecordCount() > 0; --k) {
          const FontRecord* r = RecordAt(long(below(uint32_t(RecordCount()))));
          if (r->FamilyKey == 0) continue;
          const std::string family = r->FamilyName;
          Enter({family.c_str(), r->FormatCode, r->Weight}, folder, std::string(1 + below(20), 'c'));
        }
    }
    DatabaseImage bySteps = HeldImage();
    CompactImage(&bySteps);
    SortImage(&bySteps);
    ASSERT_EQ(WriteDatabase(), 0);
    std::vector<uint8_t> expected = SerialiseImage(bySteps, 0x5F5E1234);
    EXPECT_EQ(FileText(path), std::string(expected.begin(), expected.end()));
    if (round % 10 == 9) {
      ReloadFromDisk();  // a new process knows nothing of the layout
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
