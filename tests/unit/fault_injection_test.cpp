// The fault-injection helper itself: which call fails, and what a failing write leaves.
#include "unit/fault_injection.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "common/wine_paths.h"

using fault::Call;
using fault::CallInfo;
using fault::Fault;
using fault::SyscallWatch;

namespace {
// Serves as a When filter. The attribute queries that RunCalls makes between the deletes then
// neither fail nor count toward n, although the watch still counts them.
bool OnlyDeletes(const CallInfo& c) { return c.call == Call::DeleteFileA; }

// Alternates a call that succeeds and one that fails by itself (another last error);
// 'F' marks a call the fault failed.
std::string RunCalls(const std::string& folder) {
  std::string marks;
  for (int i = 0; i < 5; ++i) {
    // Clears what the previous call left, so an old ERROR_NOT_READY cannot be taken for a fault on
    // this one.
    SetLastError(0);
    // Even steps query a folder that exists, odd steps delete a file that does not. That makes
    // three queries and two deletes per run, the counts the test below expects.
    bool ok = i % 2 == 0 ? Sys.GetFileAttributesA(folder.c_str()) != INVALID_FILE_ATTRIBUTES
                         : Sys.DeleteFileA((folder + "\\absent").c_str()) != FALSE;
    // The delete fails with or without a fault, so a false result alone proves nothing; only the
    // fault's own error code earns the 'F'.
    marks += !ok && GetLastError() == ERROR_NOT_READY ? 'F' : '-';
  }
  return marks;
}

std::string Contents(const std::string& path) {
  std::string bytes;
  EXPECT_TRUE(ReadBytes(path, &bytes));
  return bytes;
}
}  // namespace

TEST(FaultInjection, FailsTheNthCallOfItsSetOnceOrFromThenOn) {
  std::string folder = MakeTempFolder("fi");
  struct Case {
    int nth;
    bool fromThenOn;
    bool (*when)(const CallInfo&);
    const char* marks;
    int fired;
  } cases[] = {
      {1, false, nullptr, "F----", 1},     {2, false, nullptr, "-F---", 1},
      {2, true, nullptr, "-FFFF", 4},      {6, true, nullptr, "-----", 0},
      {2, false, OnlyDeletes, "---F-", 1}, {1, true, OnlyDeletes, "-F-F-", 2},
  };
  // With OnlyDeletes and n = 2, the deletes come at steps 1 and 3, so the second one gives
  // "---F-". Without the filter, n = 2 hits step 1.
  for (const Case& c : cases) {
    Fault f = Fault({Call::GetFileAttributesA, Call::DeleteFileA}).Nth(c.nth).Error(ERROR_NOT_READY).When(c.when);
    if (c.fromThenOn) f.FromThenOn();
    // Lives for one pass of the loop, since only one watch may exist at a time.
    SyscallWatch watch(f);
    EXPECT_EQ(RunCalls(folder), c.marks) << c.nth << " " << c.fromThenOn;
    EXPECT_EQ(watch.Fired(), c.fired) << c.marks;
    // Failed calls and calls the filter refuses are counted too, so these totals are the same in
    // every case.
    EXPECT_EQ(watch.Count(Call::GetFileAttributesA), 3) << c.marks;
    EXPECT_EQ(watch.Count(Call::DeleteFileA), 2) << c.marks;
    int attributesFailed = (c.marks[0] == 'F') + (c.marks[2] == 'F') + (c.marks[4] == 'F');
    EXPECT_EQ(watch.Succeeded(Call::GetFileAttributesA), 3 - attributesFailed) << c.marks;
    EXPECT_EQ(watch.Succeeded(Call::DeleteFileA), 0) << c.marks;
  }
  EXPECT_EQ(RunCalls(folder), "-----");  // the table is whole again
}

TEST(FaultInjection, TornShortAndLostWrites) {
  std::string path = MakeTempFolder("fi") + "\\data";
  const char ten[] = "0123456789";
  struct Case {
    const char* what;
    Fault fault;
    BOOL writeOk;
    DWORD written;
    const char* left;
    bool leaked;
  } cases[] = {
      {"failed", Fault({Call::WriteFile}), FALSE, 0, "", false},
      {"torn", Fault({Call::WriteFile}).WriteHalf(), FALSE, 0, "01234", false},
      {"short", Fault({Call::WriteFile}).Short(), TRUE, 9, "012345678", false},
      {"close lost", Fault({Call::CloseHandle}), TRUE, 10, "0123456789", true},
  };
  for (const Case& c : cases) {
    HANDLE h;
    // A value no case expects, so a failing write must itself set the count to 0. The torn write
    // also reports 0, although five of its ten bytes reach the disk.
    DWORD written = 99;
    BOOL ok;
    std::vector<HANDLE> leaked;
    {
      SyscallWatch watch(c.fault);
      // CREATE_ALWAYS empties the file the previous case left, so one path serves all cases.
      h = Sys.CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(h, INVALID_HANDLE_VALUE) << c.what;
      ok = Sys.WriteFile(h, ten, 10, &written, nullptr);
      EXPECT_EQ(Sys.CloseHandle(h), !c.leaked) << c.what;
      // Copied here because Leaked returns a reference into the watch, which ends with this block.
      leaked = watch.Leaked();
    }
    EXPECT_EQ(ok, c.writeOk) << c.what;
    EXPECT_EQ(written, c.written) << c.what;
    EXPECT_EQ(leaked.size(), c.leaked ? 1u : 0u) << c.what;
    if (c.leaked) {
      // Closes the handle for real. It was opened without sharing, so the file could not be opened
      // for reading below while it stayed open.
      EXPECT_TRUE(CloseHandle(h)) << "a lost close leaves the handle open";
    }
    EXPECT_EQ(Contents(path), c.left) << c.what;
  }

  SyscallWatch throws(Fault({Call::MoveFileExA}).Throw());
  EXPECT_THROW(Sys.MoveFileExA(path.c_str(), (path + ".new").c_str(), 0), std::bad_alloc);
  // The exception left before the move was handed on, so no file stands under the new name.
  EXPECT_EQ(Sys.GetFileAttributesA((path + ".new").c_str()), INVALID_FILE_ATTRIBUTES);
}
