// Exports that read the catalogue: enumeration, the cursor, info lookups and metrics.
#include <cstring>

#include "api/frame.h"
#include "api/library_state.h"
#include "base/text.h"
#include "catalogue/installed_state.h"
#include "query/cursor.h"
#include "query/enumerate.h"
#include "query/info_lookup.h"
#include "query/metrics.h"
#include "sys/syscalls.h"

namespace {

constexpr uint32_t kCursorCheckInterval = 100;  // milliseconds between gxGetFont's checks
constexpr size_t kMaxFamilyName = sizeof FontRequest::FamilyName - 1;

void RefreshCatalogue() { RefreshInstalledState(State.DatabaseMode); }

// gxGetFont is called once per face while a caller walks the catalogue: it checks the
// database file on the first step and then at most every 100 ms.
int32_t ThrottledDatabaseCheck(int32_t direction) {
  uint32_t now = Sys.GetTickCount();
  if (direction != cursor_direction::First && !(State.LastDatabaseCheck + kCursorCheckInterval < now))
    return result::Ok;
  State.LastDatabaseCheck = now;
  return CheckDatabase();
}

// A request for one face named by the caller's arguments.
FontRequest SingleRequest(const char* familyName, uint32_t format, uint32_t weight, uint32_t italic) {
  FontRequest request;
  std::memset(&request, 0, sizeof request);
  CopyText(request.FamilyName, familyName, kMaxFamilyName);
  request.FormatCode = static_cast<uint8_t>(format);
  request.Weight = static_cast<uint16_t>(weight);
  request.Italic = italic != 0 ? 1 : 0;
  return request;
}

// No stored family name is longer than 31 characters: a longer one names no face.
bool NameFits(const char* familyName) { return std::strlen(familyName) <= kMaxFamilyName; }

}  // namespace

GX_EXPORT gxEnumFontFamilies(const char* familyName, int32_t level, uint32_t formatMask, EnumCallback callback,
                             uint32_t value) {
  return RunExport(DatabaseCheck::Run, [&] {
    // One family is looked at live; the list of every family comes after a refresh.
    if (!familyName) RefreshCatalogue();
    return EnumerateFamilies(familyName, level, formatMask, callback, value);
  });
}

GX_EXPORT gxEnumFonts(int32_t level, uint32_t formatMask, EnumCallback callback, uint32_t value) {
  return RunExport(DatabaseCheck::Run, [&] {
    RefreshCatalogue();
    return EnumerateFaces(level, formatMask, callback, value);
  });
}

GX_EXPORT gxGetFont(int32_t direction, int32_t level, FontDescription* description) {
  ExportFrame frame;
  frame.checkDatabase = false;  // throttled below
  frame.faultResult = 0;
  return RunExport(frame, [&]() -> int32_t {
    int32_t code = ThrottledDatabaseCheck(direction);
    if (code != result::Ok) return code;
    if (description && direction == cursor_direction::First) RefreshCatalogue();
    return StepCursor(direction, level, description);
  });
}

GX_EXPORT gxGetFontInfoIndirect(FontRequest* requests, int32_t count, FontDescription* descriptions) {
  return RunExport(DatabaseCheck::Run, [&] { return LookUpFontInfoRequests(requests, count, descriptions); });
}

GX_EXPORT gxGetFontInfo(const char* familyName, uint32_t formatMask, uint32_t weight, uint32_t italic,
                        uint32_t metricsChecksum, FontDescription* description) {
  return RunExport(DatabaseCheck::Skip, [&]() -> int32_t {
    if (!familyName || !familyName[0]) return result::NoFamilyName;
    if (!NameFits(familyName)) return RunExport(DatabaseCheck::Run, [] { return result::NoMatch; });
    FontRequest request = SingleRequest(familyName, formatMask, weight, italic);
    request.MetricsChecksum = metricsChecksum;
    int32_t code = gxGetFontInfoIndirect(&request, 1, description);
    // A code other than the array's own answers means the frame stopped before the request.
    if (code != result::Ok && code != result::RequestsFailed) return code;
    return request.Result;
  });
}

GX_EXPORT gxGetMetricsDataIndirect(FontRequest* requests, int32_t count) {
  return RunExport(DatabaseCheck::Run, [&] { return GetMetricsData(requests, count); });
}

GX_EXPORT gxGetMetricsData(const char* familyName, uint32_t formatCode, uint32_t weight, uint32_t italic,
                           uint32_t* metricsChecksum) {
  return RunExport(DatabaseCheck::Run, [&]() -> int32_t {
    if (!familyName || !familyName[0]) return result::NoFamilyName;
    // Nowhere to put the answer is a caller's fault, answered as the guard answers faults.
    if (!metricsChecksum) return result::Fault;
    if (!NameFits(familyName)) {
      *metricsChecksum = 0;
      return result::Ok;
    }
    FontRequest request = SingleRequest(familyName, formatCode, weight, italic);
    int32_t code = GetMetricsData(&request, 1);
    if (code != result::Ok) return code;
    *metricsChecksum = request.MetricsChecksum;
    return result::Ok;
  });
}
