/*
 * Adds up the sizes of a font's files, for one record or for a list of paths, where
 * IdentifyFontFile must fill a record before FontFileSetSize can read its format and companion
 * paths.
 */
#include "fontfile/file_sizes.h"

#include <cstring>

#include "base/fault.h"
#include "da3zor_fdb.h"
#include "fontfile/locator.h"
#include "sys/files.h"

namespace {
uint32_t SizeOfFile(const char* path) {
  FileSource file = OpenFileSource(path);
  return file ? file.source.size : 0;
}
}  // namespace

uint32_t FontFileSetSize(const FontFileRecord& record) {
  uint8_t format = record.Record.FormatCode;
  uint32_t total = SizeOfFile(record.FilePath);
  if (format & format_code::Type1Group) total += SizeOfFile(record.OutlinePath);
  if (format == format_code::Type1MultipleMaster) total += SizeOfFile(record.MultipleMasterPath);
  return total;
}

int32_t TotalFileSize(const char* pathList, uint32_t* total) {
  if (!pathList || !total) return result::Fault;
  return Guarded(result::Fault, [&] {
    // Summed in a local, so a fault midway leaves *total untouched.
    uint32_t sum = 0;
    for (const char* path = pathList; *path; path += std::strlen(path) + 1) {
      FontFileRecord record;
      // Cleared for each path, so no companion path or flag carries over from the font before.
      std::memset(&record, 0, sizeof record);
      if (IdentifyFontFile(path, &record) == result::Ok) sum += FontFileSetSize(record);
    }
    *total = sum;
    return result::Ok;
  });
}
