// Locating font files: the kind of font a path names (TrueType and OpenType files and
// collections by their extension) and, for a Type 1 font, the
// companion files (metrics ".pfm", outline ".pfb" or ".pss", multiple master ".mmm").
#pragma once
#include <cstdint>

#include "da3zor_fdb.h"

// Fills FormatCode, FilePath, OutlinePath, MultipleMasterPath and OutlineInParentFolder.
// path may be the record's own FilePath. The Type 1 search leaves the process's current
// directory as it was. False when the path names no font the library can use.
bool ClassifyFontPath(const char* path, FontFileRecord* record);

// True when the path's extension names a TrueType or OpenType file or collection (".ttf",
// ".otf", ".ttc", ".otc"), whatever the file holds.
bool IsSfntFilePath(const char* path);

// Copies path into FilePath and classifies it: 0, or -13 when it is not a font file.
int32_t IdentifyFontFile(const char* path, FontFileRecord* record);
