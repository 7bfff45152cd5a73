/*
 * Lower-cases and converts text by fixed code page 1252 rules and one table, asking nothing of the
 * system. Callers reach both functions through one constant codec, which keeps no state between
 * calls.
 */
#include "base/text.h"

namespace {
// Windows-1252 bytes 0x80..0x9F as Unicode; 0 where the code page has no character.
const uint16_t kHigh1252[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void Lower1252(char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // 0xD7 is the multiplication sign, which has no lower case; 0xC9 becomes 0xE9.
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
      c = static_cast<unsigned char>(c + 32);
    else if (c == 0x8A || c == 0x8C || c == 0x8E)
      c = static_cast<unsigned char>(c + 16);
    else if (c == 0x9F)
      c = 0xFF;
    text[i] = static_cast<char>(c);
  }
}

char To1252(uint16_t u) {
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<char>(u);
  // The index gives the byte: 0x20AC is entry 0, so 0x80. Units 0x80 to 0x9F are not in the table
  // and become '?'.
  for (int i = 0; i < 32; ++i)
    if (kHigh1252[i] == u && u != 0) return static_cast<char>(0x80 + i);
  return '?';
}

// Counts first and writes second, so a failure leaves out untouched; both loops must pair
// surrogates alike.
bool FromUtf16To1252(const uint16_t* units, size_t count, char* out, size_t outSize) {
  size_t n = 0;
  for (size_t i = 0; i < count; ++i) {
    uint16_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
      ++i;  // a surrogate pair is one character, which 1252 lacks
    ++n;
  }
  if (n + 1 > outSize) return false;
  size_t w = 0;
  for (size_t i = 0; i < count; ++i) {
    uint16_t u = units[i];
    // A lone surrogate fails this test and becomes '?' through To1252.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      ++i;
      out[w++] = '?';
      continue;
    }
    out[w++] = To1252(u);
  }
  out[w] = 0;
  return true;
}

const TextCodec kCp1252 = {Lower1252, FromUtf16To1252};
}  // namespace

const TextCodec& Cp1252Codec() { return kCp1252; }
