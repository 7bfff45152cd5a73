// The info lookup: the first catalogue face that matches a FontRequest.
#pragma once
#include <cstdint>

#include "da3zor.h"

// The first candidate record of the request's family whose format matches the request's
// FormatCode as a mask, with its italic state (any non-zero Italic is italic), its weight
// (kAnyHeavyWeight: above 550, kAnyLightWeight: 550 or less, else equal) and, when the
// request's MetricsChecksum is not 0, that checksum. When slot is given, it is described
// there at level 2 with a live installed check. Answers 0, -2 (no match), -7 (slot not
// filled) or -1 (fault) and stores the outcome in the request's Result.
int32_t LookUpFontInfo(FontRequest* request, FontDescription* slot);

// The array form: one lookup per request (descriptions: one slot per request, or null).
// A request without a family name gets -6. Every Result is written; -3 when any is not
// 0, else 0.
int32_t LookUpFontInfoRequests(FontRequest* requests, int32_t count, FontDescription* descriptions);
