// Reading a TrueType or OpenType file named by a record's FilePath.
#pragma once
#include "da3zor_fdb.h"

// Fills the record (zeroed by the caller, FilePath set) from the file. False for a
// compressed ".tt_" file, a file that cannot be opened, or one the reader refuses.
bool ReadTrueTypeFile(FontFileRecord* record);

// True when path names a compressed TrueType file of an installation disk (it contains
// ".tt_", letter case ignored): never a font yet.
bool IsCompressedTrueType(const char* path);
