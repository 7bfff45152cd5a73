// Counting and failing system calls in the internal tests, over the table Sys.
//
//   SyscallWatch opens({Call::CreateFileA});                  // counts only
//   ... EXPECT_EQ(opens.Count(Call::CreateFileA), 0);
//
//   SyscallWatch cut(Fault({Call::WriteFile, Call::MoveFileExA}).Nth(3).FromThenOn().WriteHalf());
//
// A Fault fails the n-th call of a set of calls (counted together, in the order they
// come), that call only or every later one of the set as well, with a chosen last
// error; the first failing WriteFile may still put half its bytes on disk (a torn
// write). While a watch lives, its calls go to wrappers that count them and then hand
// them on to the entries Sys held when the watch began, so a test can script an entry
// with SyscallOverride first and count or fail it on top. One watch at a time.
#pragma once
#include <windows.h>

#include <initializer_list>
#include <vector>

#include "sys/syscalls.h"

namespace fault {

// The entries of Sys a watch can count and fail. Adding one: an enumerator here, a
// wrapper in fault_injection.cpp and its name in DA3ZOR_WATCHED_CALLS there.
enum class Call : int {
  CreateFileA, ReadFile, WriteFile, FlushFileBuffers, CloseHandle, FindFirstFileA, FindNextFileA,
  CopyFileA, MoveFileExA, DeleteFileA, CreateDirectoryA, GetFileAttributesA, GetFileAttributesExA,
  SearchPathA, GetProfileStringA, LoadStringA,
  RegOpenKeyExA, RegQueryValueExA, RegNotifyChangeKeyValue, RegSetValueExA, RegDeleteValueA,
  WaitForSingleObject, LoadLibraryA, GetProcAddress, AddFontResourceA, RemoveFontResourceA, CreateCompatibleDC,
  kCount
};

// What a watched call was asked: enough for a fault that hits only some calls.
struct CallInfo {
  Call call;
  const char* path = nullptr;  // the file, folder, value or module named (a move's or copy's target)
  DWORD access = 0;            // CreateFileA
  DWORD disposition = 0;       // CreateFileA
  DWORD flags = 0;             // MoveFileExA; RegNotifyChangeKeyValue's filter
  bool forWriting = false;     // CreateFileA asking for GENERIC_WRITE, or a handle opened so
};                             // during the watch (WriteFile, FlushFileBuffers,
                               // CloseHandle)

struct Fault {
  explicit Fault(std::initializer_list<Call> calls) : calls(calls) {}

  // The n-th call of the set fails (1: the first).
  Fault& Nth(int n) { nth = n; return *this; }
  // Every later call of the set fails as well (otherwise that one call only).
  Fault& FromThenOn() { fromThenOn = true; return *this; }
  // The last error a failed call leaves (the returned code for the registry calls).
  Fault& Error(DWORD code) { error = code; return *this; }
  // Only calls the test accepts belong to the set (and count toward n).
  Fault& When(bool (*accepts)(const CallInfo&)) { when = accepts; return *this; }
  // The first WriteFile that fails still writes half its bytes (more than one asked).
  Fault& WriteHalf() { writeHalf = true; return *this; }
  // Instead of failing, ReadFile and WriteFile move one byte fewer than asked (when
  // more than one is asked) and report success with the count moved.
  Fault& Short() { shortTransfer = true; return *this; }
  // Instead of failing, the call runs out of memory: std::bad_alloc leaves it (a fault inside a callee).
  Fault& Throw() { throws = true; return *this; }

  std::vector<Call> calls;
  int nth = 1;
  bool fromThenOn = false;
  DWORD error = ERROR_GEN_FAILURE;
  bool (*when)(const CallInfo&) = nullptr;
  bool writeHalf = false;
  bool shortTransfer = false;
  bool throws = false;
};

class SyscallWatch {
 public:
  // Counts the calls; nothing fails.
  explicit SyscallWatch(std::initializer_list<Call> counted);
  // Counts the fault's calls (and any others named) and fails them as the fault says.
  explicit SyscallWatch(const Fault& fault, std::initializer_list<Call> alsoCounted = {});
  ~SyscallWatch();
  SyscallWatch(const SyscallWatch&) = delete;
  SyscallWatch& operator=(const SyscallWatch&) = delete;

  // Calls made of one entry, and of them those that returned success.
  int Count(Call call) const { return count_[Index(call)]; }
  int Succeeded(Call call) const { return succeeded_[Index(call)]; }
  // Starts the counts again from zero (the fault's progress goes on).
  void ResetCounts();
  // Calls the fault failed (0: it never fired, the work ended before the n-th call).
  int Fired() const { return fired_; }
  // Handles whose CloseHandle the fault failed: still open.
  const std::vector<HANDLE>& Leaked() const { return leaked_; }

  // Used by the wrappers.
  enum class Verdict { Pass, Fail, Short, HalfThenFail };
  static SyscallWatch& Active();
  Verdict Judge(const CallInfo& info);
  void Answered(Call call, bool success) { succeeded_[Index(call)] += success ? 1 : 0; }
  const SystemCallTable& Next() const { return next_; }
  DWORD FaultError() const { return fault_.error; }
  void Leak(HANDLE h) { leaked_.push_back(h); }
  std::vector<HANDLE> writable;  // handles opened for writing during the watch

 private:
  static int Index(Call call) { return static_cast<int>(call); }
  void Watch(Call call);
  bool InFaultSet(const CallInfo& info) const;

  SystemCallTable next_;
  bool watched_[int(Call::kCount)] = {};
  int count_[int(Call::kCount)] = {};
  int succeeded_[int(Call::kCount)] = {};
  bool armed_ = false;
  Fault fault_ = Fault({});
  int seen_ = 0;  // calls of the fault's set so far
  int fired_ = 0;
  std::vector<HANDLE> leaked_;
};

}  // namespace fault
