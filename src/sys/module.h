// The library's own module: where its string, dialog and bitmap resources live.
#pragma once
#include <windows.h>

// Recorded at process attach.
void SetLibraryModule(HMODULE module);
HMODULE LibraryModule();

// Loads string resource id of the library's own module into out (size bytes);
// returns its length, 0 when it cannot be loaded (out is then left as it was).
int LoadLibraryString(unsigned id, char* out, int size);
