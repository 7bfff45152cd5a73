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

// Enters a face into the held database (its file is made first, as entering needs one).
void Enter(const Face& face, const std::string& folder) {
  Face f = Named(face, folder);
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
    temporary = folder + "\\FontData.tmp";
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
  EXPECT_EQ(TemporaryPath("C:\\WINDOWS\\FontData.fdb"), "C:\\WINDOWS\\FontData.tmp");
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

TEST_F(WriteBack, PowerLossAtAnyStepLeavesOldOrNewDatabase) {
  const std::vector<std::string> oldFamilies = {"Gara", "Myri"};
  const std::vector<std::string> newFamilies = {"Abel", "Gara", "Myri"};
  // The next start is another process (the temporary file is nobody's it knows), or the
  // same process reloading (the temporary file is its own).
  for (bool newProcess : {true, false}) {
    int n = 1;
    for (; n < 60; ++n) {
      SCOPED_TRACE(std::string(newProcess ? "new process" : "same process") + ", power lost at mutating call " +
                   std::to_string(n));
      UseFolder(MakeTempFolder("cut"));
      StartWith({{"Myri", 32}, {"Gara", 17}});
      Append({"Abel", 32});
      int32_t code;
      std::vector<HANDLE> leaked;
      {
        SyscallWatch cut(PowerCutAt(n));
        code = WriteDatabase();
        if (!cut.Fired()) {
          EXPECT_EQ(code, 0);
          break;
        }
        leaked = cut.Leaked();
      }
      for (HANDLE h : leaked) CloseHandle(h);  // the process ends: its handles go
      if (newProcess) ForgetOwnedTemporary();

      // The next start: nothing in memory, a fresh check of the file.
      ReloadFromDisk();
      ASSERT_EQ(CheckDatabase(), 0);
      std::vector<std::string> found = FamiliesIn(HeldImage());
      if (code == 0)
        EXPECT_EQ(found, newFamilies);
      else
        EXPECT_EQ(found, oldFamilies) << "result " << code;
      EXPECT_TRUE(code == 0 || code == -11) << code;
      // The load found a complete database: no backup stays beside it, and a temporary
      // file only when it may be another process's write-back in progress.
      EXPECT_FALSE(Exists(backup));
      if (Exists(temporary)) {
        EXPECT_TRUE(newProcess);
        FILETIME tmp = LastWriteTime(temporary), db = LastWriteTime(path);
        EXPECT_GE(CompareFileTime(&tmp, &db), 0);
      }

      // And the library carries on: the next write-back succeeds and leaves one clean file.
      Append({"Zeta", 32});
      EXPECT_EQ(WriteDatabase(), 0);
      EXPECT_FALSE(Exists(backup));
      EXPECT_FALSE(Exists(temporary));
      ReloadFromDisk();
      ASSERT_EQ(CheckDatabase(), 0);
      found.push_back("Zeta");
      std::sort(found.begin(), found.end());
      EXPECT_EQ(FamiliesIn(HeldImage()), found);
    }
    // Create, one write, flush, close, delete, two renames, delete.
    EXPECT_GE(n, 9);
    EXPECT_LT(n, 60);
  }
}

// What an interrupted write-back of another process left, and what the next load does.
TEST_F(WriteBack, LoadOfACompleteDatabaseRemovesLeftovers) {
  struct Case {
    const char* what;
    bool backup;
    long long temporaryAge;  // seconds relative to the database; 0: no temporary file
    bool temporaryRemoved;
  };
  const Case cases[] = {
      {"stale backup after the swap", true, 0, false},
      {"temporary file older than the database", false, -60, true},
      {"temporary file newer: another write-back may be writing it", false, 60, false},
      {"both, the temporary file older", true, -60, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseFolder(MakeTempFolder("left"));
    StartWith({{"Gara", 32}});
    FILETIME dbTime = LastWriteTime(path);
    if (c.backup) {
      ASSERT_TRUE(WriteBytes(backup, "old", 3));
    }
    if (c.temporaryAge) {
      ASSERT_TRUE(WriteBytes(temporary, "partial", 7));
      SetLastWriteTime(temporary, ShiftedTime(dbTime, c.temporaryAge));
    }
    ForgetOwnedTemporary();
    ReloadFromDisk();
    ASSERT_EQ(CheckDatabase(), 0);
    EXPECT_FALSE(Exists(backup));
    if (c.temporaryAge) {
      EXPECT_EQ(Exists(temporary), !c.temporaryRemoved);
    }
    EXPECT_EQ(FamiliesIn(HeldImage()), std::vector<std::string>{"Gara"});
  }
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

TEST_F(WriteBack, LeftoversBesideADamagedDatabaseStay) {
  StartWith({{"Gara", 32}});
  ASSERT_TRUE(WriteBytes(backup, oldFile.data(), oldFile.size()));
  ASSERT_TRUE(WriteBytes(temporary, "partial", 7));
  SetLastWriteTime(temporary, ShiftedTime(LastWriteTime(path), -60));
  ASSERT_TRUE(WriteBytes(path, "damaged", 7));
  ForgetOwnedTemporary();
  ReloadFromDisk();
  EXPECT_EQ(CheckDatabase(), -5);
  EXPECT_TRUE(Exists(backup));  // it may be the only good copy
  EXPECT_TRUE(Exists(temporary));
}

TEST_F(WriteBack, ItsOwnTemporaryFileIsRemovedByTheNextLoadOfTheProcess) {
  StartWith({{"Gara", 32}});
  Append({"Abel", 32});
  {
    // Every flush fails and every delete is lost.
    SyscallWatch lost(Fault({Call::FlushFileBuffers, Call::DeleteFileA}).FromThenOn());
    EXPECT_EQ(WriteDatabase(), -11);
  }
  ASSERT_TRUE(Exists(temporary));  // newer than the database, but this process's own
  ReloadFromDisk();
  ASSERT_EQ(CheckDatabase(), 0);
  EXPECT_FALSE(Exists(temporary));
  EXPECT_EQ(FileText(path), oldFile);
}
