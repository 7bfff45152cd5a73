// Lazy one-time initialisation of the library state.
#pragma once
#include <cstdint>

// Runs once per process, whatever its outcome; always answers true.
bool InitialiseLibrary();

// Reads string value name under HKLM\<string 4001> into out (260 bytes); returns its length.
// 0 with out untouched when the string resource is missing; 0 with out empty when the
// key or value cannot be read.
int ReadSystemSetting(const char* name, char* out);

// The installed-state refresh of the initialisation and of the exports that begin with one
// (after their database check). Most refreshes enter nothing, so it runs without the
// database's lock; one that entered faces writes back under the lock, and only over the file
// it worked on. When another process had replaced that file, the refresh runs again under
// the lock from the database check on, so that what it enters reaches the current file.
// Like any refresh it reports nothing.
void RefreshCatalogue(int32_t databaseMode);

// Process detach: tells the Type 1 manager to finish, then resets every module's state
// (ResetLibraryState), which frees the database, the texts and the handles.
void DetachLibrary();
