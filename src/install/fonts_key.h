// The library's writes to the registry's list of installed fonts (FontsRegistryKey):
// the machine's key, and the current user's for fonts installed without administrator
// rights.
#pragma once
#include "fontfile/installed_files.h"

// Sets the string value valueName of the machine's key to path. Where the machine
// refuses the write for want of rights (access denied), the value goes to the current
// user's key instead (made when missing), with the file's full path, as Windows keeps
// the fonts of a user. Nothing reports a failed write.
void WriteFontsEntry(const char* valueName, const char* path);

// Deletes the value valueName from the machine's key and from the current user's.
// Nothing reports a failed deletion.
void DeleteFontsEntry(const char* valueName);

// Deletes the value a lookup found, in the key where it stands.
void DeleteFontsEntry(const FontsEntryPlace& place);

// Deletes every value, in the machine's key and the current user's, that registers the file
// at path (its data the path, or a bare name that resolves to it), whatever its name: the
// faces of a collection stand under one value for the file or under one per face.
void DeleteFontsEntriesOf(const char* path);
