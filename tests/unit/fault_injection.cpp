/*
 * Replaces chosen entries of the Sys call table with hooks that count calls and can make selected
 * ones fail, transfer too little or throw. A SyscallWatch saves the table, installs the hooks it
 * is asked for and restores those entries when destroyed. Each hook describes its call in a
 * CallInfo, asks Judge for a verdict, and either fails the call itself or forwards it through
 * Next() and reports the outcome to Answered. The hooks are plain functions with no context
 * argument, so they find the watch through one global pointer, and just one watch can exist at a
 * time.
 */
#include "unit/fault_injection.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <new>
#include <stdexcept>

namespace fault {
namespace {
// Set by the constructor and cleared by the destructor. Active() dereferences it unchecked, so a
// hook must not run when no watch exists.
SyscallWatch* gActive = nullptr;

using Verdict = SyscallWatch::Verdict;

SyscallWatch& W() { return SyscallWatch::Active(); }

// A failed call: the fault's last error, the call's failure value.
template <typename R>
R Failed(R value) {
  // The error is set last, directly before the return, so the code under test reads the fault's
  // error from GetLastError.
  SetLastError(W().FaultError());
  return value;
}

// Enough for calls that move no data, since Judge gives the partial verdicts to reads and writes
// alone. Judge also counts the call, so a hook must ask exactly once.
bool Fails(const CallInfo& info) { return W().Judge(info) != Verdict::Pass; }

// Knows just the handles that HookCreateFileA listed. If CreateFileA is not watched the list stays
// empty, and a fault condition that relies on forWriting will not match writes, flushes or closes.
bool OpenedForWriting(HANDLE h) {
  const std::vector<HANDLE>& open = W().writable;
  return std::find(open.begin(), open.end(), h) != open.end();
}

// For the calls whose answer is a bool, a handle or a pointer.
template <typename R>
R Answer(Call call, R result, bool success) {
  // Reports how a forwarded call really ended and passes its result on unchanged. Injected
  // failures return through Failed and do not come here.
  W().Answered(call, success);
  return result;
}

HANDLE WINAPI HookCreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                              DWORD disposition, DWORD flags, HANDLE templateFile) {
  CallInfo info{Call::CreateFileA};
  info.path = name;
  info.access = access;
  info.disposition = disposition;
  info.forWriting = (access & GENERIC_WRITE) != 0;
  if (Fails(info)) return Failed(INVALID_HANDLE_VALUE);
  HANDLE h = W().Next().CreateFileA(name, access, share, security, disposition, flags, templateFile);
  // A failed open is not listed, so INVALID_HANDLE_VALUE does not get among the writable handles.
  if (h != INVALID_HANDLE_VALUE && info.forWriting) W().writable.push_back(h);
  return Answer(info.call, h, h != INVALID_HANDLE_VALUE);
}

// A shortened transfer moves one byte fewer, when more than one is asked.
DWORD Shortened(DWORD count) { return count > 1 ? count - 1 : count; }

BOOL WINAPI HookReadFile(HANDLE file, LPVOID out, DWORD count, LPDWORD read, LPOVERLAPPED overlapped) {
  CallInfo info{Call::ReadFile};
  switch (W().Judge(info)) {
    case Verdict::Pass: break;
    // The shortened call still succeeds, so the caller can notice the missing byte just by
    // comparing the count read with the count asked for.
    case Verdict::Short: count = Shortened(count); break;
    default:
      // The count pointer may be null in overlapped use. Otherwise it is zeroed, so the caller
      // does not see a stale count beside the failure.
      if (read) *read = 0;
      return Failed(FALSE);
  }
  BOOL ok = W().Next().ReadFile(file, out, count, read, overlapped);
  return Answer(info.call, ok, ok != FALSE);
}

BOOL WINAPI HookWriteFile(HANDLE file, LPCVOID data, DWORD count, LPDWORD written, LPOVERLAPPED overlapped) {
  CallInfo info{Call::WriteFile};
  info.forWriting = OpenedForWriting(file);
  switch (W().Judge(info)) {
    case Verdict::Pass: break;
    case Verdict::Short: count = Shortened(count); break;
    case Verdict::HalfThenFail:
      // Half the data really reaches the file before the failure is reported: of 9 bytes, 4 are
      // written. The count is then set to 0 below, so the caller is told nothing was written
      // although the file has changed. A single byte is not written at all.
      if (count > 1) W().Next().WriteFile(file, data, count / 2, written, overlapped);
      [[fallthrough]];
    case Verdict::Fail:
      if (written) *written = 0;
      return Failed(FALSE);
  }
  BOOL ok = W().Next().WriteFile(file, data, count, written, overlapped);
  return Answer(info.call, ok, ok != FALSE);
}

BOOL WINAPI HookFlushFileBuffers(HANDLE file) {
  CallInfo info{Call::FlushFileBuffers};
  info.forWriting = OpenedForWriting(file);
  if (Fails(info)) return Failed(FALSE);
  BOOL ok = W().Next().FlushFileBuffers(file);
  return Answer(info.call, ok, ok != FALSE);
}

// A close the fault fails leaves the handle open: the watch lists it.
BOOL WINAPI HookCloseHandle(HANDLE h) {
  CallInfo info{Call::CloseHandle};
  std::vector<HANDLE>& open = W().writable;
  auto it = std::find(open.begin(), open.end(), h);
  info.forWriting = it != open.end();
  // Removed whatever the verdict, and before the close: Windows reuses handle values, and a stale
  // entry would make a later read-only handle look writable. The flag must be read first, as
  // erasing invalidates the iterator.
  if (info.forWriting) open.erase(it);
  if (Fails(info)) {
    W().Leak(h);
    return Failed(FALSE);
  }
  BOOL ok = W().Next().CloseHandle(h);
  return Answer(info.call, ok, ok != FALSE);
}

HANDLE WINAPI HookFindFirstFileA(LPCSTR name, LPWIN32_FIND_DATAA entry) {
  CallInfo info{Call::FindFirstFileA};
  info.path = name;
  if (Fails(info)) return Failed(INVALID_HANDLE_VALUE);
  HANDLE h = W().Next().FindFirstFileA(name, entry);
  return Answer(info.call, h, h != INVALID_HANDLE_VALUE);
}

BOOL WINAPI HookFindNextFileA(HANDLE find, LPWIN32_FIND_DATAA entry) {
  CallInfo info{Call::FindNextFileA};
  // An injected failure carries the fault's error and not ERROR_NO_MORE_FILES, so callers can tell
  // it from the normal end of a search. That normal end is reported as unsuccessful too.
  if (Fails(info)) return Failed(FALSE);
  BOOL ok = W().Next().FindNextFileA(find, entry);
  return Answer(info.call, ok, ok != FALSE);
}

BOOL WINAPI HookCopyFileA(LPCSTR from, LPCSTR to, BOOL failIfExists) {
  CallInfo info{Call::CopyFileA};
  // The destination is recorded, so a fault condition on the path selects by the file being
  // created, not by the source.
  info.path = to;
  if (Fails(info)) return Failed(FALSE);
  BOOL ok = W().Next().CopyFileA(from, to, failIfExists);
  return Answer(info.call, ok, ok != FALSE);
}

BOOL WINAPI HookMoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) {
  CallInfo info{Call::MoveFileExA};
  // The destination again, as for a copy. It is null when a file is scheduled for deletion at
  // restart, so a condition that reads the path has to allow for that.
  info.path = to;
  info.flags = flags;
  if (Fails(info)) return Failed(FALSE);
  BOOL ok = W().Next().MoveFileExA(from, to, flags);
  return Answer(info.call, ok, ok != FALSE);
}

BOOL WINAPI HookDeleteFileA(LPCSTR name) {
  CallInfo info{Call::DeleteFileA};
  info.path = name;
  if (Fails(info)) return Failed(FALSE);
  BOOL ok = W().Next().DeleteFileA(name);
  return Answer(info.call, ok, ok != FALSE);
}

BOOL WINAPI HookCreateDirectoryA(LPCSTR name, LPSECURITY_ATTRIBUTES security) {
  CallInfo info{Call::CreateDirectoryA};
  info.path = name;
  if (Fails(info)) return Failed(FALSE);
  BOOL ok = W().Next().CreateDirectoryA(name, security);
  return Answer(info.call, ok, ok != FALSE);
}

DWORD WINAPI HookGetFileAttributesA(LPCSTR name) {
  CallInfo info{Call::GetFileAttributesA};
  info.path = name;
  if (Fails(info)) return Failed(INVALID_FILE_ATTRIBUTES);
  DWORD attributes = W().Next().GetFileAttributesA(name);
  return Answer(info.call, attributes, attributes != INVALID_FILE_ATTRIBUTES);
}

BOOL WINAPI HookGetFileAttributesExA(LPCSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID data) {
  CallInfo info{Call::GetFileAttributesExA};
  info.path = name;
  if (Fails(info)) return Failed(FALSE);
  BOOL ok = W().Next().GetFileAttributesExA(name, level, data);
  return Answer(info.call, ok, ok != FALSE);
}

DWORD WINAPI HookSearchPathA(LPCSTR folders, LPCSTR name, LPCSTR extension, DWORD size, LPSTR out, LPSTR* part) {
  CallInfo info{Call::SearchPathA};
  info.path = name;
  // The cast makes the template return a DWORD; a plain 0 would be deduced as int.
  if (Fails(info)) return Failed(DWORD(0));
  DWORD n = W().Next().SearchPathA(folders, name, extension, size, out, part);
  // A buffer that is too small makes the real call return the needed size, which is not zero and
  // so counts as success here.
  return Answer(info.call, n, n != 0);
}

// The profile's key is the path of the call: the value name asked for.
DWORD WINAPI HookGetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR out, DWORD size) {
  CallInfo info{Call::GetProfileStringA};
  info.path = key;
  if (Fails(info)) {
    // Leaves an empty, terminated string, so a caller that ignores the result does not read an
    // uninitialised buffer. The caller's fallback text is not used for an injected failure.
    if (out && size) out[0] = 0;
    return Failed(DWORD(0));
  }
  DWORD n = W().Next().GetProfileStringA(section, key, fallback, out, size);
  return Answer(info.call, n, n != 0);
}

int WINAPI HookLoadStringA(HINSTANCE module, UINT id, LPSTR out, int size) {
  // The string id is not recorded, so a fault condition cannot pick out one string; it can be
  // chosen by its turn.
  CallInfo info{Call::LoadStringA};
  if (Fails(info)) return Failed(0);
  int n = W().Next().LoadStringA(module, id, out, size);
  return Answer(info.call, n, n > 0);
}

// The registry calls answer their error instead of setting the last error.
LONG RegistryAnswer(Call call, LONG code) { return Answer(call, code, code == ERROR_SUCCESS); }

LONG WINAPI HookRegOpenKeyExA(HKEY root, LPCSTR name, DWORD options, REGSAM sam, PHKEY key) {
  CallInfo info{Call::RegOpenKeyExA};
  info.path = name;
  // The error is the return value itself, so Failed, which sets the last error, is not used.
  if (Fails(info)) return LONG(W().FaultError());
  return RegistryAnswer(info.call, W().Next().RegOpenKeyExA(root, name, options, sam, key));
}

LONG WINAPI HookRegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                 LPDWORD size) {
  CallInfo info{Call::RegQueryValueExA};
  info.path = name;
  if (Fails(info)) return LONG(W().FaultError());
  return RegistryAnswer(info.call, W().Next().RegQueryValueExA(key, name, reserved, type, data, size));
}

LONG WINAPI HookRegNotifyChangeKeyValue(HKEY key, BOOL subtree, DWORD filter, HANDLE event, BOOL async) {
  CallInfo info{Call::RegNotifyChangeKeyValue};
  // The notification filter takes the place of flags; there is no name to record, as the key is
  // already open.
  info.flags = filter;
  if (Fails(info)) return LONG(W().FaultError());
  return RegistryAnswer(info.call, W().Next().RegNotifyChangeKeyValue(key, subtree, filter, event, async));
}

DWORD WINAPI HookWaitForSingleObject(HANDLE object, DWORD ms) {
  CallInfo info{Call::WaitForSingleObject};
  if (Fails(info)) return Failed(WAIT_FAILED);
  DWORD answer = W().Next().WaitForSingleObject(object, ms);
  // A timeout is a valid answer and counts as success; WAIT_FAILED is the one failure.
  return Answer(info.call, answer, answer != WAIT_FAILED);
}

LONG WINAPI HookRegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
  CallInfo info{Call::RegSetValueExA};
  info.path = name;
  if (Fails(info)) return LONG(W().FaultError());
  return RegistryAnswer(info.call, W().Next().RegSetValueExA(key, name, reserved, type, data, size));
}

LONG WINAPI HookRegDeleteValueA(HKEY key, LPCSTR name) {
  CallInfo info{Call::RegDeleteValueA};
  info.path = name;
  if (Fails(info)) return LONG(W().FaultError());
  return RegistryAnswer(info.call, W().Next().RegDeleteValueA(key, name));
}

HMODULE WINAPI HookLoadLibraryA(LPCSTR name) {
  CallInfo info{Call::LoadLibraryA};
  info.path = name;
  if (Fails(info)) return Failed(HMODULE(nullptr));
  HMODULE module = W().Next().LoadLibraryA(name);
  return Answer(info.call, module, module != nullptr);
}

FARPROC WINAPI HookGetProcAddress(HMODULE module, LPCSTR name) {
  CallInfo info{Call::GetProcAddress};
  // A function can be asked for by ordinal, a small number in the low word of the pointer. Taken
  // as a text it would be read from an invalid address, so the path is left null.
  info.path = HIWORD(reinterpret_cast<ULONG_PTR>(name)) ? name : nullptr;  // not an ordinal
  if (Fails(info)) return Failed(FARPROC(nullptr));
  FARPROC proc = W().Next().GetProcAddress(module, name);
  return Answer(info.call, proc, proc != nullptr);
}

int WINAPI HookAddFontResourceA(LPCSTR name) {
  CallInfo info{Call::AddFontResourceA};
  info.path = name;
  if (Fails(info)) return Failed(0);
  int added = W().Next().AddFontResourceA(name);
  // The call returns the number of fonts added, so any number but zero is a success.
  return Answer(info.call, added, added != 0);
}

BOOL WINAPI HookRemoveFontResourceA(LPCSTR name) {
  CallInfo info{Call::RemoveFontResourceA};
  info.path = name;
  if (Fails(info)) return Failed(FALSE);
  BOOL ok = W().Next().RemoveFontResourceA(name);
  return Answer(info.call, ok, ok != FALSE);
}

HDC WINAPI HookCreateCompatibleDC(HDC of) {
  CallInfo info{Call::CreateCompatibleDC};
  if (Fails(info)) return Failed(HDC(nullptr));
  HDC dc = W().Next().CreateCompatibleDC(of);
  return Answer(info.call, dc, dc != nullptr);
}

// One list drives both installing and restoring the hooks, so the two cannot drift apart. A new
// call needs an entry here, an enumerator of Call, a member of Sys and a hook named Hook plus the
// call's name. Without the entry, Watch would mark the call but leave the real function in place.
#define DA3ZOR_WATCHED_CALLS(X)                                                                      \
  X(CreateFileA) X(ReadFile) X(WriteFile) X(FlushFileBuffers) X(CloseHandle)                          \
  X(FindFirstFileA)                                                                                   \
  X(FindNextFileA) X(CopyFileA) X(MoveFileExA) X(DeleteFileA) X(CreateDirectoryA) X(GetFileAttributesA) \
  X(GetFileAttributesExA) X(SearchPathA) X(GetProfileStringA) X(LoadStringA)                          \
  X(RegOpenKeyExA) X(RegQueryValueExA) X(RegNotifyChangeKeyValue) X(RegSetValueExA) X(RegDeleteValueA) \
  X(WaitForSingleObject) X(LoadLibraryA)                                                              \
  X(GetProcAddress) X(AddFontResourceA) X(RemoveFontResourceA) X(CreateCompatibleDC)
}  // namespace

// The table is copied before any hook is installed, so the copy keeps whatever was there at that
// moment, including an override made by the test. A second watch would copy the first one's hooks
// as if they were the real calls, hence the abort.
SyscallWatch::SyscallWatch(std::initializer_list<Call> counted) : next_(Sys) {
  if (gActive) {
    std::fprintf(stderr, "fault_injection: one SyscallWatch at a time\n");
    std::abort();
  }
  gActive = this;
  for (Call call : counted) Watch(call);
}

// The other constructor has already registered the watch and hooked the counted calls. Setting
// armed_ is what lets Judge inject failures; without it the watch merely counts. A call named in
// both lists is simply hooked again with the same function.
SyscallWatch::SyscallWatch(const Fault& fault, std::initializer_list<Call> alsoCounted) : SyscallWatch(alsoCounted) {
  fault_ = fault;
  armed_ = true;
  for (Call call : fault.calls) Watch(call);
}

SyscallWatch::~SyscallWatch() {
// Restores the watched entries alone, so an entry this watch did not hook keeps its present value.
// This comes before gActive is cleared, because a hook left in the table would then dereference
// null.
#define DA3ZOR_UNHOOK(name) \
  if (watched_[Index(Call::name)]) Sys.name = next_.name;
  DA3ZOR_WATCHED_CALLS(DA3ZOR_UNHOOK)
#undef DA3ZOR_UNHOOK
  gActive = nullptr;
}

// The fault's own progress in seen_ and fired_ is kept, so nth still counts from the construction
// of the watch and not from the last reset.
void SyscallWatch::ResetCounts() {
  std::fill(std::begin(count_), std::end(count_), 0);
  std::fill(std::begin(succeeded_), std::end(succeeded_), 0);
}

SyscallWatch& SyscallWatch::Active() { return *gActive; }

void SyscallWatch::Watch(Call call) {
  watched_[Index(call)] = true;
  switch (call) {
#define DA3ZOR_HOOK(name) \
  case Call::name:        \
    Sys.name = &Hook##name; \
    break;
    DA3ZOR_WATCHED_CALLS(DA3ZOR_HOOK)
#undef DA3ZOR_HOOK
    case Call::kCount:
      // kCount is no call and has nothing to hook. As there is no default label, a compiler that
      // checks switches over enums can report an enumerator missing from the list.
      break;
  }
}

bool SyscallWatch::InFaultSet(const CallInfo& info) const {
  if (std::find(fault_.calls.begin(), fault_.calls.end(), info.call) == fault_.calls.end()) return false;
  // A fault without a condition applies to every call of the listed kinds.
  return !fault_.when || fault_.when(info);
}

SyscallWatch::Verdict SyscallWatch::Judge(const CallInfo& info) {
  // Counted before anything else, so calls that go on to fail or throw are in the count too.
  ++count_[Index(info.call)];
  if (!armed_ || !InFaultSet(info)) return Verdict::Pass;
  ++seen_;
  // Counting starts at 1 and covers matching calls alone. With nth = 3 the first two pass and the
  // third is hit; the fourth passes again unless fromThenOn is set, in which case it and all later
  // ones are hit.
  if (seen_ < fault_.nth || (seen_ > fault_.nth && !fault_.fromThenOn)) return Verdict::Pass;
  bool first = fired_ == 0;
  ++fired_;
  // The exception passes through the hook to the code under test, so the real call is not made and
  // no last error is set.
  if (fault_.throws) throw std::bad_alloc();  // the one failure that inner steps raise
  bool transfers = info.call == Call::ReadFile || info.call == Call::WriteFile;
  // A fault set that also lists other kinds of call makes those fail outright, since there is no
  // transfer to shorten. When both options are set, shortening wins over the half write.
  if (fault_.shortTransfer && transfers) return Verdict::Short;
  // Only the first hit of the fault can leave half the data behind. With fromThenOn, later writes
  // fail without writing, and so does every write if the first hit was another kind of call.
  if (fault_.writeHalf && first && info.call == Call::WriteFile) return Verdict::HalfThenFail;
  return Verdict::Fail;
}

}  // namespace fault
