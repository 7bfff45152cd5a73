#include "api/library_state.h"

#include "catalogue/installed_state.h"
#include "db/font_database.h"
#include "query/describe.h"
#include "sys/system_fonts.h"
#include "sys/type1_bridge.h"

LibraryState State;

void ResetLibraryState() {
  State = LibraryState();
  ResetDatabase();
  FontPlaces = SystemFontPlaces();
  Type1Manager = Type1ManagerState();
  ReleaseQueryResources();
  ReleaseCatalogueResources();
}
