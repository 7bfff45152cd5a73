// Reading a TrueType or OpenType file named by a record's FilePath.
#pragma once
#include "da3zor.h"

// Fills the record (zeroed by the caller, FilePath set) from the file. False for a
// compressed ".tt_" file, a file that cannot be opened, or one the reader refuses.
bool ReadTrueTypeFile(FontFileRecord* record);
