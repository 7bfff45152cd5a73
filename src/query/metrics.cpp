#include "query/metrics.h"

#include <cstring>

#include "base/fault.h"
#include "base/record_rules.h"
#include "base/text.h"
#include "db/font_database.h"
#include "fontfile/installed_files.h"
#include "fontfile/truetype_file.h"
#include "fontfile/type1_file.h"
#include "query/enumerate.h"
#include "sys/listed_faces.h"

namespace {


// The request's family name as a text; a caller's field may lack its NUL.
void RequestFamilyName(const FontRequest& request, char (&name)[sizeof FontRequest::FamilyName + 1]) {
  CopyText(name, request.FamilyName, FieldLength(request.FamilyName, sizeof request.FamilyName));
}

// The metrics file or font file of the found face, read into record. -8 when it cannot be
// found or read; -1 when finding it faulted.
int32_t ReadInstalledFace(uint8_t formatCode, const ENUMLOGFONTEXA& face, FontFileRecord* record) {
  int32_t code;
  bool trueType = (formatCode & format_code::TrueTypeGroup) != 0;
  if (trueType) {
    code = ResolveTrueTypeFile(&face, record->FilePath);
  } else {
    // An empty full name would read the installer list's default value.
    if (face.elfFullName[0] == 0) return result::FileNotFound;
    code = FindType1MetricsFile(&face, record->FilePath);
  }
  if (code == result::Fault) return code;
  // In a collection, the face of the listed face's full name.
  const char* listedName = reinterpret_cast<const char*>(face.elfFullName);
  char fullName[sizeof face.elfFullName + 1];
  CopyText(fullName, listedName, FieldLength(listedName, sizeof face.elfFullName));
  bool read = code == result::Ok && (trueType ? ReadNamedTrueTypeFace(record, fullName) : ReadType1Metrics(record));
  return read ? result::Ok : result::FileNotFound;
}

}  // namespace

int32_t FindInstalledFace(const FontRequest& request, ENUMLOGFONTA* out) {
  std::memset(out, 0, sizeof *out);
  if (request.FamilyName[0] == 0 || request.FormatCode == 0) return result::NoRecord;
  char name[sizeof request.FamilyName] = {0};
  CopyText(name, request.FamilyName, FieldLength(request.FamilyName, sizeof name - 1));
  bool italic = request.Italic != 0;
  ListedFaceQuery query{name, request.Weight, false, italic, request.FormatCode, request.Weight,
                        BYTE(italic ? 1 : 0)};
  if (FindListedFace(query, out)) return 1;
  std::memset(out, 0, sizeof *out);
  return 0;
}

int32_t DatabaseMetrics(FontRequest* request) {
  return Guarded<int32_t>(result::Fault, [&]() -> int32_t {
    if (request->FamilyName[0] == 0) return result::NoRecord;
    char name[sizeof request->FamilyName + 1];
    RequestFamilyName(*request, name);
    uint32_t key = FamilyKey(name);
    for (long i = 0;; ++i) {
      const FontRecord* r = RecordAt(i);
      if (!r) return result::NoMatch;
      // The Italic byte compares unchanged: a request's 2 is no record's italic.
      if (r->FamilyKey != key || r->FormatCode != request->FormatCode || r->Weight != request->Weight ||
          r->Italic != request->Italic || !IsLookupCandidate(*r))
        continue;
      request->MetricsChecksum = MetricsChecksumOf(*r);
      return result::Ok;
    }
  });
}

int32_t InstalledMetrics(FontRequest* request) {
  return Guarded<int32_t>(result::Fault, [&]() -> int32_t {
    // A request that names no format goes on with an empty face, which finds no file.
    ENUMLOGFONTEXA face;
    std::memset(&face, 0, sizeof face);
    if (FindInstalledFace(*request, reinterpret_cast<ENUMLOGFONTA*>(&face)) == 0) return result::NoMatch;
    FontFileRecord record;
    std::memset(&record, 0, sizeof record);
    int32_t code = ReadInstalledFace(request->FormatCode, face, &record);
    if (code != result::Ok) return code;
    request->MetricsChecksum = MetricsChecksumOf(record.Record);
    return result::Ok;
  });
}

int32_t GetMetricsData(FontRequest* requests, int32_t count) {
  if (count > 0 && !requests) return result::Fault;
  for (int32_t i = 0; i < count; ++i) {
    FontRequest* request = &requests[i];
    int32_t code = DatabaseMetrics(request);
    if (code == result::NoMatch) {
      code = InstalledMetrics(request);
      if (code == result::FileNotFound) request->MetricsChecksum = 0;
    }
    if (code == result::Fault) return result::Fault;
  }
  return result::Ok;
}
