#include "query/metrics.h"

#include <cstring>

#include "base/fault.h"
#include "base/text.h"
#include "db/font_database.h"
#include "fontfile/installed_files.h"
#include "fontfile/truetype_file.h"
#include "fontfile/type1_file.h"
#include "query/describe.h"
#include "query/enumerate.h"
#include "sys/syscalls.h"

namespace {


// The request's family name as a text; a caller's field may lack its NUL.
void RequestFamilyName(const FontRequest& request, char (&name)[sizeof FontRequest::FamilyName + 1]) {
  CopyText(name, request.FamilyName, FieldLength(request.FamilyName, sizeof request.FamilyName));
}

// Every flag the listed face carries must be the wanted format; the flags and the font
// type that a face lacks impose nothing.
bool ListedFaceMatches(uint8_t wanted, DWORD fontType, DWORD flags) {
  if ((flags & NTM_PS_OPENTYPE) && wanted != format_code::OpenTypePS) return false;
  if ((flags & NTM_TT_OPENTYPE) && wanted != format_code::OpenTypeTT) return false;
  if ((flags & NTM_MULTIPLEMASTER) && wanted != format_code::Type1MultipleMaster && wanted != format_code::Type1Pss)
    return false;
  if ((flags & NTM_TYPE1) && wanted != format_code::Type1) return false;
  if (fontType == TRUETYPE_FONTTYPE && wanted != format_code::TrueType) return false;
  return true;
}

struct InstalledQuery {
  uint16_t weight;
  bool italic;
  uint8_t format;
  ENUMLOGFONTA* out;
  bool found;
};

int CALLBACK AcceptInstalledFace(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD fontType, LPARAM param) {
  auto* query = reinterpret_cast<InstalledQuery*>(param);
  // No exception may unwind through GDI: a fault ends the enumeration without a match.
  return Guarded<int>(0, [&] {
    if (!font || !metrics) return 1;
    // EnumFontFamiliesExA hands an ENUMLOGFONTEXA and a NEWTEXTMETRICEXA.
    const auto* extended = reinterpret_cast<const NEWTEXTMETRICEXA*>(metrics);
    if (!ListedFaceMatches(query->format, fontType, extended->ntmTm.ntmFlags)) return 1;
    if (font->lfWeight != LONG(query->weight)) return 1;
    if ((font->lfItalic != 0) != query->italic) return 1;
    std::memcpy(query->out, font, sizeof *query->out);
    query->found = true;
    return 0;
  });
}

// Sum of the face's checksums, as descriptions report it (modulo 2^32).
uint32_t MetricsChecksumOf(const FontRecord& r) { return r.WidthChecksum + r.KernChecksum; }

// The metrics file or font file of the found face, read into record. -8 when it cannot be
// found or read.
int32_t ReadInstalledFace(uint8_t formatCode, const ENUMLOGFONTEXA& face, FontFileRecord* record) {
  if (formatCode & format_code::TrueTypeGroup) {
    int32_t code = ResolveTrueTypeFile(&face, record->FilePath);
    if (code == result::Fault) RaiseFailure();
    if (code != result::Ok || !ReadTrueTypeFile(record)) return result::FileNotFound;
    return result::Ok;
  }
  // An empty full name would read the installer list's default value.
  if (face.elfFullName[0] == 0) return result::FileNotFound;
  int32_t code = FindType1MetricsFile(&face, record->FilePath);
  if (code == result::Fault) RaiseFailure();
  if (code != result::Ok || !ReadType1Metrics(record)) return result::FileNotFound;
  return result::Ok;
}

}  // namespace

int32_t FindInstalledFace(const FontRequest& request, ENUMLOGFONTA* out) {
  std::memset(out, 0, sizeof *out);
  if (request.FamilyName[0] == 0 || request.FormatCode == 0) return result::NoRecord;
  LOGFONTA font;
  std::memset(&font, 0, sizeof font);
  font.lfCharSet = DEFAULT_CHARSET;
  CopyText(font.lfFaceName, request.FamilyName, FieldLength(request.FamilyName, sizeof font.lfFaceName - 1));
  font.lfWeight = request.Weight;
  font.lfItalic = request.Italic != 0 ? 1 : 0;
  InstalledQuery query{request.Weight, request.Italic != 0, request.FormatCode, out, false};
  Sys.EnumFontFamiliesExA(QueryFontListDC(), &font, AcceptInstalledFace,
                          reinterpret_cast<LPARAM>(&query), 0);
  if (query.found) return 1;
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
