// The frame every export runs: guard, initialisation, database check, then the work.
#pragma once
#include <cstdint>

#include "api/initialise.h"
#include "base/fault.h"
#include "da3zor.h"
#include "db/font_database.h"

// Definitions of the exports declared in da3zor.h (names undecorated by DA3ZOR.def).
#define GX_EXPORT extern "C" int32_t GX_API

// Which steps of the frame an export runs, and what a caught fault answers. No export holds
// the database's lock while it works: writers take it for their write-back alone
// (WriteDatabaseWith), so that no caller's callback holds up another process.
struct ExportFrame {
  bool guard = true;
  bool checkDatabase = true;
  int32_t faultResult = result::Fault;
};

enum class DatabaseCheck { Run, Skip };

template <typename Body>
int32_t RunExport(ExportFrame frame, Body&& body) {
  auto steps = [&]() -> int32_t {
    if (!InitialiseLibrary()) return result::Fault;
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
