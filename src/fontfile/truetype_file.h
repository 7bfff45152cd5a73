// Reading a TrueType or OpenType file named by a record's FilePath. A collection (.ttc,
// .otc) holds several faces; each is a record of its own whose FilePath is the collection,
// found again in it by the record's full name.
#pragma once
#include <cstdint>

#include "da3zor_fdb.h"

// Each read fills a record that the caller zeroed but for FilePath.
// The file's first face. False for a compressed ".tt_" file, a file that cannot be opened,
// or a face the reader refuses.
bool ReadTrueTypeFile(FontFileRecord* record);
// The same for face `face` (0 for a single font): false when the file holds no such face.
bool ReadTrueTypeFace(FontFileRecord* record, uint32_t face);
// The face a record of this file stands for: in a collection, the first face whose full name
// equals fullName (as records compare full names); a single font's one face, whatever its
// name. fullName may be the record's own FullName. False when no face has the name.
bool ReadNamedTrueTypeFace(FontFileRecord* record, const char* fullName);
// The faces of the file at path: 1 for a single font, a collection's count, 0 when the file
// cannot be opened or its collection header is damaged.
uint32_t CountTrueTypeFaces(const char* path);

// True when path names a compressed TrueType file of an installation disk (it contains
// ".tt_", letter case ignored): never a font yet.
bool IsCompressedTrueType(const char* path);
