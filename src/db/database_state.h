// The one database of the process. Only db's own sources include this header: every
// other module reaches the database through the operations of font_database.h and
// enter_record.h, which are the only writers of its records and fields.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "db/database_image.h"
#include "db/record_index.h"

struct FontDatabase {
  DatabaseImage image;
  bool present = false;       // both blocks exist (a loaded file, possibly with zero records)
  FILETIME LoadTimeStamp{};   // last-write time when loaded or last written by the library
  bool Modified = false;
  bool DatabasePathSet = false;  // absent until initialisation chooses the database
  std::string DatabasePath;
  RecordIndex index;             // true for the records as they lie, or not built
  uint32_t RecordsVersion = 0;   // counts every change of the records
};
extern FontDatabase Database;

// The bookkeeping every writer of records does, so that the index stays true.
// The records were replaced, dropped, compacted or reordered.
void NoteRecordsReplaced();
// Records were appended at the end.
void NoteRecordsAppended();
// The record at position changed; its keys may have.
void NoteRecordChanged(size_t position);
// Only flags of records changed (no key, no position).
void NoteFlagsChanged();

// The index, built for the records as they lie when it was not.
const RecordIndex& CurrentIndex();
