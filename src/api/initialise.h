// Lazy one-time initialisation of the library state.
#pragma once

// Runs once per process, whatever its outcome; always answers true.
bool InitialiseLibrary();

// Reads string value name under HKLM\<string 4001> into out (260 bytes); returns its length.
// 0 with out untouched when the string resource is missing; 0 with out empty when the
// key or value cannot be read.
int ReadSystemSetting(const char* name, char* out);

// Process detach: frees the database and texts, tells the Type 1 manager to finish.
void DetachLibrary();
