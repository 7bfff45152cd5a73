// A FontRequest as a caller fills one: the family (at most 31 characters, NUL-terminated),
// format, weight, italic byte and checksum, the rest zero, and a Result marker that
// shows whether the library wrote its answer.
#pragma once
#include <cstring>

#include "da3zor.h"

inline FontRequest MakeRequest(const char* family, uint8_t format, uint16_t weight, uint8_t italic,
                               uint32_t checksum, int32_t resultMarker) {
  FontRequest r;
  std::memset(&r, 0, sizeof r);
  std::strncpy(r.FamilyName, family, sizeof r.FamilyName - 1);
  r.FormatCode = format;
  r.Weight = weight;
  r.Italic = italic;
  r.MetricsChecksum = checksum;
  r.Result = resultMarker;
  return r;
}
