/*
 * Reserves six adjacent pages in one block, sets their protections and hands out addresses inside
 * them. A call that fills a page uses the same one each time, so pointers from earlier calls see
 * the new content.
 */
#include "common/caller_pages.h"

#include <windows.h>

#include <cstring>
#include <stdexcept>

namespace {
constexpr int kPages = 6;
}

CallerPages::CallerPages() {
  base_ = static_cast<char*>(VirtualAlloc(nullptr, kPages * kPage, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  if (!base_ || !VirtualFree(Released(), kPage, MEM_DECOMMIT)) throw std::runtime_error("VirtualAlloc failed");
  Protect(NoAccess(), PAGE_NOACCESS);
  Protect(base_ + 2 * kPage, PAGE_READONLY);
}

CallerPages::~CallerPages() { VirtualFree(base_, 0, MEM_RELEASE); }

void CallerPages::Protect(char* page, unsigned long protection) {
  DWORD old = 0;
  if (!VirtualProtect(page, kPage, protection, &old)) throw std::runtime_error("VirtualProtect failed");
}

char* CallerPages::ReadOnly(const void* content, size_t size) {
  char* page = base_ + 2 * kPage;
  Protect(page, PAGE_READWRITE);
  std::memset(page, 0, kPage);
  if (content) std::memcpy(page, content, size);
  Protect(page, PAGE_READONLY);
  return page;
}

char* CallerPages::Guard() {
  char* page = base_ + 3 * kPage;
  // Windows drops PAGE_GUARD at the first access and leaves the page plain read-write, so it is
  // set again here.
  Protect(page, PAGE_READWRITE | PAGE_GUARD);
  return page;
}

char* CallerPages::BeforeNoAccess(size_t size) {
  if (size > kPage) throw std::runtime_error("more than a page");
  std::memset(base_, 0, kPage);
  // The buffer ends on the page boundary: 16 bytes start at offset 4080 of page 0, and 0 bytes
  // give the no-access page itself.
  return NoAccess() - size;
}

const char* CallerPages::Unterminated(size_t length) {
  char* text = BeforeNoAccess(length);
  std::memset(text, 'A', length);
  return text;
}

char* CallerPages::Writable() {
  char* page = base_ + 4 * kPage;
  std::memset(page, 0, kPage);
  return page;
}
