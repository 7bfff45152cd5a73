// The part of the process-wide state that belongs to the export frame. The other
// parts live with the modules that work on them: the database (db/font_database.h),
// the system's font places and the Type 1 manager (sys/), the query DC (query/).
#pragma once
#include <cstdint>

#include "da3zor.h"

struct LibraryState {
  int32_t DatabaseMode = database_mode::None;
  bool Initialised = false;
  uint32_t LastDatabaseCheck = 0;  // tick count of gxGetFont's last database check
};

extern LibraryState State;

// Resets every module's state to what a freshly loaded module has (tests; process
// detach). The module handle stays.
void ResetLibraryState();
