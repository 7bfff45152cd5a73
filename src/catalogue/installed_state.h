// The installed-state refresh: brings the catalogue's installed flags in step with
// the faces Windows lists, and enters the listed faces the database lacks.
#pragma once
#include <windows.h>

#include <cstdint>

// databaseMode tells whose installed flags the records carry (the main application's
// in the shared mode). Faults end the refresh silently.
void RefreshInstalledState(int32_t databaseMode);

// The callback of the inner enumeration: hands the face to the handler its ntmFlags
// and font type call for. Always answers 1 (go on).
int CALLBACK ClassifyEnumeratedFace(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD fontType,
                                    LPARAM value);

// Records entered during the current or last refresh.
uint32_t RefreshChangeCount();

// Forgets what the process learned during refreshes (process detach, tests).
void ReleaseCatalogueResources();
