/*
 * Computes a position-weighted sum modulo 2^32: each lower-cased character is multiplied by its
 * 1-based position and by that power of 6293815.
 */
#include "base/family_key.h"

#include <string>

uint32_t ComputeFamilyKey(const char* text, const TextCodec& codec) {
  if (!text || !*text) return 0;
  std::string lowered(text);  // any length: the copy grows with the text
  codec.lowerInPlace(&lowered[0], lowered.size());
  uint32_t sum = 0, m = 6293815u, i = 1;
  for (char ch : lowered) {
    // Bytes from 0x80 up count as negative, whatever the compiler's plain char is; stored keys
    // depend on it.
    int32_t c = static_cast<signed char>(ch);
    sum += static_cast<uint32_t>(c) * i * m;
    ++i;
    m *= 6293815u;
  }
  return sum;
}
