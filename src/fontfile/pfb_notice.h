// The "/Notice" entry of a Type 1 outline file in the PFB layout (pure code).
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/byte_source.h"

constexpr size_t kNoticeSize = 300;         // destination of a notice: 298 characters, NUL, spare
constexpr uint32_t kNoticeSegmentLimit = 16384;

// Reads the first segment of a PFB file; when it is a text segment, copies the text from
// "/Notice" onward (at most 298 characters, NUL-terminated) into dest. Returns the number
// of characters copied, 0 when there is no notice (dest then holds an empty text).
int ExtractNoticeText(const ByteSource& source, char dest[kNoticeSize]);
