/*
 * Holds the process-wide State and returns every module to its starting values. Clearing
 * Initialised makes the next InitialiseLibrary run its set-up again.
 */
#include "api/library_state.h"

#include "catalogue/installed_state.h"
#include "db/font_database.h"
#include "db/write_back.h"
#include "install/process_fonts.h"
#include "sys/listed_faces.h"
#include "sys/system_fonts.h"
#include "sys/type1_bridge.h"

LibraryState State;

void ResetLibraryState() {
  State = LibraryState();
  ResetDatabase();
  ForgetOwnedTemporary();
  ForgetFontPlaces();
  ForgetType1Manager();
  ReleaseListedFaceResources();
  ReleaseCatalogueResources();
  ForgetProcessFonts();
}
