// Exports that read the catalogue: enumeration, the cursor, info lookups and metrics.
#include <cstring>

#include "api/caller_args.h"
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
  return RunExport(DatabaseCheck::Run, [&]() -> int32_t {
    CallerText name;
    if (!name.Take(familyName) || !CallableOrNone(reinterpret_cast<const void*>(callback))) return result::Fault;
    // One family is looked at live; the list of every family comes after a refresh.
    if (!name.get()) RefreshCatalogue(State.DatabaseMode);
    return EnumerateFamilies(name.get(), level, formatMask, callback, value);
  });
}

GX_EXPORT gxEnumFonts(int32_t level, uint32_t formatMask, EnumCallback callback, uint32_t value) {
  return RunExport(DatabaseCheck::Run, [&]() -> int32_t {
    if (!CallableOrNone(reinterpret_cast<const void*>(callback))) return result::Fault;
    RefreshCatalogue(State.DatabaseMode);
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
    // The cursor is read from the caller's description and the face found written back.
    CallerBuffer<FontDescription> cursor;
    if (!cursor.Take(description, DescriptionBytes(level))) return 0;
    return WorkOnCopies(0, [&] {
      if (cursor.get() && direction == cursor_direction::First) RefreshCatalogue(State.DatabaseMode);
      return StepCursor(direction, level, cursor.get());
    }, cursor);
  });
}

GX_EXPORT gxGetFontInfoIndirect(FontRequest* requests, int32_t count, FontDescription* descriptions) {
  return RunExport(DatabaseCheck::Run, [&]() -> int32_t {
    CallerBuffer<FontRequest> own;
    CallerBuffer<FontDescription> slots;
    // Every lookup describes at level 2.
    if (!own.TakeArray(requests, count) || (descriptions && !slots.TakeArray(descriptions, count)))
      return result::Fault;
    return WorkOnCopies(result::Fault, [&] { return LookUpFontInfoRequests(own.get(), count, slots.get()); }, own,
                        slots);
  });
}

GX_EXPORT gxGetFontInfo(const char* familyName, uint32_t formatMask, uint32_t weight, uint32_t italic,
                        uint32_t metricsChecksum, FontDescription* description) {
  return RunExport(DatabaseCheck::Skip, [&]() -> int32_t {
    CallerText name;
    if (!name.Take(familyName)) return result::Fault;
    if (!name.get() || !name.get()[0]) return result::NoFamilyName;
    if (!NameFits(name.get())) return RunExport(DatabaseCheck::Run, [] { return result::NoMatch; });
    CallerBuffer<FontDescription> slot;
    if (!slot.Take(description, sizeof *description)) return result::Fault;
    FontRequest request = SingleRequest(name.get(), formatMask, weight, italic);
    request.MetricsChecksum = metricsChecksum;
    int32_t code = gxGetFontInfoIndirect(&request, 1, slot.get());
    if (!slot.Return()) return result::Fault;
    // A code other than the array's own answers means the frame stopped before the request.
    if (code != result::Ok && code != result::RequestsFailed) return code;
    return request.Result;
  });
}

GX_EXPORT gxGetMetricsDataIndirect(FontRequest* requests, int32_t count) {
  return RunExport(DatabaseCheck::Run, [&]() -> int32_t {
    CallerBuffer<FontRequest> own;
    if (!own.TakeArray(requests, count)) return result::Fault;
    return WorkOnCopies(result::Fault, [&] { return GetMetricsData(own.get(), count); }, own);
  });
}

GX_EXPORT gxGetMetricsData(const char* familyName, uint32_t formatCode, uint32_t weight, uint32_t italic,
                           uint32_t* metricsChecksum) {
  return RunExport(DatabaseCheck::Run, [&]() -> int32_t {
    CallerText name;
    if (!name.Take(familyName)) return result::Fault;
    if (!name.get() || !name.get()[0]) return result::NoFamilyName;
    // Nowhere to put the answer is a caller's fault, answered as the guard answers faults.
    CallerBuffer<uint32_t> answer;
    if (!metricsChecksum || !answer.Take(metricsChecksum, sizeof *metricsChecksum)) return result::Fault;
    *answer.get() = 0;
    if (NameFits(name.get())) {
      FontRequest request = SingleRequest(name.get(), formatCode, weight, italic);
      int32_t code = GetMetricsData(&request, 1);
      if (code != result::Ok) return code;
      *answer.get() = request.MetricsChecksum;
    }
    return answer.Return() ? result::Ok : result::Fault;
  });
}
