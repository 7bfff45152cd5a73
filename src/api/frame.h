// The frame every export runs: guard, initialisation, database check, then the work.
#pragma once
#include <cstdint>

#include "api/initialise.h"
#include "base/fault.h"
#include "base/result_codes.h"
#include "db/font_database.h"

enum class DatabaseCheck { Run, Skip };

template <typename Body>
int32_t RunExport(DatabaseCheck check, Body&& body) {
  return Guarded<int32_t>(result::Fault, [&]() -> int32_t {
    if (!InitialiseLibrary()) return result::Fault;
    if (check == DatabaseCheck::Run) {
      int32_t code = CheckDatabase();
      if (code != 0) return code;
    }
    return body();
  });
}
