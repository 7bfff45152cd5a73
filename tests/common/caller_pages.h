// Memory a careless caller might hand the library: addresses that were never mapped or
// were given back, pages without access, read-only pages, guard pages, and buffers that
// end where such a page begins. One object owns its pages and frees them at its end.
#pragma once
#include <cstddef>
#include <string>

class CallerPages {
 public:
  static constexpr size_t kPage = 4096;

  CallerPages();
  ~CallerPages();
  CallerPages(const CallerPages&) = delete;
  CallerPages& operator=(const CallerPages&) = delete;

  // An address near 0 that no process maps (the classic bad pointer).
  static char* Unmapped() { return reinterpret_cast<char*>(0x10); }
  // The start of a page that was committed and given back again. It stays reserved by
  // this object, so that no later allocation of the process can land there.
  char* Released() const { return base_ + 5 * kPage; }
  // A committed page that may be neither read nor written.
  char* NoAccess() const { return base_ + kPage; }
  // A read-only page holding size bytes of content at its start (zeros after them).
  char* ReadOnly(const void* content = nullptr, size_t size = 0);
  // A page whose first access raises a guard-page exception (armed again on each call).
  char* Guard();
  // A writable buffer of size bytes (at most a page, zeroed) right before the no-access
  // page: reading or writing one byte past it faults.
  char* BeforeNoAccess(size_t size);
  // A text of length characters without a NUL, right before the no-access page.
  const char* Unterminated(size_t length);
  // A read-write page of this object, zeroed, for good arguments and callbacks that must
  // not be executed.
  char* Writable();

 private:
  void Protect(char* page, unsigned long protection);

  char* base_;  // pages: writable | no access | read-only | guard | writable | released
};
