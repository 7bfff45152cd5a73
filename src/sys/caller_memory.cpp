#include "sys/caller_memory.h"

#include <atomic>
#include <cstdint>

#include "sys/syscalls.h"

// Every access to a caller's memory is one instruction of two small routines written
// here in assembly: the copy (rep movsb) and the search for a text's NUL (repne scasb).
// When that instruction faults, a vectored exception handler moves the thread on to the
// routine's failure exit, which answers 0. Nothing is unwound: the routines have no
// frame besides the two registers they save, and the failure exit restores those, so the
// operation that called them simply sees false. The handler takes only faults of exactly
// these instructions; every other exception goes on to the process's own handlers.
#if !defined(__i386__)
#error "the caller-memory routines are written for 32-bit x86"
#endif

extern "C" {
// 1 when size bytes were copied from `from` to `to`; 0 when an access faulted.
int da3zor_copy_bytes(void* to, const void* from, size_t size);
// 1 when the scan ended: *length = the position of the first NUL among the first limit
// bytes of text, or limit when there is none; 0 when an access faulted.
int da3zor_find_nul(const char* text, size_t limit, size_t* length);
// The one instruction of each routine that touches caller memory, and where the
// routine goes on when it faults.
extern const char da3zor_copy_access[], da3zor_copy_fault[];
extern const char da3zor_scan_access[], da3zor_scan_fault[];

__attribute__((naked, noinline, noclone)) int da3zor_copy_bytes(void*, const void*, size_t) {
  asm(R"(
    pushl %esi
    pushl %edi
    movl 12(%esp), %edi
    movl 16(%esp), %esi
    movl 20(%esp), %ecx
    .globl _da3zor_copy_access
_da3zor_copy_access:
    rep movsb
    movl $1, %eax
    popl %edi
    popl %esi
    ret
    .globl _da3zor_copy_fault
_da3zor_copy_fault:
    xorl %eax, %eax
    popl %edi
    popl %esi
    ret
)");
}

__attribute__((naked, noinline, noclone)) int da3zor_find_nul(const char*, size_t, size_t*) {
  asm(R"(
    pushl %edi
    movl 8(%esp), %edi
    movl 12(%esp), %ecx
    movl %ecx, %edx
    xorl %eax, %eax
    testl %ecx, %ecx
    jz 1f
    .globl _da3zor_scan_access
_da3zor_scan_access:
    repne scasb
    jne 1f
    movl %edi, %edx
    subl 8(%esp), %edx
    decl %edx
1:
    movl 16(%esp), %ecx
    movl %edx, (%ecx)
    movl $1, %eax
    popl %edi
    ret
    .globl _da3zor_scan_fault
_da3zor_scan_fault:
    xorl %eax, %eax
    popl %edi
    ret
)");
}
}  // extern "C"

namespace {

struct ResumePoint {
  const char* access;
  const char* fault;
};
const ResumePoint kResumePoints[] = {
    {da3zor_copy_access, da3zor_copy_fault},
    {da3zor_scan_access, da3zor_scan_fault},
};

// Faults of a memory access that the copies answer with false: not mapped or not allowed,
// a mapped file that could not be paged in. A guard page's exception is not among them: it
// belongs to whoever armed the page (another thread's stack growing), and the access checks
// below never touch such a page.
bool IsMemoryFault(DWORD code) { return code == EXCEPTION_ACCESS_VIOLATION || code == EXCEPTION_IN_PAGE_ERROR; }

LONG WINAPI ResumeAfterCallerFault(EXCEPTION_POINTERS* info) {
  if (!IsMemoryFault(info->ExceptionRecord->ExceptionCode)) return EXCEPTION_CONTINUE_SEARCH;
  CONTEXT* context = info->ContextRecord;
  for (const ResumePoint& point : kResumePoints) {
    if (context->Eip != reinterpret_cast<uintptr_t>(point.access)) continue;
    context->Eip = reinterpret_cast<uintptr_t>(point.fault);
    return EXCEPTION_CONTINUE_EXECUTION;
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

// The registered handler, set once by whichever thread gets there first.
class FaultHandlerRegistration {
 public:
  bool Ensure() {
    if (handle_.load(std::memory_order_acquire)) return true;
    // Last in the list: handlers the process registered itself still come first, as
    // they would before a guard of the library's own frames.
    void* mine = Sys.AddVectoredExceptionHandler(0, ResumeAfterCallerFault);
    if (!mine) return false;
    void* none = nullptr;
    if (!handle_.compare_exchange_strong(none, mine)) Sys.RemoveVectoredExceptionHandler(mine);
    return true;
  }
  void Release() {
    void* mine = handle_.exchange(nullptr);
    if (mine) Sys.RemoveVectoredExceptionHandler(mine);
  }

 private:
  std::atomic<void*> handle_{nullptr};
};
FaultHandlerRegistration FaultHandler;

constexpr DWORD kExecutable = PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                            PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
constexpr DWORD kWritable = PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;

// How many of the want bytes from at lie in the one region of pages that holds at, when
// that region's protection allows access (kReadable or kWritable); 0 when it does not. The
// system's answer says it without touching the memory: a guard page stays armed, and a
// caller's bytes are never written to learn whether they could be.
size_t AllowedRun(const char* at, size_t want, DWORD access) {
  MEMORY_BASIC_INFORMATION region{};
  if (Sys.VirtualQuery(at, &region, sizeof region) == 0) return 0;
  if (region.State != MEM_COMMIT || !(region.Protect & access) || (region.Protect & (PAGE_GUARD | PAGE_NOACCESS)))
    return 0;
  uintptr_t end = reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize;
  uintptr_t from = reinterpret_cast<uintptr_t>(at);
  if (end <= from) return 0;
  return end - from < want ? end - from : want;
}

// How many of the size bytes from at may be accessed, counted from at up to the first
// page that may not.
size_t AllowedPrefix(const void* at, size_t size, DWORD access) {
  const char* p = static_cast<const char*>(at);
  size_t allowed = 0;
  while (allowed < size) {
    size_t run = AllowedRun(p + allowed, size - allowed, access);
    if (run == 0) break;
    allowed += run;
  }
  return allowed;
}

// Copies the bytes up to the first page that the caller's side does not allow (callerSide:
// to or from); false unless all of them were copied. Without the handler no caller byte is
// touched: a fault would end the process.
bool Copy(void* to, const void* from, size_t size, const void* callerSide, DWORD access) {
  if (size == 0) return true;
  if (!to || !from || !FaultHandler.Ensure()) return false;
  size_t allowed = AllowedPrefix(callerSide, size, access);
  return da3zor_copy_bytes(to, from, allowed) != 0 && allowed == size;
}

// The text's NUL among its first limit bytes, searched region by region so that no byte of
// a page the caller may not read is touched.
bool FindNul(const char* text, size_t limit, size_t* length) {
  if (!text || !FaultHandler.Ensure()) return false;
  size_t scanned = 0;
  while (scanned < limit) {
    size_t run = AllowedRun(text + scanned, limit - scanned, kReadable);
    size_t found = 0;
    if (run == 0 || !da3zor_find_nul(text + scanned, run, &found)) return false;
    if (found < run) {
      *length = scanned + found;
      return true;
    }
    scanned += run;
  }
  *length = limit;
  return true;
}

}  // namespace

bool CopyFromCaller(void* own, const void* from, size_t size) { return Copy(own, from, size, from, kReadable); }

bool CopyToCaller(void* to, const void* own, size_t size) { return Copy(to, own, size, to, kWritable); }

bool IsWritableCaller(const void* at, size_t size) {
  if (size == 0) return true;
  return at && AllowedPrefix(at, size, kWritable) == size;
}

bool CopyFromWritableCaller(void* own, const void* from, size_t size) {
  return IsWritableCaller(from, size) && CopyFromCaller(own, from, size);
}

bool ReadCallerText(const char* text, size_t maxChars, std::string* out) {
  size_t length = 0;
  if (!FindNul(text, maxChars, &length)) return false;
  out->resize(length);
  return CopyFromCaller(&(*out)[0], text, length);
}

bool ReadCallerTextList(const char* list, std::string* out) {
  if (!list) return false;
  // Measured text by text: the list's end is the first empty one.
  size_t total = 0;
  for (;;) {
    size_t length = 0;
    if (!FindNul(list + total, kWholeText, &length)) return false;
    total += length + 1;
    if (length == 0) break;
  }
  out->resize(total);
  return CopyFromCaller(&(*out)[0], list, total);
}

bool CallerArrayBytes(int32_t count, size_t elementSize, size_t* bytes) {
  if (count <= 0) {
    *bytes = 0;
    return true;
  }
  uint64_t total = uint64_t(uint32_t(count)) * elementSize;
  if (total > uint64_t(PTRDIFF_MAX)) return false;
  *bytes = size_t(total);
  return true;
}

bool IsExecutableMemory(const void* address) {
  return address && AllowedRun(static_cast<const char*>(address), 1, kExecutable) != 0;
}

void ReleaseCallerMemoryGuard() { FaultHandler.Release(); }
