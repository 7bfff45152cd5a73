// Installing and removing whole families named by requests, keeping the database's
// installed bytes in step and telling the system and the Type 1 manager of the change.
#pragma once
#include <cstdint>

#include "da3zor_fdb.h"

// Every request's family in the format its representative record has. 0, or -3 when a
// request failed (see its Result); -1 on a fault.
int32_t InstallFamilies(FontRequest* requests, int32_t count, uint32_t unregistered, const char* promptText);

// As above for removal; a FormatCode of 255 is replaced by the kind the system lists.
int32_t RemoveFamilies(FontRequest* requests, int32_t count, uint32_t unregistered);

// Installs one Type 1 face (codes 17, 18, 20) through the Type 1 manager; an instance of
// a multiple-master font (20) after the base family it takes its outline from (the family
// name up to its first "_", installed with InstallFamilyRecords). 0 installed or listed
// already; -102 a file of the face is missing; -101 the manager refused it (also: no
// manager, no base font for an instance) or a fault; 2 or 5 from the disk prompt.
int32_t InstallType1Face(FontFileRecord* record, uint32_t unregistered, const char* promptText);

// The faces of the representative's family in its exact format (neither discarded nor
// hidden), in array order. 0; 2 when the user cancelled a disk prompt (later faces are not
// touched); -3 when a face failed; -1 on a fault.
int32_t InstallFamilyRecords(const FontRecord& representative, uint32_t unregistered, const char* promptText);

// 0, or -1 on a fault; single faces' failures are not reported.
int32_t RemoveFamilyRecords(const FontRecord& representative, uint32_t unregistered);

// Removes the faces of the family that the system lists with the kind formatCode (16 Type
// 1, 32, 65, 66), registered ones included: always with the unregistered flag 0. A face in a
// collection that also holds an installed family none of the requests names is left, and
// the answer is then false: a font resource is a whole file.
bool RemoveSystemFaces(const char* familyName, uint8_t formatCode, const FontRequest* requests, int32_t count);

// The kind of the family's first listed face: 32 TrueType, 16 Type 1, 0 none or other.
uint8_t SystemFamilyKind(const char* familyName);
