/*
 * Reports the database mode and deletes single faces, both inside the export frame that
 * initialises the library first.
 */
#include "api/caller_args.h"
#include "api/frame.h"
#include "api/library_state.h"
#include "db/font_database.h"
#include "sys/type1_bridge.h"

GX_EXPORT gxGetCapabilities(uint32_t* type1ManagerVersion) {
  // Initialisation only: no database check, and nothing here can fault. A version that
  // cannot be stored leaves the answer as it is.
  ExportFrame frame;
  frame.guard = false;
  frame.checkDatabase = false;
  return RunExport(frame, [&] {
    if (type1ManagerVersion) {
      uint32_t version = Type1ManagerVersion();
      CopyToCaller(type1ManagerVersion, &version, sizeof version);
    }
    return State.DatabaseMode;
  });
}

GX_EXPORT gxDeletePartialDBFont(const char* familyName, uint32_t formatMask, uint32_t weight, uint32_t italic) {
  return RunExport(DatabaseCheck::Run, [&]() -> int32_t {
    // The shared database is refused as well as a missing one: only the library's own file loses
    // records here.
    if (State.DatabaseMode != database_mode::Own) return result::NoDatabasePath;
    CallerText name;
    if (!name.Take(familyName)) return result::Fault;
    // Only the low byte of the mask counts: 0x102 searches as 0x02.
    long record = FindFace(name.get(), formatMask & 0xFF, weight, italic);
    if (record == kNoRecord) return result::NoMatch;
    DeleteRecord(record);
    // The face has left the loaded records; this edit names the same deletion, by the lookup's
    // values, for the write-back.
    RecordEdit deleted;
    deleted.deletedFamily = name.get();
    deleted.formatMask = formatMask & 0xFF;
    deleted.weight = weight;
    deleted.italic = italic;
    return WriteDatabaseWith({deleted});
  });
}
