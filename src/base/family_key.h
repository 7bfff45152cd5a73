// FamilyKey: the 32-bit key that stands in for a lower-cased name or path in every
// comparison of the catalogue. Keys are stored in the database file, so the
// lower-casing must be the system code page's (handed in as a codec).
#pragma once
#include <cstdint>

#include "base/text.h"

// Key of text, lower-cased through codec. 0 for an empty text (the mark of a deleted record).
uint32_t ComputeFamilyKey(const char* text, const TextCodec& codec);
