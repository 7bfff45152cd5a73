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

  UniqueFile file = OpenForReading(path);
  if (!file) return false;
  uint32_t size = 0;
  if (!FileSizeOf(file.Get(), &size)) return false;
  const HANDLE handle = file.Get();
  const ByteSource source = FileByteSource(&handle, size);
  SystemReaderEnv system;
  return ReadSfnt(source, system.env, record);
}
