/*
 * Turns away compressed files by name, then opens the rest and hands their bytes to the sfnt
 * reader.
 */
#include "fontfile/truetype_file.h"

#include "base/path.h"
#include "base/text.h"
#include "fontfile/sfnt_reader.h"
#include "fontfile/vendor_table.h"
#include "sys/files.h"

bool ReadTrueTypeFile(FontFileRecord* record) {
  char path[kMaxPath];
  CopyText(path, record->FilePath, kMaxPath - 1);
  if (IsCompressedTrueType(path)) return false;

  FileSource file = OpenFileSource(path);
  if (!file) return false;
  return ReadSfnt(file.source, SystemReaderEnv(), record);
}

// Matches anywhere in the path, folder names included.
bool IsCompressedTrueType(const char* path) { return FindTextNoCase(path, ".tt_") >= 0; }
