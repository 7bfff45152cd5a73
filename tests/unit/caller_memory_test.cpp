// The guarded operations on a caller's memory: every kind of bad memory answers false
// and the process goes on; good memory is copied exactly, never a byte further than
// asked; faults elsewhere still reach the process's own handlers.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "common/caller_pages.h"
#include "sys/caller_memory.h"

namespace {

struct Source {
  const char* name;
  const void* address;
  size_t size;
  // Expected answer for exactly size bytes, not for the page as such: before can be read for 16
  // bytes and not for 17.
  bool readable;
};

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
    // The case of zero bytes from null succeeds but has nothing to compare, and memcmp must not be
    // given null.
    if (c.readable && c.size) {
      EXPECT_EQ(std::memcmp(own, c.address, c.size), 0) << c.name;
    }
  }
}

TEST(CallerMemory, ACopyThatFaultsKeepsWhatItReadBefore) {
  CallerPages pages;
  char* before = pages.BeforeNoAccess(8);
  std::memcpy(before, "12345678", 8);
  char own[16];
  std::memset(own, '#', sizeof own);
  // Asks for 16 bytes where 8 can be read: the first 8 arrive, then the copy faults and the last 8
  // keep their '#'. A false answer therefore does not mean an untouched destination.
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
  // Only 4 of the 8 bytes fit before the no-access page, so a failed copy can leave the caller's
  // memory partly written.
  EXPECT_FALSE(CopyToCaller(last, data, 8));
  EXPECT_EQ(std::string(last, 4), "0123") << "the bytes before the fault are written";
}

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

TEST(CallerMemory, TextIsReadToItsNulOrItsLimitAndNeverFurther) {
  CallerPages pages;
  struct Case {
    const char* name;
    std::string bytes;  // placed right before the no-access page, as they are
    // Counts characters without the NUL: a limit of 5 reads all of "Arial", and when the limit is
    // reached no NUL has to follow, as with 10 of 10 bytes.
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
    // Asked for again in each case because the address depends on the length: the last byte must
    // be the last readable one, so that a read one byte too far faults.
    char* at = pages.BeforeNoAccess(c.bytes.size());
    std::memcpy(at, c.bytes.data(), c.bytes.size());
    // The old text must be replaced, not added to, even when the result is empty.
    std::string out = "old";
    EXPECT_EQ(ReadCallerText(at, c.maxChars, &out), c.readable) << c.name;
    if (c.readable) {
      EXPECT_EQ(out, c.expected) << c.name;
    }
  }
  const char* bad[] = {nullptr, CallerPages::Unmapped(), pages.Released(), pages.NoAccess(), pages.Guard()};
  for (const char* text : bad) {
    std::string out;
    // Printed as a pointer, since streaming a const char* would read the bad memory it points to.
    EXPECT_FALSE(ReadCallerText(text, kWholeText, &out)) << static_cast<const void*>(text);
  }
}

TEST(CallerMemory, TextListIsCopiedByteForByteToItsEmptyText) {
  CallerPages pages;
  // A list ends with an empty text, so "C:\a.ttf" needs 10 bytes in all: with 9 the closing NUL is
  // missing, with 8 the path's own NUL too.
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
      // Compares all 20 bytes of the two paths, NULs and list end included, which a comparison as
      // C strings would stop short of.
      EXPECT_EQ(out, c.list) << c.name;
    }
  }
  std::string out;
  EXPECT_FALSE(ReadCallerTextList(nullptr, &out));
  EXPECT_FALSE(ReadCallerTextList(pages.NoAccess(), &out));
  EXPECT_FALSE(ReadCallerTextList(CallerPages::Unmapped(), &out));
}

TEST(CallerMemory, ArrayBytesRefuseCountsNoAddressSpaceHolds) {
  struct Case {
    int32_t count;
    size_t elementSize;
    bool fits;
    // Checked only where fits is true. Counts below one give 0 bytes; 3 x 44 gives 132. 0x7fffffff
    // x 44 is 94489280468, more than a 32-bit size holds, and must be refused, since a wrapped
    // product would pass for a smaller array.
    size_t bytes;
  } cases[] = {
      {0, 44, true, 0},           {-1, 44, true, 0},        {-2147483647 - 1, 1009, true, 0},
      {3, 44, true, 132},         {2, 1009, true, 2018},    {0x7fffffff, 1, true, 0x7fffffff},
      {0x7fffffff, 44, false, 0}, {0x1000000, 1009, false, 0},
  };
  for (const Case& c : cases) {
    // A value no case expects, so that a result of 0 has to be stored rather than found there.
    size_t bytes = 12345;
    EXPECT_EQ(CallerArrayBytes(c.count, c.elementSize, &bytes), c.fits) << c.count << " x " << c.elementSize;
    if (c.fits) {
      EXPECT_EQ(bytes, c.bytes) << c.count << " x " << c.elementSize;
    }
  }
}

// Only its address is used, as an example of code inside the program's image rather than in
// allocated memory.
int WINAPI SomeCallback(int x) { return x + 1; }

TEST(CallerMemory, OnlyExecutableMemoryCountsAsACallback) {
  CallerPages pages;
  void* code = VirtualAlloc(nullptr, CallerPages::kPage, MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READ);
  // PAGE_GUARD makes the first access raise an exception, so this page does not count as callable
  // although its protection includes execution.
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

int gSeenByProcess = 0;
// Counts the access violations that reach it and resumes. After RaiseException that means going on
// behind the call; a real faulting instruction would be run again and fault endlessly, so this
// handler suits raised exceptions alone.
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
  // The two words of an access violation: 0 for a read, then the address. 0x10 belongs to no copy
  // in progress, so the library's handler has to pass it on.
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
  ReleaseCallerMemoryGuard();
  ReleaseCallerMemoryGuard();  // twice is harmless
  // The copy has to put the handler back before it touches the page, or the fault would end the
  // process instead of answering false.
  EXPECT_FALSE(CopyFromCaller(own, pages.NoAccess(), sizeof own));
  EXPECT_TRUE(CopyFromCaller(own, pages.Writable(), sizeof own));
}

}  // namespace
