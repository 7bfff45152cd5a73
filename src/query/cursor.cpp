#include "query/cursor.h"

#include "base/fault.h"
#include "db/font_database.h"
#include "query/describe.h"
#include "query/enumerate.h"

namespace {

constexpr long kNone = -1;

// The first position from start, moving by step (+1 or -1), whose record passes test;
// kNone when the walk leaves the array first.
template <typename Test>
long Seek(long start, long step, Test&& test) {
  long count = long(RecordCount());
  for (long i = start; i >= 0 && i < count; i += step)
    if (test(*RecordAt(i))) return i;
  return kNone;
}

// A visible record that starts another run than the one of family key and format.
struct OtherRun {
  uint32_t key;
  uint8_t format;
  bool operator()(const FontRecord& r) const {
    return IsVisible(r) && (r.FamilyKey != key || r.FormatCode != format);
  }
};

long Find(int32_t direction, long cursor) {
  auto visible = [](const FontRecord& r) { return IsVisible(r); };
  if (direction == cursor_direction::First) return Seek(0, 1, visible);
  long count = long(RecordCount());
  if (count == 0) return kNone;
  bool forwards = direction == cursor_direction::Next || direction == cursor_direction::NextFamily;
  bool backwards = direction == cursor_direction::Previous || direction == cursor_direction::PreviousFamily;
  // The ends are told by the RecordIndex the first and the last record carry.
  if (forwards && cursor >= RecordAt(count - 1)->RecordIndex) return kNone;
  if (backwards && cursor <= RecordAt(0)->RecordIndex) return kNone;
  switch (direction) {
    case cursor_direction::Next: return Seek(cursor + 1, 1, visible);
    // A cursor beyond the array starts from its last record.
    case cursor_direction::Previous: return Seek(cursor - 1 < count ? cursor - 1 : count - 1, -1, visible);
    case cursor_direction::NextFamily:
    case cursor_direction::PreviousFamily: {
      const FontRecord* at = RecordAt(cursor);
      if (!at) return kNone;
      OtherRun test{at->FamilyKey, at->FormatCode};
      return forwards ? Seek(cursor + 1, 1, test) : Seek(cursor - 1, -1, test);
    }
    default: return kNone;
  }
}

}  // namespace

int32_t StepCursor(int32_t direction, int32_t level, FontDescription* description) {
  return Guarded<int32_t>(0, [&]() -> int32_t {
    if (!description) return 0;
    long found = Find(direction, description->RecordIndex);
    if (found == kNone) return 0;
    return FillFontDescription(level, description, RecordAt(found), false, nullptr) == result::Ok ? 1 : 0;
  });
}
