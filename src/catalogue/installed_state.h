// The installed-state refresh: brings the catalogue's installed flags in step with
// the faces Windows lists, and enters the listed faces the database lacks.
#pragma once
#include <windows.h>

#include <cstdint>

#include "da3zor.h"

// The working set of one refresh, owned by the catalogue.
struct RefreshWorkingSet {
  uint32_t ChangeCount = 0;     // records entered during the refresh
  int32_t DatabaseMode = 0;     // whose installed flags the records carry
  HDC EnumerationDC = nullptr;  // the screen's DC while the faces are enumerated
};
extern RefreshWorkingSet Refresh;

// databaseMode tells whose installed flags the records carry (the main application's
// in the shared mode). Faults end the refresh silently.
void RefreshInstalledState(int32_t databaseMode);

// The callback of the inner enumeration: hands the face to the handler its ntmFlags
// and font type call for. Always answers 1 (go on).
int CALLBACK ClassifyEnumeratedFace(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD fontType,
                                    LPARAM value);

// A face Windows lists and the database holds: SystemListed, and Installed outside the
// shared mode.
void MarkListedFace(FontRecord* record);

// Forgets what the process learned about refused font files (process detach, tests).
void ReleaseCatalogueResources();
