// The library's writes to the registry's list of installed fonts (HKLM, FontsRegistryKey).
#pragma once

// Sets the string value valueName to text. Nothing reports a failed write.
void WriteFontsEntry(const char* valueName, const char* text);

// Deletes the value valueName. Nothing reports a failed deletion.
void DeleteFontsEntry(const char* valueName);
