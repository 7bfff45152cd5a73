/*
 * Turns a font file's path into a description in three steps that share one working record:
 * ClassifyFontPath sets the format code, the reader chosen by that code completes the record, and
 * FillFontDescription copies it out. A failure in either of the first two steps returns before out
 * is touched.
 */
#include "query/describe_file.h"

#include <cstring>

#include "da3zor_fdb.h"
#include "fontfile/locator.h"
#include "fontfile/truetype_file.h"
#include "fontfile/type1_file.h"
#include "query/describe.h"

int32_t DescribeFontFile(const char* path, int32_t level, FontDescription* out) {
  FontFileRecord record;
  // Fields that no step sets then read as 0 or empty text.
  std::memset(&record, 0, sizeof record);
  if (!ClassifyFontPath(path, &record)) return result::NotFontData;
  bool read = false;
  switch (record.Record.FormatCode) {
    case format_code::Type1:
    case format_code::Type1MultipleMaster:
    case format_code::Type1Pss:
      read = ReadType1Metrics(&record);
      break;
    case format_code::TrueType:
    case format_code::OpenTypeGroup:
    case format_code::OpenTypeTT:
    case format_code::OpenTypePS:
      read = ReadTrueTypeFile(&record);
      break;
    default:
      return result::UnreadableFont;
  }
  if (!read) return result::UnreadableFont;
  // The installed state of a file comes from what Windows lists now, not from the database.
  return FillFontDescription(level, out, nullptr, true, &record);
}
