// The exports' copies of the caller's buffers: refused before any work when they could not
// take the results, written back whatever the work answered, a fault included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <new>

#include "api/caller_args.h"
#include "common/caller_pages.h"
#include "common/requests.h"

namespace {

// MakeRequest's last argument is the request's Result, so the three start at 1, 2 and 3. The work
// stores 0 and -2 in the first two copies and then throws, and the caller ends with 0, -2 and 3:
// the write-back runs after an exception too, and the third copy brings back the value it was
// taken in with.
TEST(CallerArgs, ResultsStoredBeforeAFaultReachTheCaller) {
  FontRequest requests[3] = {MakeRequest("A", 32, 400, 0, 0, 1), MakeRequest("B", 32, 400, 0, 0, 2),
                             MakeRequest("C", 32, 400, 0, 0, 3)};
  CallerBuffer<FontRequest> own;
  ASSERT_TRUE(own.TakeArray(requests, 3));
  // The work leaves only by its exception, so the code checked below is WorkOnCopies' own. The
  // return type is spelled out because a body without a return statement would be deduced as void.
  int32_t code = WorkOnCopies(result::Fault, [&]() -> int32_t {
    own.get()[0].Result = 0;
    own.get()[1].Result = -2;
    throw std::bad_alloc();
  }, own);
  EXPECT_EQ(code, result::Fault);
  EXPECT_EQ(requests[0].Result, 0);
  EXPECT_EQ(requests[1].Result, -2);
  EXPECT_EQ(requests[2].Result, 3) << "a request the work never reached keeps the caller's value";
}

// The memory at last holds one record before the no-access page, so a count of 1 is taken and 2 is
// refused. A count of 0 or below asks for nothing and is taken even with a null or read-only
// pointer.
TEST(CallerArgs, BuffersThatCannotTakeResultsAreRefusedBeforeTheWork) {
  CallerPages pages;
  FontRequest one = MakeRequest("A", 32, 400, 0, 0, 1);
  auto* readOnly = reinterpret_cast<FontRequest*>(pages.ReadOnly(&one, sizeof one));
  auto* last = reinterpret_cast<FontRequest*>(pages.BeforeNoAccess(sizeof one));
  struct Case {
    const char* name;
    FontRequest* requests;
    int32_t count;
    bool taken;
  } cases[] = {
      {"read-only", readOnly, 1, false},
      {"one more than the memory holds", last, 2, false},
      {"no access", reinterpret_cast<FontRequest*>(pages.NoAccess()), 1, false},
      {"null, records asked for", nullptr, 1, false},
      {"huge count", &one, 0x7fffffff, false},
      {"the whole array", last, 1, true},
      {"null, none asked for", nullptr, 0, true},
      {"a negative count asks for none", readOnly, -4, true},
  };
  for (const Case& c : cases) {
    CallerBuffer<FontRequest> own;
    EXPECT_EQ(own.TakeArray(c.requests, c.count), c.taken) << c.name;
    if (c.taken) {
      // A copy exists exactly when the caller passed a pointer: the row with count -4 still gets
      // one, and its Return succeeds on a read-only page because there is nothing to write.
      EXPECT_EQ(own.get() != nullptr, c.requests != nullptr) << c.name;
      EXPECT_TRUE(own.Return()) << c.name;
    }
  }
}

TEST(CallerArgs, ABufferIsExchangedOnlyAsFarAsTheLevelWrites) {
  CallerPages pages;
  auto* basic = reinterpret_cast<FontDescription*>(pages.BeforeNoAccess(kDescriptionBasicSize));
  std::memset(basic, 0x5A, kDescriptionBasicSize);
  CallerBuffer<FontDescription> level1, level2;
  // The memory ends after the basic part, so a level 2 exchange would run into the no-access page.
  EXPECT_FALSE(level2.Take(basic, DescriptionBytes(2)));
  ASSERT_TRUE(level1.Take(basic, DescriptionBytes(1)));
  EXPECT_EQ(level1.get()->FamilyName[0], 0x5A) << "the caller's bytes are copied in";
  EXPECT_EQ(level1.get()->VendorName[0], 0) << "the rest of the copy is zero";
  level1.get()->RecordIndex = 7;
  // Return can answer true only by writing back the level 1 bytes alone; the level 2 size does not
  // fit before the no-access page.
  EXPECT_TRUE(level1.Return());
  EXPECT_EQ(basic->RecordIndex, 7);
}

TEST(CallerArgs, TextsAreCopiedWholeAndNullStaysNull) {
  CallerPages pages;
  CallerText text, none, unterminated;
  EXPECT_TRUE(text.Take("Zorbat Bold"));
  EXPECT_STREQ(text.get(), "Zorbat Bold");
  EXPECT_TRUE(none.Take(nullptr));
  EXPECT_EQ(none.get(), nullptr);
  EXPECT_FALSE(unterminated.Take(pages.Unterminated(CallerPages::kPage)));
  CallerTextList list, noList;
  // The literal's own closing NUL is the empty text that ends the list: a, NUL, b, c, NUL, NUL,
  // six bytes. memcmp checks them all, where a string comparison would stop after the a.
  const char paths[] = "a\0bc\0";
  EXPECT_TRUE(list.Take(paths));
  EXPECT_EQ(std::memcmp(list.get(), paths, sizeof paths), 0);
  EXPECT_TRUE(noList.Take(nullptr));
  EXPECT_EQ(noList.get(), nullptr);
}

TEST(CallerArgs, AFieldGoesIntoACallersRecordOnlyWhenAllOfTheRecordMayBeWritten) {
  CallerPages pages;
  const FontRequest callers = MakeRequest("Kept", 32, 400, 0, 9, 12345);
  const int32_t answer = -501;
  struct Case {
    const char* name;
    FontRequest* record;
    bool written;
  } cases[] = {
      {"writable", reinterpret_cast<FontRequest*>(pages.Writable()), true},
      {"ending where the memory ends", reinterpret_cast<FontRequest*>(pages.BeforeNoAccess(sizeof callers)), true},
      {"one byte short", reinterpret_cast<FontRequest*>(pages.BeforeNoAccess(sizeof callers - 1)), false},
      {"read-only", reinterpret_cast<FontRequest*>(pages.ReadOnly(&callers, sizeof callers)), false},
      {"null", nullptr, false},
  };
  for (const Case& c : cases) {
    // How many of the record's bytes lie before the no-access page: sizeof callers - 1 for the row
    // one byte short, the full size for a record that fits.
    const size_t room = c.record ? std::min(sizeof callers, size_t(pages.NoAccess() - reinterpret_cast<char*>(c.record)))
                                 : 0;
    // The cases share the bytes before the no-access page.
    if (c.record && c.written) std::memcpy(c.record, &callers, sizeof callers);
    // Only the short record is zeroed; the read-only one has its full room, and writing to it here
    // would fault in the test itself.
    if (c.record && !c.written && room < sizeof callers) std::memset(c.record, 0, room);
    EXPECT_EQ(WriteIntoCallerRecord(c.record, offsetof(FontRequest, Result), &answer, sizeof answer), c.written)
        << c.name;
    if (c.written) {
      EXPECT_EQ(c.record->Result, answer) << c.name;
      EXPECT_STREQ(c.record->FamilyName, "Kept") << c.name << ": only the field is written";
      EXPECT_EQ(c.record->MetricsChecksum, 9u) << c.name;
    } else if (c.record && room < sizeof callers) {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(c.record), room), std::string(room, '\0'))
          << c.name << ": nothing of a record that cannot take it all";
    }
  }
  EXPECT_EQ(reinterpret_cast<FontRequest*>(pages.ReadOnly())->Result, 0) << "the read-only record stays as it was";
}

}  // namespace
