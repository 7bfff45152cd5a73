// The public request record of the exports (44 bytes) and the enumeration callback.
#pragma once
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct FontRequest {
  char FamilyName[32];
  uint16_t Weight;
  uint8_t Italic;
  uint8_t FormatCode;
  uint32_t MetricsChecksum;
  int32_t Result;
};
#pragma pack(pop)

static_assert(sizeof(FontRequest) == 44, "FontRequest is 44 bytes");
static_assert(offsetof(FontRequest, FamilyName) == 0, "");
static_assert(offsetof(FontRequest, Weight) == 32, "");
static_assert(offsetof(FontRequest, Italic) == 34, "");
static_assert(offsetof(FontRequest, FormatCode) == 35, "");
static_assert(offsetof(FontRequest, MetricsChecksum) == 36, "");
static_assert(offsetof(FontRequest, Result) == 40, "");

// Weights of an info request that stand for a weight range.
constexpr uint16_t kAnyHeavyWeight = 0xFFFE;  // any weight above 550
constexpr uint16_t kAnyLightWeight = 0xFFFF;  // any weight of 550 or less
