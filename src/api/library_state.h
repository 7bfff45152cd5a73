// The part of the process-wide state that belongs to the export frame. The other
// parts live with the modules that work on them: the database (db/), the refresh's
// working set (catalogue/), the per-process install list (install/), the system's font
// places, the Type 1 manager and the listing DC (sys/), the chooser's window (ui/).
#pragma once
#include <cstdint>

#include "da3zor.h"

struct LibraryState {
  int32_t DatabaseMode = database_mode::None;
  bool Initialised = false;
  uint32_t LastDatabaseCheck = 0;  // tick count of gxGetFont's last database check
};

extern LibraryState State;

// Resets every module's state to what a freshly loaded module has: the one list of them,
// run at process detach and by tests. The module handle stays.
void ResetLibraryState();
