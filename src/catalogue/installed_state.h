// The installed-state refresh: brings the catalogue's installed flags in step with
// the faces Windows lists.
#pragma once
#include <cstdint>

// databaseMode tells whose installed flags the records carry (the main application's
// in the shared mode).
void RefreshInstalledState(int32_t databaseMode);
