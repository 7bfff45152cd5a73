#include "query/enumerate.h"

#include <cstring>

#include "base/fault.h"
#include "base/record_rules.h"
#include "db/font_database.h"
#include "query/describe.h"
#include "sys/type1_bridge.h"

namespace {

constexpr uint8_t kType1Bits = 0x1F;

// Describes record into buffer and hands it to the callback: false (and *fault set) when
// the description failed, else whether to go on.
struct Reporter {
  int32_t level;
  EnumCallback callback;
  uint32_t value;
  FontDescription buffer;
  int32_t answer = 0;
  bool faulted = false;

  bool operator()(const FontRecord& record, bool liveCheck) {
    if (FillFontDescription(level, &buffer, &record, liveCheck, nullptr) != result::Ok) {
      faulted = true;
      return false;
    }
    answer = callback(&buffer, value);
    return answer != 0;
  }
  int32_t Result() const { return faulted ? result::Fault : answer; }
};

Reporter MakeReporter(int32_t level, EnumCallback callback, uint32_t value) {
  Reporter reporter{level, callback, value, {}};
  std::memset(&reporter.buffer, 0, sizeof reporter.buffer);
  return reporter;
}

// Calls visit(record) for each record in array order until it answers false. The record
// is fetched by position at every step: a callback that makes the library reload the
// database replaces the array, and a held pointer would then point into freed memory.
template <typename Visit>
void WalkRecords(Visit&& visit) {
  for (long i = 0;; ++i) {
    const FontRecord* record = RecordAt(i);
    if (!record || !visit(*record)) return;
  }
}

}  // namespace

bool IsVisible(const FontRecord& r) { return r.FamilyKey != 0 && (!IsShelved(r) || r.Installed == 1); }

bool IsLookupCandidate(const FontRecord& r) { return !IsShelved(r); }

int32_t EnumerateFaces(int32_t level, uint32_t formatMask, EnumCallback callback, uint32_t value) {
  if (!callback) return 0;
  uint32_t mask = formatMask & 0xFF;
  Reporter report = MakeReporter(level, callback, value);
  WalkRecords([&](const FontRecord& r) {
    if (!IsVisible(r) || !FormatMatches(r.FormatCode, mask)) return true;
    return report(r, false);
  });
  return report.Result();
}

int32_t EnumerateFamilies(const char* familyName, int32_t level, uint32_t formatMask, EnumCallback callback,
                          uint32_t value) {
  uint32_t mask = formatMask & 0xFF;
  if (!Type1ManagerPresent()) mask &= ~uint32_t(kType1Bits);
  if (!callback) return 0;
  Reporter report = MakeReporter(level, callback, value);
  if (familyName) {
    // The empty name has key 0, the mark of deleted records: it names no family.
    uint32_t key = FamilyKey(familyName);
    if (key == 0) return 0;
    WalkRecords([&](const FontRecord& r) {
      if (r.FamilyKey != key || !IsVisible(r) || !FormatMatches(r.FormatCode, mask)) return true;
      return report(r, true);
    });
    return report.Result();
  }
  // Records are sorted by family and format at every write-back, so a run of adjacent
  // records is one family in one format; records appended since may start a run again.
  bool havePrevious = false;
  uint32_t previousKey = 0;
  uint8_t previousFormat = 0;
  WalkRecords([&](const FontRecord& r) {
    if (!IsVisible(r)) return true;
    if (havePrevious && r.FamilyKey == previousKey && r.FormatCode == previousFormat) return true;
    havePrevious = true;
    previousKey = r.FamilyKey;
    previousFormat = r.FormatCode;
    if (!FormatMatches(r.FormatCode, mask)) return true;
    return report(r, false);
  });
  return report.Result();
}
