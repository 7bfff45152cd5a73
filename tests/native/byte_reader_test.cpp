// Edge cases of the bounds-checked reader, its frames, and the read-ahead source.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "base/byte_reader.h"
#include "base/byte_source.h"

namespace {
// All eight bytes differ, so a wrong place or byte order shows in the value; the last four have
// the high bit set, to catch sign mistakes.
const uint8_t kBytes[] = {0x01, 0x02, 0x03, 0x04, 0x85, 0x86, 0x87, 0x88};
}  // namespace

TEST(ByteReader, NumbersInBothByteOrders) {
  ByteReader r(kBytes, sizeof kBytes);
  uint16_t u16 = 0;
  uint32_t u32 = 0;
  int16_t s16 = 0;
  // The four reads share one cursor and take two bytes each, so their order decides which bytes
  // they see: 01 02 big-endian gives 0x0102, then 03 04 little-endian gives 0x0403.
  ASSERT_TRUE(r.U16BE(&u16));
  EXPECT_EQ(u16, 0x0102);
  ASSERT_TRUE(r.U16LE(&u16));
  EXPECT_EQ(u16, 0x0403);
  ASSERT_TRUE(r.S16BE(&s16));
  EXPECT_EQ(s16, int16_t(0x8586));
  ASSERT_TRUE(r.S16LE(&s16));
  EXPECT_EQ(s16, int16_t(0x8887));
  EXPECT_EQ(r.Remaining(), 0u);

  ASSERT_TRUE(r.Seek(0));
  ASSERT_TRUE(r.U32LE(&u32));
  EXPECT_EQ(u32, 0x04030201u);
  ASSERT_TRUE(r.U32BE(&u32));
  EXPECT_EQ(u32, 0x85868788u);  // high bit set: no sign trouble
}

TEST(ByteReader, TheLastByteReadsAndOnePastItDoesNot) {
  // Every width at the last place it fits, then one byte further.
  struct Case {
    const char* name;
    size_t width;
    // A lambda without captures converts to this plain function pointer. The value read is
    // dropped, as only success and the cursor matter here.
    bool (*read)(ByteReader*);
  } cases[] = {
      {"U8", 1, [](ByteReader* r) { uint8_t v; return r->U8(&v); }},
      {"U16BE", 2, [](ByteReader* r) { uint16_t v; return r->U16BE(&v); }},
      {"U16LE", 2, [](ByteReader* r) { uint16_t v; return r->U16LE(&v); }},
      {"S16LE", 2, [](ByteReader* r) { int16_t v; return r->S16LE(&v); }},
      {"U32BE", 4, [](ByteReader* r) { uint32_t v; return r->U32BE(&v); }},
      {"U32LE", 4, [](ByteReader* r) { uint32_t v; return r->U32LE(&v); }},
      {"Bytes3", 3, [](ByteReader* r) { uint8_t v[3]; return r->Bytes(v, 3); }},
  };
  for (const Case& c : cases) {
    ByteReader r(kBytes, sizeof kBytes);
    // For a width of 4 this is place 4, where the read ends exactly at 8; the second seek goes to
    // 5, where only three bytes are left.
    ASSERT_TRUE(r.Seek(sizeof kBytes - c.width)) << c.name;
    EXPECT_TRUE(c.read(&r)) << c.name;
    EXPECT_EQ(r.offset, sizeof kBytes) << c.name;
    ASSERT_TRUE(r.Seek(sizeof kBytes - c.width + 1)) << c.name;
    EXPECT_FALSE(c.read(&r)) << c.name;
    EXPECT_EQ(r.offset, sizeof kBytes - c.width + 1) << c.name << ": a failed read moved the cursor";
  }
  uint8_t last = 0;
  ByteReader r(kBytes, sizeof kBytes);
  ASSERT_TRUE(r.Seek(sizeof kBytes - 1));
  ASSERT_TRUE(r.U8(&last));
  EXPECT_EQ(last, 0x88);
}

TEST(ByteReader, SeekAndSkipStopAtTheEnd) {
  ByteReader r(kBytes, sizeof kBytes);
  EXPECT_TRUE(r.Seek(sizeof kBytes));  // the end itself is a place
  EXPECT_EQ(r.Remaining(), 0u);
  EXPECT_TRUE(r.Skip(0));
  EXPECT_FALSE(r.Seek(sizeof kBytes + 1));
  EXPECT_EQ(r.offset, sizeof kBytes);

  ASSERT_TRUE(r.Seek(3));
  // 3 + 5 lands exactly on the end, which is allowed; 3 + 6 would be 9.
  EXPECT_TRUE(r.Skip(5));
  EXPECT_EQ(r.offset, 8u);
  ASSERT_TRUE(r.Seek(3));
  EXPECT_FALSE(r.Skip(6));
  // In size_t arithmetic 3 + SIZE_MAX wraps to 2, which would pass a check that compares only the
  // sum with the size.
  EXPECT_FALSE(r.Skip(SIZE_MAX));  // no wrap-around of offset + n
  EXPECT_EQ(r.offset, 3u);

  // With no data behind the reader, a read of zero bytes must still succeed and a read of one must
  // fail.
  ByteReader empty(nullptr, 0);
  uint8_t v;
  EXPECT_TRUE(empty.Bytes(&v, 0));
  EXPECT_FALSE(empty.U8(&v));
}

TEST(ByteReader, FramesAreCheckedOnceThenReadAtNamedPlaces) {
  // A frame has no cursor: the places are template arguments, so these reads may come in any
  // order.
  ByteFrame<8> whole(kBytes);
  EXPECT_EQ(whole.U8<7>(), 0x88);
  EXPECT_EQ(whole.U16BE<0>(), 0x0102);
  EXPECT_EQ(whole.U32LE<4>(), 0x88878685u);
  EXPECT_EQ(whole.S16BE<4>(), int16_t(0x8586));
  uint8_t two[2];
  whole.Bytes<6, 2>(two);
  EXPECT_EQ(two[0], 0x87);
  EXPECT_EQ(two[1], 0x88);

  ByteReader r(kBytes, sizeof kBytes);
  ByteFrame<4> frame;
  EXPECT_EQ(frame.U32BE<0>(), 0u);  // a frame no reader filled reads as zeros
  ASSERT_TRUE(r.Skip(4));
  // Taking the frame moves the reader's cursor on by the frame's size, from 4 to 8.
  ASSERT_TRUE(r.Frame(&frame));
  EXPECT_EQ(frame.U32BE<0>(), 0x85868788u);
  EXPECT_EQ(r.offset, 8u);
  ASSERT_TRUE(r.Seek(5));
  EXPECT_FALSE(r.Frame(&frame));  // three bytes left
  EXPECT_EQ(r.offset, 5u);
  EXPECT_EQ(frame.U8<0>(), 0x85);  // and the frame is still the last one taken
}

namespace {
struct ReadResult {
  bool ok;
  uint32_t got;
  std::vector<uint8_t> bytes;
  bool operator==(const ReadResult& o) const { return ok == o.ok && got == o.got && bytes == o.bytes; }
};
ReadResult ReadThrough(const ByteSource& source, uint32_t offset, uint32_t count) {
  // The 0xEE fill makes bytes a read left alone comparable too: after a short read, both sources
  // must have left the same tail.
  ReadResult r{false, 0, std::vector<uint8_t>(count, 0xEE)};
  r.ok = source.readAt(source.context, offset, r.bytes.data(), count, &r.got);
  return r;
}
}  // namespace

TEST(ReadAheadSource, EveryReadAnswersAsTheSourceBeneath) {
  std::vector<uint8_t> data(5000);
  // The step of 7 is odd, so the pattern repeats only after 256 bytes and data served from a
  // slightly wrong offset differs.
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7 + 3);
  MemoryBytes memory{data.data(), uint32_t(data.size())};
  const ByteSource direct = MemorySource(&memory);

  ReadAheadSource ahead(direct);
  ASSERT_TRUE(ahead.Load(0, 512));
  ASSERT_TRUE(ahead.Load(1000, 100));
  ASSERT_TRUE(ahead.Load(4900, 8192));  // stops at the end of the data
  EXPECT_EQ(ahead.Source().size, direct.size);
  // Each of the three loads cost one read of the source beneath, the one cut short included.
  EXPECT_EQ(ahead.ReadsBeneath(), 3u);

  // Inside a range, at its edges, across them, at and past the end of the data.
  struct Case {
    // served means answered without a read beneath. 500+12 ends at the range's edge, 512, while
    // 500+13 crosses it. 4990+86 is served although only 10 bytes remain, because the loaded range
    // reaches the end of the data; from 5001 on the source beneath is asked again.
    uint32_t offset, count;
    bool served;
  } cases[] = {{0, 12, true},      {500, 12, true},   {500, 13, false}, {512, 0, true},  {511, 1, true},
               {1000, 100, true},  {999, 2, false},   {1099, 2, false}, {4900, 100, true}, {4990, 86, true},
               {5000, 10, true},   {5001, 4, false},  {6000, 4, false}, {2000, 10, false}, {0, 0, true}};
  for (const Case& c : cases) {
    // Taken before the read, so that an unchanged count afterwards proves the loaded ranges
    // answered it.
    const uint32_t before = ahead.ReadsBeneath();
    EXPECT_TRUE(ReadThrough(ahead.Source(), c.offset, c.count) == ReadThrough(direct, c.offset, c.count))
        << c.offset << "+" << c.count;
    EXPECT_EQ(ahead.ReadsBeneath() == before, c.served) << c.offset << "+" << c.count;
  }

  // The fixed seed makes a failing pair come up again. Offsets run to 5199 and counts to 699, so
  // reads also cross or start past the end at 5000.
  std::mt19937 random(7);
  for (int i = 0; i < 2000; ++i) {
    uint32_t offset = random() % 5200, count = random() % 700;
    ASSERT_TRUE(ReadThrough(ahead.Source(), offset, count) == ReadThrough(direct, offset, count))
        << offset << "+" << count;
  }
}

TEST(ReadAheadSource, AFailedReadAheadKeepsNothing) {
  // Static, because the lambda below must stay free of captures to become a function pointer.
  static int calls = 0;
  ByteSource failing;
  failing.size = 100;
  failing.readAt = [](void*, uint32_t, void*, uint32_t, uint32_t* got) {
    *got = 0;
    return ++calls > 1;  // the read ahead fails, the later read works
  };
  ReadAheadSource ahead(failing);
  EXPECT_FALSE(ahead.Load(0, 50));
  uint8_t byte;
  uint32_t got = 9;
  // Offset 0 lies in the range whose load failed. Had that range been kept, this read would be
  // served from it and calls would stay at 1.
  EXPECT_TRUE(ahead.Source().readAt(ahead.Source().context, 0, &byte, 1, &got));
  EXPECT_EQ(calls, 2);
  // The starting value 9 was overwritten, so the count comes from the source beneath.
  EXPECT_EQ(got, 0u);
}
