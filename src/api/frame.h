// The frame every export runs: guard, initialisation, database check, then the work.
#pragma once
#include <cstdint>

#include "api/initialise.h"
#include "base/fault.h"
#include "da3zor.h"
#include "db/database_lock.h"
#include "db/font_database.h"

// Definitions of the exports declared in da3zor.h (names undecorated by DA3ZOR.def).
#define GX_EXPORT extern "C" int32_t GX_API

// Which steps of the frame an export runs, and what a caught fault answers.
struct ExportFrame {
  bool guard = true;
  bool checkDatabase = true;
  // The export writes back changes that nothing could make again (adding and deleting
  // faces): the check and the work run under the database's lock. (A refresh takes the
  // lock for its write-back alone: RefreshCatalogue.)
  bool writesDatabase = false;
  int32_t faultResult = result::Fault;
};

enum class DatabaseCheck { Run, Skip };

// Work that may write the database back runs under the database's lock, and the database
// check comes first under it: the work then changes the current file, not a copy that
// another process has replaced since. When the lock does not come within the bounded wait,
// the database cannot be used now: -5.
template <typename Work>
int32_t UnderDatabaseLock(Work&& work) {
  DatabaseLock lock;
  if (!lock.Held()) return result::Missing;
  int32_t code = CheckDatabase();
  if (code != result::Ok) return code;
  return work();
}

template <typename Body>
int32_t RunExport(ExportFrame frame, Body&& body) {
  auto steps = [&]() -> int32_t {
    if (!InitialiseLibrary()) return result::Fault;
    if (frame.writesDatabase) return UnderDatabaseLock(body);
    if (frame.checkDatabase) {
      int32_t code = CheckDatabase();
      if (code != result::Ok) return code;
    }
    return body();
  };
  if (!frame.guard) return steps();
  return FaultGuard<int32_t>(frame.faultResult, steps);
}

// The common case: guarded, a fault answers -1, the database check as asked.
template <typename Body>
int32_t RunExport(DatabaseCheck check, Body&& body) {
  ExportFrame frame;
  frame.checkDatabase = check == DatabaseCheck::Run;
  return RunExport(frame, std::forward<Body>(body));
}

// An export that adds or deletes faces: guarded, a fault answers -1, its check and its work
// under the database's lock.
template <typename Body>
int32_t RunWritingExport(Body&& body) {
  ExportFrame frame;
  frame.writesDatabase = true;
  return RunExport(frame, std::forward<Body>(body));
}
