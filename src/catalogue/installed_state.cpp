#include "catalogue/installed_state.h"

// The walk over the faces GDI lists arrives with the system font catalogue; until then
// the records keep the flags stored in the file.
void RefreshInstalledState(int32_t) {}
