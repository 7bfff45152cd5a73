#include "query/describe_file.h"

#include <cstring>

#include "base/path.h"
#include "base/text.h"
#include "da3zor_fdb.h"
#include "fontfile/locator.h"
#include "fontfile/truetype_file.h"
#include "fontfile/type1_file.h"
#include "query/describe.h"

namespace {

// A path may end in "|N" to name face N of a collection (0 is the first face, which the
// bare path names). No file name holds a '|', so no path of a file is taken for one.
struct FaceOfPath {
  char file[kMaxPath];
  uint32_t face;
  bool selected;
};

FaceOfPath SplitFaceSelector(const char* path) {
  FaceOfPath out{{0}, 0, false};
  const char* bar = std::strrchr(path, '|');
  const size_t digits = bar ? std::strlen(bar + 1) : 0;
  if (!bar || digits < 1 || digits > 3 || std::strspn(bar + 1, "0123456789") != digits ||
      size_t(bar - path) > kMaxPath - 1) {
    CopyText(out.file, path, kMaxPath - 1);  // too long a path fails its classification
    if (std::strlen(path) > kMaxPath - 1) out.file[0] = 0;
    return out;
  }
  CopyText(out.file, path, size_t(bar - path));
  for (const char* d = bar + 1; *d; ++d) out.face = out.face * 10 + uint32_t(*d - '0');
  out.selected = true;
  return out;
}

}  // namespace

int32_t DescribeFontFile(const char* path, int32_t level, FontDescription* out) {
  const FaceOfPath named = SplitFaceSelector(path);
  FontFileRecord record;
  std::memset(&record, 0, sizeof record);
  if (!named.file[0] || !ClassifyFontPath(named.file, &record)) return result::NotFontData;
  bool read = false;
  switch (record.Record.FormatCode) {
    case format_code::Type1:
    case format_code::Type1MultipleMaster:
    case format_code::Type1Pss:
      if (named.selected) return result::NotFontData;  // a Type 1 font is one face
      read = ReadType1Metrics(&record);
      break;
    case format_code::TrueType:
    case format_code::OpenTypeGroup:
    case format_code::OpenTypeTT:
    case format_code::OpenTypePS: {
      // A face the file does not hold is no font data; a face it holds may still be unreadable.
      const uint32_t faces = named.selected ? CountTrueTypeFaces(record.FilePath) : 0;
      if (faces != 0 && named.face >= faces) return result::NotFontData;
      read = ReadTrueTypeFace(&record, named.face);
      break;
    }
    default:
      return result::UnreadableFont;
  }
  if (!read) return result::UnreadableFont;
  // The installed state of a file comes from what Windows lists now, not from the database.
  return FillFontDescription(level, out, nullptr, true, &record);
}
