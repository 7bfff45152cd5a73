// Installing and removing one Type 1 face (codes 17, 18, 20) through the Type 1 manager.
#pragma once
#include <cstdint>

#include "da3zor.h"

// The manager's flags of the face without the registered bit: italic 0x1, bold 0x2
// (weight above 550), and the format bit (0x100 for 17, 0x200 for 18, 0x400 for 20).
uint32_t Type1FontFlags(const FontFileRecord& record);

// 0 installed or listed already; -102 a file of the face is missing; -101 the manager
// refused it (also: no manager, no base font for an instance) or a fault; 2 or 5 from
// the disk prompt.
int32_t InstallType1Face(FontFileRecord* record, uint32_t unregistered, const char* promptText);

// Installs the base family of a multiple-master instance (the family name up to its first
// "_", in the base record's format) and answers its record of weight 400 with the
// instance's italic state: the font the instance takes its outline from. Null when there
// is none or its installation failed.
const FontRecord* InstallMultipleMasterBase(const FontFileRecord& instance, uint32_t unregistered);

// Removes the face as often as the manager says it removed one (at most 25 times).
// A multiple-master base (18) is never removed. 0, or -1 on a fault.
int32_t RemoveType1Face(FontFileRecord* record, uint32_t unregistered);
