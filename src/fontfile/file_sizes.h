// Sizes of font files on disk (gxGetTotalFileSize, adding font files).
#pragma once
#include <cstdint>

#include "da3zor_fdb.h"

// Total size of the files that make up the font the record describes: FilePath, the
// outline file of a Type 1 font, the ".mmm" file of a multiple master. Files that cannot
// be opened count 0; the total wraps at 2^32.
uint32_t FontFileSetSize(const FontFileRecord& record);

// Sum of FontFileSetSize over a list of NUL-terminated paths ended by an empty string;
// paths that name no font add 0. 0 with *total stored, or -1 on a fault (total not stored).
int32_t TotalFileSize(const char* pathList, uint32_t* total);
