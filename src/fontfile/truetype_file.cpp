#include "fontfile/truetype_file.h"

#include "base/path.h"
#include "base/text.h"
#include "fontfile/sfnt_reader.h"
#include "fontfile/vendor_table.h"
#include "sys/files.h"

namespace {
// The file named by the record's FilePath, unless it is a compressed one.
FileSource OpenRecordFile(const FontFileRecord& record) {
  char path[kMaxPath];
  CopyText(path, record.FilePath, FieldLength(record.FilePath, kMaxPath - 1));
  if (IsCompressedTrueType(path)) return FileSource();
  return OpenFileSource(path);
}
}  // namespace

bool ReadTrueTypeFile(FontFileRecord* record) { return ReadTrueTypeFace(record, 0); }

bool ReadTrueTypeFace(FontFileRecord* record, uint32_t face) {
  FileSource file = OpenRecordFile(*record);
  if (!file) return false;
  return ReadSfntFace(file.source, SystemReaderEnv(), face, record);
}

bool ReadNamedTrueTypeFace(FontFileRecord* record, const char* fullName) {
  char name[sizeof record->FullName];
  CopyText(name, fullName, sizeof name - 1);  // the record's own name is about to be rewritten
  FileSource file = OpenRecordFile(*record);
  if (!file) return false;
  const ReaderEnv env = SystemReaderEnv();
  int32_t face = 0;
  if (IsSfntCollection(file.source) && (face = FindSfntFace(file.source, env, name)) < 0) return false;
  return ReadSfntFace(file.source, env, uint32_t(face), record);
}

uint32_t CountTrueTypeFaces(const char* path) {
  if (IsCompressedTrueType(path)) return 0;
  FileSource file = OpenFileSource(path);
  return file ? CountSfntFaces(file.source) : 0;
}

// Matches anywhere in the path, folder names included.
bool IsCompressedTrueType(const char* path) { return FindTextNoCase(path, ".tt_") >= 0; }
