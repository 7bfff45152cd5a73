// Installing and removing one Type 1 face (codes 17, 18, 20) through the Type 1 manager.
#pragma once
#include <cstdint>

#include "da3zor_fdb.h"

// The manager's flags of the face without the registered bit: italic 0x1, bold 0x2
// (weight above 550), and the format bit (0x100 for 17, 0x200 for 18, 0x400 for 20).
uint32_t Type1FontFlags(const FontFileRecord& record);

// Installing a face is two steps, so that the family driver can install the base family
// of a multiple-master instance between them (InstallType1Face of family_drivers.h runs
// the whole installation).

// Answer of PrepareType1Face when the manager is to be asked next.
constexpr int32_t kType1FaceReady = 1;

// The steps before the manager is asked: the per-process list, the listed check and the
// disk prompt. kType1FaceReady; else the installation's answer: 0 listed already, 2 or 5
// from the disk prompt, -101 on a fault.
int32_t PrepareType1Face(FontFileRecord* record, const char* promptText);

// Asks the manager to add the face. baseOutlinePath is the outline file of the base font
// of an instance (20); null when it has none (the face is then refused). 0 installed;
// -102 a file of the face is missing; -101 the manager refused it (also: no manager, no
// base font for an instance) or a fault.
int32_t AddType1Face(FontFileRecord* record, uint32_t unregistered, const char* baseOutlinePath);

// Removes the face as often as the manager says it removed one (at most 25 times).
// A multiple-master base (18) is never removed. 0, or -1 on a fault.
int32_t RemoveType1Face(FontFileRecord* record, uint32_t unregistered);
