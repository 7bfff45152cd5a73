// Describing a font file named by path (gxGetFontData).
#pragma once
#include <cstdint>

#include "da3zor.h"

// Identifies the file, reads it with the reader of its format and fills out: 0, -301 (not
// a font path, or a face the file does not hold), -302 (unreadable or unsupported), or the
// filler's code. A collection is described by its first face; "path|N" names face N.
int32_t DescribeFontFile(const char* path, int32_t level, FontDescription* out);
