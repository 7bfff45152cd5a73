// Installing and removing one TrueType or OpenType face (codes 32, 64, 65, 66).
#pragma once
#include <cstdint>
#include <string>

#include "da3zor_fdb.h"

// 0 installed or listed already; -106 compressed ".tt_" file; -102 the file is missing;
// -101 the system refused the font, or a fault; 2 or 5 from the disk prompt. Registers
// the face under "FullName (TrueType)" unless unregistered is not 0 (in the current
// user's Fonts key when the machine's refuses the write for want of rights).
int32_t InstallTrueTypeFace(FontFileRecord* record, uint32_t unregistered, const char* promptText);

// Unloads the face (the registered file when the system had nothing loaded from the
// record's FilePath, which the working record then names) and, unless unregistered is
// not 0, deletes the value it is registered under (where the lookup finds it) and
// "FullName (TrueType)" from the machine's and the user's Fonts key. 0; -106
// compressed file; -101 a fault.
int32_t RemoveTrueTypeFace(FontFileRecord* record, uint32_t unregistered);

// The value name a face's file is registered under: "FullName (TrueType)", or for a
// collection its faces' full names joined by " & " and " (TrueType)", one value for the
// file, as Windows registers a collection.
std::string FontsValueNameOf(const FontFileRecord& record);
