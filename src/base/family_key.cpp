#include "base/family_key.h"

#include <cstring>
#include <string>

namespace {
constexpr size_t kMaxPathLength = 260;
}  // namespace

uint32_t ComputeFamilyKey(const char* text, const TextCodec& codec) {
  if (!text || !*text) return 0;
  // Names and paths fit the buffer on the stack; a longer text gets a copy of its own.
  char buffer[kMaxPathLength];
  std::string longer;
  size_t length = std::strlen(text);
  char* lowered = buffer;
  if (length <= sizeof buffer) {
    std::memcpy(buffer, text, length);
  } else {
    longer.assign(text, length);
    lowered = &longer[0];
  }
  codec.lowerInPlace(lowered, length);
  uint32_t sum = 0, m = 6293815u, i = 1;
  for (const char* p = lowered; p < lowered + length; ++p) {
    char ch = *p;
    int32_t c = static_cast<signed char>(ch);
    sum += static_cast<uint32_t>(c) * i * m;
    ++i;
    m *= 6293815u;
  }
  return sum;
}
