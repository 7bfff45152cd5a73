// Filling the public FontDescription from a database record or a read font file,
// and the live check of whether Windows lists a face now.
#pragma once
#include <windows.h>

#include <cstdint>

#include "da3zor.h"

// Fills out from record (a database record; expanded by its RecordIndex at level 2)
// or, when record is null, from file. liveCheck asks Windows for the installed state
// instead of taking the record's SystemListed. Bytes from 69 on are written only at
// level 2. 0; -7 when out is null or both sources are (nothing written); -1 on a fault.
int32_t FillFontDescription(int32_t level, FontDescription* out, const FontRecord* record, bool liveCheck,
                            const FontFileRecord* file);

// 1 when Windows lists a face of the family (at most 31 characters) with that weight
// (0: any), italic state and format code (0: any), else 0.
int IsFaceInstalled(const char* familyName, uint32_t weight, uint32_t italic, uint8_t formatCode);

// The device context on which the query module lists the system's faces (made on first
// use, kept for the process).
HDC QueryFontListDC();

// Frees what the live check keeps for the process (its device context); process detach.
void ReleaseQueryResources();
