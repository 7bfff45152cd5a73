/*
 * Defines the export frame's state and returns it, with the other modules' states, to a fresh
 * start.
 */
#include "api/library_state.h"

#include "catalogue/installed_state.h"
#include "db/database_lock.h"
#include "db/font_database.h"
#include "install/process_fonts.h"
#include "sys/caller_memory.h"
#include "sys/listed_faces.h"
#include "sys/system_fonts.h"
#include "sys/type1_bridge.h"
#include "ui/chooser.h"

LibraryState State;

void ResetLibraryState() {
  // Initialised becomes false again, so a later export call would run the whole initialisation
  // anew.
  State = LibraryState();
  ResetDatabase();
  ForgetDatabaseLock();
  ForgetFontPlaces();
  ForgetType1Manager();
  ReleaseListedFaceResources();
  ReleaseCatalogueResources();
  ForgetProcessFonts();
  ForgetChooser();
  // Last: the handler's code goes with the module.
  ReleaseCallerMemoryGuard();
}
