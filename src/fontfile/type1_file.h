// Type 1 fonts on this system: reading the metrics file, finding the metrics file of an
// installed font, and the vendor notice of the outline file.
#pragma once
#include <windows.h>

#include <cstdint>

#include "da3zor_fdb.h"

// Fills the record from its metrics file. FilePath names the ".pfm" file, or a ".mmm" file
// whose ".pfm" lies beside it (FilePath is then rewritten to the ".pfm"); OutlinePath holds
// the outline file or is empty. False when the file cannot be read or is not usable.
bool ReadType1Metrics(FontFileRecord* record);

// The metrics file of an installed Type 1 font, from the Type 1 installer's registry list,
// into dest (260 bytes, emptied first): 0, -8 when the font is not listed, -1 on a fault.
int32_t FindType1MetricsFile(const ENUMLOGFONTEXA* font, char* dest);

// Vendor named by the "/Notice" of an outline file; 255 when none.
uint8_t DetectVendorInOutlineFile(const char* path);

// Copies the outline file's notice (from "/Notice" onward, at most 298 characters) into
// dest; returns its length, 0 when there is none.
int ReadNoticeText(const char* path, char dest[300]);
