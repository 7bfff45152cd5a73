// The refresh of the catalogue's installed state on request.
#include "api/frame.h"
#include "api/library_state.h"

GX_EXPORT gxRefreshDataBase() {
  // The shared database's installed flags belong to the main application: nothing to
  // do there, not even a check of its file.
  return RunExport(DatabaseCheck::Skip, [&]() -> int32_t {
    if (State.DatabaseMode == database_mode::Shared) return result::Ok;
    int32_t code = CheckDatabase();
    if (code != result::Ok) return code;
    RefreshCatalogue(State.DatabaseMode);
    return result::Ok;
  });
}
