// The per-process install list: the families and formats this process installed that
// the system did not list before, so that gxRemoveProcessFonts can take them away.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "da3zor_fdb.h"

// First step of every installation: remembers the family and format unless the system
// lists it already. The list stays as it was when it cannot grow.
void RecordProcessFont(const FontFileRecord& record);

// First step of every removal: clears the first entry of the record's family and format.
void ForgetProcessFont(const FontFileRecord& record);

// The entries of the list, for gxRemoveProcessFonts, which removes each family with a
// whole export call (that may reload the database and clears entries on its way).
size_t ProcessFontCount();
// The family of entry i to remove now: false when the entry was cleared or the database
// holds no record of its family and format; else a copy of the first such record's family
// name and its format code.
bool ProcessFamilyToRemove(size_t i, std::string* familyName, uint8_t* formatCode);
// Drops the list (the count becomes 0).
void ForgetProcessFonts();
