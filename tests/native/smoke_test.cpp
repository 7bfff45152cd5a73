/*
 * Checks that a big-endian read past the end fails without moving the offset.
 */
#include <gtest/gtest.h>
#include "base/byte_reader.h"
TEST(ByteReader, RefusesReadPastEnd) {
  uint8_t b[3] = {1, 2, 3};
  ByteReader r(b, 3);
  uint32_t v;
  EXPECT_FALSE(r.U32BE(&v));
  uint16_t w;
  EXPECT_TRUE(r.U16BE(&w));
  EXPECT_EQ(w, 0x0102);
  EXPECT_FALSE(r.U16BE(&w));
  EXPECT_EQ(r.offset, 2u);
}
