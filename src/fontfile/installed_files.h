// Files of installed TrueType and OpenType fonts: the registry's list of installed
// fonts, ".FOT" font-resource stubs, and bare file names resolved against the Fonts
// folder and the system's search path.
#pragma once
#include <windows.h>

#include <cstdint>

// ntmFlags bit of a PostScript-flavoured OpenType face; in a lookup's flags word it
// asks for the "(OpenType)" entry instead of the "(TrueType)" one.

// Looks the face up in the Fonts key: value "<full name> <suffix>", then
// "<family> <style> <suffix>", suffix "(OpenType)" when flags has 0x20000, else
// "(TrueType)". The machine's key is asked first; the same key of the current user
// (fonts installed without administrator rights) only when the machine has no value.
// out holds *size bytes; on success it receives the registered file name or path and
// *size the bytes stored with the NUL. Empty values and values that do not fit count
// as absent. When neither key can be opened, out is left as it was.
bool FindFontsEntry(const char* fullName, const char* familyName, const char* styleName, char* out,
                    uint32_t* size, uint32_t flags);

// The TrueType file of an installed font (lfFaceName, elfFullName and elfStyle are
// used) into dest (260 bytes): 0, -8 when it cannot be found, -1 on a fault.
int32_t ResolveTrueTypeFile(const ENUMLOGFONTEXA* font, char* dest);

// path (260 bytes) names a ".FOT" stub, as a path or a bare name; it is opened where it
// is, else found in the Fonts folder or along the search path, and replaced by the
// TrueType path stored at byte 1024. False when no stub can be read or it holds no
// complete path.
bool FollowFotStub(char* path);

// A path without a folder (260 bytes) becomes the Fonts folder's file of that name when
// it exists there, else what the system's search path finds. A path with a folder is
// left as it is. False when a bare name is found nowhere.
bool ResolveBareFileName(char* path);
