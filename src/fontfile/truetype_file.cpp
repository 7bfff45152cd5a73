#include "fontfile/truetype_file.h"

#include "base/path.h"
#include "base/text.h"
#include "fontfile/sfnt_reader.h"
#include "fontfile/vendor_table.h"
#include "sys/files.h"

bool ReadTrueTypeFile(FontFileRecord* record) {
  char path[kMaxPath];
  CopyText(path, record->FilePath, kMaxPath - 1);
  // Compressed files of installation disks are never fonts yet.
  if (FindTextNoCase(path, ".tt_") >= 0) return false;

  FileSource file = OpenFileSource(path);
  if (!file) return false;
  return ReadSfnt(file.source, SystemReaderEnv(), record);
}
