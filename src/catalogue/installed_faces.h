// Entering the faces Windows lists that the database lacks: Type 1 faces located
// through the Type 1 font manager, TrueType and OpenType faces through the registry's
// list of installed fonts, the profile's [fonts] section, ".FOT" stubs, the Fonts
// folder and the search path. Called by the refresh after its recognition step found
// no record; each counts what it entered in Refresh.ChangeCount. The file a TrueType face
// led to is remembered (catalogue/face_memory.h) while the places it was found through
// stay as they were.
#pragma once
#include <windows.h>

#include <cstdint>

#include "catalogue/face_memory.h"

void EnterType1Face(const ENUMLOGFONTEXA* face);
// english: the face under the English names of its own name table, where they differ from
// the listed ones (or null); its file is looked up under both.
void EnterTrueTypeFace(const ENUMLOGFONTEXA* face, uint32_t ntmFlags, const FaceReport& report,
                       const ENUMLOGFONTEXA* english = nullptr);
