// Adding font files: copying them into a destination folder, entering them into the
// font database and installing them.
#pragma once
#include <cstdint>

#include "da3zor_fdb.h"

// pathList: NUL-terminated paths ended by an empty text. destination: null, or a caller's
// buffer of 260 characters that receives a trailing backslash. The callback hears every
// path with its result and the size of its files; answering 0 stops the call (-401, no
// write-back). 0 (whatever single paths gave), -103 when the destination cannot be made,
// -401, or -1 on a fault. The database is written back once at the end when it changed;
// when faces entered by the call cannot be written, the write-back's code (-10, -11).
int32_t AddFontFiles(const char* pathList, char* destination, uint32_t install, uint32_t enter,
                     ProgressCallback progress, uint32_t value);

// True when the folder exists or was made, level by level.
bool EnsureFolder(const char* folder);

// Copies the font's files into folder and points the record's paths at the copies. A file
// already standing at its target counts as copied. 0, -103 when a copy failed, -1 a fault.
int32_t CopyFontFiles(const char* folder, FontFileRecord* record);

// Installs an added face (registered), taking away first a listed face of the same
// family, weight, italic state and format. The installer's result; -1 on a fault.
int32_t InstallAddedFace(FontFileRecord* record);
