// The guarded operations on a caller's memory: every kind of bad memory answers false
// and the process goes on; good memory is copied exactly, never a byte further than
// asked, and never written to learn whether it could be; guard pages stay armed; faults
// elsewhere, and guard-page exceptions, still reach the process's own handlers.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <functional>
#include <string>

#include "common/caller_pages.h"
#include "sys/caller_memory.h"
#include "sys/syscalls.h"

namespace {

struct Source {
  const char* name;
  const void* address;
  size_t size;
  bool readable;
};

// The buffer at before ends exactly at the no-access page, so 16 bytes from it can be read and the
// 17th cannot. A length of 0 succeeds even from null.
TEST(CallerMemory, CopyFromCallerAnswersForEveryKindOfMemory) {
  CallerPages pages;
  char* before = pages.BeforeNoAccess(16);
  for (int i = 0; i < 16; ++i) before[i] = char('a' + i);
  const char content[] = "read-only content";
  const Source cases[] = {
      {"writable", before, 16, true},
      {"read-only", pages.ReadOnly(content, sizeof content), sizeof content, true},
      {"nothing from null", nullptr, 0, true},
      {"null", nullptr, 4, false},
      {"unmapped", CallerPages::Unmapped(), 4, false},
      {"released", pages.Released(), 4, false},
      {"no access", pages.NoAccess(), 4, false},
      {"running into no access", before, 17, false},
      {"guard page", pages.Guard(), 4, false},
  };
  for (const Source& c : cases) {
    char own[64];
    std::memset(own, '#', sizeof own);
    EXPECT_EQ(CopyFromCaller(own, c.address, c.size), c.readable) << c.name;
    // memcmp may not be given a null pointer even for no bytes, which the row that copies nothing
    // from null would do.
    if (c.readable && c.size) {
      EXPECT_EQ(std::memcmp(own, c.address, c.size), 0) << c.name;
    }
  }
}

// Asks for 16 bytes where 8 are readable: the answer is false, yet the first 8 have arrived and
// the other 8 still hold the filler. A false answer therefore does not mean that the destination
// is untouched.
TEST(CallerMemory, ACopyThatFaultsKeepsWhatItReadBefore) {
  CallerPages pages;
  char* before = pages.BeforeNoAccess(8);
  std::memcpy(before, "12345678", 8);
  char own[16];
  std::memset(own, '#', sizeof own);
  EXPECT_FALSE(CopyFromCaller(own, before, sizeof own));
  EXPECT_EQ(std::string(own, sizeof own), std::string("12345678########"));
}

TEST(CallerMemory, CopyToCallerWritesOnlyWhereItMay) {
  CallerPages pages;
  const char data[] = "0123456789abcdef";
  struct Target {
    const char* name;
    char* address;
    size_t size;
    bool writable;
  } cases[] = {
      {"writable", pages.Writable(), 16, true},
      {"up to the end of a page", pages.BeforeNoAccess(16), 16, true},
      {"read-only", pages.ReadOnly(), 4, false},
      {"unmapped", CallerPages::Unmapped(), 4, false},
      {"released", pages.Released(), 4, false},
      {"no access", pages.NoAccess(), 4, false},
      {"guard page", pages.Guard(), 4, false},
  };
  for (const Target& c : cases) {
    EXPECT_EQ(CopyToCaller(c.address, data, c.size), c.writable) << c.name;
    if (c.writable) {
      EXPECT_EQ(std::memcmp(c.address, data, c.size), 0) << c.name;
    }
  }
  EXPECT_EQ(pages.ReadOnly()[0], 0) << "a read-only page stays as it was";
  char* last = pages.BeforeNoAccess(4);
  // Writing is just as partial: 8 bytes are asked for, 4 fit, and those 4 stay in the caller's
  // memory although the answer is false.
  EXPECT_FALSE(CopyToCaller(last, data, 8));
  EXPECT_EQ(std::string(last, 4), "0123") << "the bytes before the fault are written";
}

// Unlike CopyFromCaller, which accepts a read-only page, CopyFromWritableCaller also demands that
// the bytes could be written back later.
TEST(CallerMemory, AWritableCallerBufferIsCopiedInAndLeftAsItWas) {
  CallerPages pages;
  const char content[] = "caller's bytes";
  char* writable = pages.Writable();
  std::memcpy(writable, content, sizeof content);
  char own[sizeof content] = {0};
  EXPECT_TRUE(CopyFromWritableCaller(own, writable, sizeof content));
  EXPECT_STREQ(own, content);
  EXPECT_STREQ(writable, content);

  char* readOnly = pages.ReadOnly(content, sizeof content);
  std::memset(own, 0, sizeof own);
  EXPECT_FALSE(CopyFromWritableCaller(own, readOnly, sizeof content)) << "read-only: no results could go back";
  EXPECT_STREQ(readOnly, content);
  EXPECT_FALSE(CopyFromWritableCaller(own, pages.NoAccess(), 4));
}

// The limit counts characters without the NUL, and a text that reaches it needs no NUL: Arial with
// a limit of 5 is complete. Of ten letters right before the no-access page, a limit of 10 reads
// them all, while 11 needs the first byte of that page and fails.
TEST(CallerMemory, TextIsReadToItsNulOrItsLimitAndNeverFurther) {
  CallerPages pages;
  struct Case {
    const char* name;
    std::string bytes;  // placed right before the no-access page, as they are
    size_t maxChars;
    bool readable;
    std::string expected;
  } cases[] = {
      {"whole text", std::string("Arial\0", 6), kWholeText, true, "Arial"},
      {"cut at the limit", std::string("Arial\0", 6), 3, true, "Ari"},
      {"limit equal to the length", std::string("Arial\0", 6), 5, true, "Arial"},
      {"empty", std::string("\0", 1), kWholeText, true, ""},
      {"no NUL, but the limit ends before the page", std::string(10, 'A'), 10, true, std::string(10, 'A')},
      {"no NUL, limit one past the page", std::string(10, 'A'), 11, false, ""},
      {"no NUL in a whole page", std::string(CallerPages::kPage, 'A'), kWholeText, false, ""},
  };
  for (const Case& c : cases) {
    char* at = pages.BeforeNoAccess(c.bytes.size());
    std::memcpy(at, c.bytes.data(), c.bytes.size());
    // Starts with other text, so a reader that appended instead of replacing would give oldArial.
    std::string out = "old";
    EXPECT_EQ(ReadCallerText(at, c.maxChars, &out), c.readable) << c.name;
    if (c.readable) {
      EXPECT_EQ(out, c.expected) << c.name;
    }
  }
  const char* bad[] = {nullptr, CallerPages::Unmapped(), pages.Released(), pages.NoAccess(), pages.Guard()};
  for (const char* text : bad) {
    std::string out;
    // The cast makes the stream print the address; given a const char* it would read the very
    // memory under test.
    EXPECT_FALSE(ReadCallerText(text, kWholeText, &out)) << static_cast<const void*>(text);
  }
}

// The lengths are given because a std::string built from a literal alone stops at the first NUL.
// Two paths take 8 + 1 and 9 + 1 bytes, and the closing NUL makes 20; the copy keeps every NUL,
// the closing one included. With 9 bytes, one path and its NUL, the search for the empty text runs
// onto the no-access page and fails.
TEST(CallerMemory, TextListIsCopiedByteForByteToItsEmptyText) {
  CallerPages pages;
  struct Case {
    const char* name;
    std::string list;  // placed right before the no-access page
    bool readable;
  } cases[] = {
      {"two paths", std::string("C:\\a.ttf\0D:\\bc.pfm\0\0", 20), true},
      {"empty list", std::string("\0", 1), true},
      {"a path with no list end", std::string("C:\\a.ttf\0", 9), false},
      {"a path without its NUL", std::string("C:\\a.ttf", 8), false},
  };
  for (const Case& c : cases) {
    char* at = pages.BeforeNoAccess(c.list.size());
    std::memcpy(at, c.list.data(), c.list.size());
    std::string out;
    EXPECT_EQ(ReadCallerTextList(at, &out), c.readable) << c.name;
    if (c.readable) {
      EXPECT_EQ(out, c.list) << c.name;
    }
  }
  std::string out;
  EXPECT_FALSE(ReadCallerTextList(nullptr, &out));
  EXPECT_FALSE(ReadCallerTextList(pages.NoAccess(), &out));
  EXPECT_FALSE(ReadCallerTextList(CallerPages::Unmapped(), &out));
}

// A count of 0 or below means 0 bytes, so a negative one must not turn into a huge unsigned size.
// 3 x 44 gives 132. 0x7fffffff x 44 is 94489280468 and 0x1000000 x 1009 is 16928210944, both more
// than 32 bits can count, and they are refused rather than wrapped round.
TEST(CallerMemory, ArrayBytesRefuseCountsNoAddressSpaceHolds) {
  struct Case {
    int32_t count;
    size_t elementSize;
    bool fits;
    size_t bytes;
  } cases[] = {
      {0, 44, true, 0},           {-1, 44, true, 0},        {-2147483647 - 1, 1009, true, 0},
      {3, 44, true, 132},         {2, 1009, true, 2018},    {0x7fffffff, 1, true, 0x7fffffff},
      {0x7fffffff, 44, false, 0}, {0x1000000, 1009, false, 0},
  };
  for (const Case& c : cases) {
    // A value no row expects, so that a size of 0 has to be stored to pass.
    size_t bytes = 12345;
    EXPECT_EQ(CallerArrayBytes(c.count, c.elementSize, &bytes), c.fits) << c.count << " x " << c.elementSize;
    if (c.fits) {
      EXPECT_EQ(bytes, c.bytes) << c.count << " x " << c.elementSize;
    }
  }
}

int WINAPI SomeCallback(int x) { return x + 1; }

TEST(CallerMemory, OnlyExecutableMemoryCountsAsACallback) {
  CallerPages pages;
  void* code = VirtualAlloc(nullptr, CallerPages::kPage, MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READ);
  // Executable but guarded: the first access would raise a guard-page exception, so this page must
  // not count as a callback.
  void* guardedCode = VirtualAlloc(nullptr, CallerPages::kPage, MEM_RESERVE | MEM_COMMIT,
                                   PAGE_EXECUTE_READ | PAGE_GUARD);
  ASSERT_TRUE(code && guardedCode);
  struct Case {
    const char* name;
    const void* address;
    bool executable;
  } cases[] = {
      {"a function of the program", reinterpret_cast<const void*>(&SomeCallback), true},
      {"an executable page", code, true},
      {"null", nullptr, false},
      {"unmapped", CallerPages::Unmapped(), false},
      {"released", pages.Released(), false},
      {"data", pages.Writable(), false},
      {"read-only data", pages.ReadOnly(), false},
      {"no access", pages.NoAccess(), false},
      {"an executable guard page", guardedCode, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsExecutableMemory(c.address), c.executable) << c.name;
  VirtualFree(code, 0, MEM_RELEASE);
  VirtualFree(guardedCode, 0, MEM_RELEASE);
}

// The system clears PAGE_GUARD on the first access to a guard page, so finding the flag still set
// proves that nothing touched it. VirtualQuery reads the protection without touching the page.
bool StillGuarded(const void* page) {
  MEMORY_BASIC_INFORMATION region{};
  return VirtualQuery(page, &region, sizeof region) != 0 && (region.Protect & PAGE_GUARD);
}

TEST(CallerMemory, AGuardPageIsRefusedWithoutBeingTouched) {
  CallerPages pages;
  // The read-only page lies right before the guard page: its last bytes run into it.
  char* readOnly = pages.ReadOnly("tail", 4);
  char* guard = pages.Guard();
  // Eight bytes from here are the last 4 of the read-only page and the first 4 of the guard page.
  char* intoGuard = guard - 4;
  struct Case {
    const char* name;
    std::function<bool()> operation;
  } cases[] = {
      {"copy from", [&] { char own[4]; return CopyFromCaller(own, guard, sizeof own); }},
      {"copy to", [&] { return CopyToCaller(guard, "abcd", 4); }},
      {"text", [&] { std::string out; return ReadCallerText(guard, kWholeText, &out); }},
      {"text list", [&] { std::string out; return ReadCallerTextList(guard, &out); }},
      {"writable", [&] { return IsWritableCaller(guard, 4); }},
      {"copy from writable", [&] { char own[4]; return CopyFromWritableCaller(own, guard, sizeof own); }},
      {"copy running into it", [&] { char own[8]; return CopyFromCaller(own, intoGuard, sizeof own); }},
      {"callback", [&] { return IsExecutableMemory(guard); }},
  };
  // Each operation starts with an armed page, so a touch by one row is not blamed on the next.
  for (const Case& c : cases) {
    pages.Guard();  // armed again
    EXPECT_FALSE(c.operation()) << c.name;
    EXPECT_TRUE(StillGuarded(guard)) << c.name << ": the guard page was touched";
  }
  char own[8];
  std::memset(own, '#', sizeof own);
  pages.Guard();
  EXPECT_FALSE(CopyFromCaller(own, intoGuard, sizeof own));
  // The word tail stands at the start of the read-only page, so the page's last 4 bytes are zeros:
  // those are copied, and the 4 bytes meant for the guard page's content keep the filler.
  EXPECT_EQ(std::string(own, 8), std::string(4, '\0') + "####") << "the bytes before the guard page are read";
  EXPECT_EQ(readOnly[0], 't');
}

// The system's answer for the guard page as if it were plain read-write memory, so that a
// copy meets the guard-page exception itself, as when the page is armed right after the check.
const char* gHiddenGuard = nullptr;
// Asks the real VirtualQuery and takes PAGE_GUARD out of the answer for the hidden page alone;
// other memory is reported as it is. The page itself stays armed.
SIZE_T WINAPI GuardLooksWritable(LPCVOID at, PMEMORY_BASIC_INFORMATION info, SIZE_T size) {
  SIZE_T n = VirtualQuery(at, info, size);
  if (n && info->BaseAddress == gHiddenGuard) info->Protect &= ~PAGE_GUARD;
  return n;
}
int gGuardSeen = 0;
LONG WINAPI ProcessGuardHandler(EXCEPTION_POINTERS* info) {
  if (info->ExceptionRecord->ExceptionCode != EXCEPTION_GUARD_PAGE) return EXCEPTION_CONTINUE_SEARCH;
  ++gGuardSeen;
  return EXCEPTION_CONTINUE_EXECUTION;  // the system disarmed the page: the access goes through
}

// The order matters: the first copy puts the library's handler in place, the test's own is added
// behind it, and only then is VirtualQuery replaced. With the guard hidden, the copy touches the
// page, the library passes the exception on, the test's handler counts it, and the repeated access
// reads zeros, so here the copy answers true.
TEST(CallerMemory, AGuardPageExceptionGoesOnToTheProcessHandlers) {
  CallerPages pages;
  char own[4];
  ASSERT_FALSE(CopyFromCaller(own, pages.NoAccess(), sizeof own));  // the library's handler is in place
  // Registered after the library's, so it hears only what that one passes on.
  void* mine = AddVectoredExceptionHandler(0, ProcessGuardHandler);
  ASSERT_TRUE(mine);
  gGuardSeen = 0;
  gHiddenGuard = pages.Guard();
  {
    SyscallOverride<decltype(Sys.VirtualQuery)> query(Sys.VirtualQuery, GuardLooksWritable);
    std::memset(own, '#', sizeof own);
    EXPECT_TRUE(CopyFromCaller(own, pages.Guard(), sizeof own)) << "the owner of the page let the access go on";
    EXPECT_EQ(std::string(own, 4), std::string(4, '\0'));
  }
  RemoveVectoredExceptionHandler(mine);
  // Exactly one: the first access disarms the page, so repeating it raises nothing more.
  EXPECT_EQ(gGuardSeen, 1) << "the library swallowed another's guard-page exception";
}

TEST(CallerMemory, WritabilityIsJudgedWithoutWritingTheCallersBytes) {
  // The system counts every page written since the watch began.
  char* watched = static_cast<char*>(
      VirtualAlloc(nullptr, CallerPages::kPage, MEM_RESERVE | MEM_COMMIT | MEM_WRITE_WATCH, PAGE_READWRITE));
  ASSERT_TRUE(watched);
  // Written before the reset, so that these bytes do not count as a write by the functions under
  // test. The 15 bytes include the NUL.
  std::memcpy(watched, "caller's bytes", 15);
  ASSERT_EQ(ResetWriteWatch(watched, CallerPages::kPage), 0u);
  char own[15] = {0};
  EXPECT_TRUE(CopyFromWritableCaller(own, watched, sizeof own));
  EXPECT_STREQ(own, "caller's bytes");
  EXPECT_TRUE(IsWritableCaller(watched, CallerPages::kPage));
  void* written[1] = {nullptr};
  // On the way in this is the number of entries the array can take, on the way out the number of
  // pages written since the reset.
  ULONG_PTR count = 1;
  ULONG pageSize = 0;
  ASSERT_EQ(GetWriteWatch(0, watched, CallerPages::kPage, written, &count, &pageSize), 0u);
  EXPECT_EQ(count, 0u) << "the caller's page was written";
  VirtualFree(watched, 0, MEM_RELEASE);

  CallerPages pages;
  struct Case {
    const char* name;
    const void* at;
    size_t size;
    bool writable;
  } cases[] = {
      {"writable", pages.Writable(), CallerPages::kPage, true},
      {"up to a no-access page", pages.BeforeNoAccess(16), 16, true},
      {"nothing", nullptr, 0, true},
      {"one byte into no access", pages.BeforeNoAccess(16), 17, false},
      {"read-only", pages.ReadOnly(), 4, false},
      {"null", nullptr, 4, false},
      {"unmapped", CallerPages::Unmapped(), 4, false},
      {"released", pages.Released(), 4, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsWritableCaller(c.at, c.size), c.writable) << c.name;
}

int gSeenByProcess = 0;
// Continuing suits an exception raised by RaiseException, which then simply returns. After a real
// access violation the same instruction would run again and fault again.
LONG WINAPI ProcessHandler(EXCEPTION_POINTERS* info) {
  if (info->ExceptionRecord->ExceptionCode != EXCEPTION_ACCESS_VIOLATION) return EXCEPTION_CONTINUE_SEARCH;
  ++gSeenByProcess;
  return EXCEPTION_CONTINUE_EXECUTION;
}

TEST(CallerMemory, FaultsOutsideTheCopiesGoOnToTheProcessHandlers) {
  CallerPages pages;
  char own[4];
  ASSERT_FALSE(CopyFromCaller(own, pages.NoAccess(), sizeof own));  // the library's handler is in place
  // Registered after the library's, so it hears only what that one passes on.
  void* mine = AddVectoredExceptionHandler(0, ProcessHandler);
  ASSERT_TRUE(mine);
  gSeenByProcess = 0;
  // The parameters of an access violation: 0 for a read, then the address, here 0x10. No memory is
  // touched; the exception merely comes from outside the library's copies.
  ULONG_PTR details[2] = {0, 0x10};
  RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 2, details);
  EXPECT_EQ(gSeenByProcess, 1);
  EXPECT_FALSE(CopyFromCaller(own, pages.NoAccess(), sizeof own));
  EXPECT_EQ(gSeenByProcess, 1) << "a fault of the library's own copy is not the process's";
  RemoveVectoredExceptionHandler(mine);
}

TEST(CallerMemory, TheHandlerCanBeTakenAwayAndComesBackOnNextUse) {
  CallerPages pages;
  char own[4];
  // Releasing is not final: the copies that follow work with no call to set the guard up again,
  // the one from no-access memory included.
  ReleaseCallerMemoryGuard();
  ReleaseCallerMemoryGuard();  // twice is harmless
  EXPECT_FALSE(CopyFromCaller(own, pages.NoAccess(), sizeof own));
  EXPECT_TRUE(CopyFromCaller(own, pages.Writable(), sizeof own));
}

}  // namespace
