#include "api/exports.h"

#include <cstring>

#include "api/frame.h"
#include "api/library_state.h"
#include "db/font_database.h"

GX_EXPORT gxGetCapabilities(uint32_t* type1ManagerVersion) {
  InitialiseLibrary();
  if (type1ManagerVersion) *type1ManagerVersion = State.Type1ManagerVersion;
  return State.DatabaseMode;
}

GX_EXPORT gxDeletePartialDBFont(const char* familyName, uint32_t formatMask, uint32_t weight, uint32_t italic) {
  return RunExport(DatabaseCheck::Run, [&]() -> int32_t {
    if (State.DatabaseMode != database_mode::Own) return result::NoDatabasePath;
    FontRecord* record = FindFace(familyName, formatMask & 0xFF, weight, italic);
    if (!record) return result::NoMatch;
    // A zero FamilyKey hides the record from every lookup; the write-back drops it.
    std::memset(record, 0, sizeof *record);
    return WriteDatabase();
  });
}
