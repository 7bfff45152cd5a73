// The per-process install list: the families and formats this process installed that
// the system did not list before, so that gxRemoveProcessFonts can take them away.
#pragma once
#include <cstdint>
#include <vector>

#include "da3zor.h"

struct ProcessFontEntry {
  uint32_t FamilyKey;  // 0 in a cleared entry
  uint8_t FormatCode;  // 0 in a cleared entry
};

// Entries are appended and cleared, never taken out one by one; the same family and
// format may stand in it more than once.
struct ProcessFontList {
  std::vector<ProcessFontEntry> Entries;
};
extern ProcessFontList ProcessFonts;

// True when the system lists a face of the family whose kind fits the format code
// (weight and italic state are not considered).
bool IsFamilyFormatInstalled(const char* familyName, uint8_t formatCode);

// First step of every installation: remembers the family and format unless the system
// lists it already. The list stays as it was when it cannot grow.
void RecordProcessFont(const FontFileRecord& record);

// First step of every removal: clears the first entry of the record's family and format.
void ForgetProcessFont(const FontFileRecord& record);

// Removes every family of the list through removeFamily (a whole export call each, which
// may reload the database), then drops the list. 0, or -1 on a fault (the list is dropped).
using RemoveFamilyCall = int32_t(GX_API*)(const char* familyName, uint32_t formatCode, uint32_t unregistered);
int32_t RemoveProcessFonts(RemoveFamilyCall removeFamily);
