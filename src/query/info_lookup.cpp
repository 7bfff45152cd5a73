#include "query/info_lookup.h"

#include "base/fault.h"
#include "base/record_rules.h"
#include "base/text.h"
#include "base/weight.h"
#include "db/font_database.h"
#include "query/describe.h"
#include "query/enumerate.h"

namespace {

// The two wildcard weights split the faces where entering a face makes it bold.
bool WeightAccepts(uint16_t wanted, uint16_t weight) {
  if (wanted == kAnyHeavyWeight) return IsBoldWhenEntered(weight);
  if (wanted == kAnyLightWeight) return !IsBoldWhenEntered(weight);
  return weight == wanted;
}

// The request's family name as a text; a caller's field may lack its NUL.
uint32_t RequestFamilyKey(const FontRequest& request) {
  char name[sizeof request.FamilyName + 1];
  CopyText(name, request.FamilyName, FieldLength(request.FamilyName, sizeof request.FamilyName));
  return FamilyKey(name);
}

const FontRecord* FindInfoRecord(const FontRequest& request) {
  uint32_t key = RequestFamilyKey(request);
  if (key == 0) return nullptr;
  uint8_t italic = request.Italic != 0 ? 1 : 0;
  for (long i = 0;; ++i) {
    const FontRecord* r = RecordAt(i);
    if (!r) return nullptr;
    if (r->FamilyKey != key || !IsLookupCandidate(*r)) continue;
    if (!FormatMatches(r->FormatCode, request.FormatCode) || r->Italic != italic) continue;
    if (!WeightAccepts(request.Weight, r->Weight)) continue;
    if (request.MetricsChecksum != 0 && MetricsChecksumOf(*r) != request.MetricsChecksum) continue;
    return r;
  }
}

}  // namespace

int32_t LookUpFontInfo(FontRequest* request, FontDescription* slot) {
  return Guarded<int32_t>(result::Fault, [&]() -> int32_t {
    const FontRecord* record = FindInfoRecord(*request);
    if (!record) {
      request->Result = result::NoMatch;
      return result::NoMatch;
    }
    request->Result = result::Ok;
    if (slot && FillFontDescription(2, slot, record, true, nullptr) != result::Ok) {
      request->Result = result::NoMatch;
      return result::NoRecord;
    }
    return result::Ok;
  });
}

int32_t LookUpFontInfoRequests(FontRequest* requests, int32_t count, FontDescription* descriptions) {
  // With a count of 0 or less a null array is accepted and the answer is Ok.
  if (count > 0 && !requests) return result::Fault;
  bool anyFailed = false;
  for (int32_t i = 0; i < count; ++i) {
    FontRequest& request = requests[i];
    if (request.FamilyName[0] == 0) {
      request.Result = result::NoFamilyName;
    } else {
      request.Italic = request.Italic != 0 ? 1 : 0;
      // The returned code replaces the one LookUpFontInfo stored: a failed description ends as
      // NoRecord instead of NoMatch, and a fault is recorded too.
      request.Result = LookUpFontInfo(&request, descriptions ? &descriptions[i] : nullptr);
    }
    anyFailed = anyFailed || request.Result != result::Ok;
  }
  return anyFailed ? result::RequestsFailed : result::Ok;
}
