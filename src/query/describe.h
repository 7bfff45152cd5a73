// Filling the public FontDescription from a database record or a read font file. The
// live check of whether Windows lists a face now is IsFaceInstalled (sys/listed_faces.h).
#pragma once
#include <cstdint>

#include "da3zor_fdb.h"

// Fills out from record (a database record; expanded by its RecordIndex at level 2)
// or, when record is null, from file. liveCheck asks Windows for the installed state
// instead of taking the record's SystemListed. Bytes from 69 on are written only at
// level 2. 0; -7 when out is null or both sources are (nothing written); -1 on a fault.
int32_t FillFontDescription(int32_t level, FontDescription* out, const FontRecord* record, bool liveCheck,
                            const FontFileRecord* file);
