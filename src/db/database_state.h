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

enum class FileJudgement {
  Unjudged,  // loaded, its records not looked at yet
  Sound,     // its records keep what the format demands of them, or a copy of it is kept
  Damaged,   // its records do not, and no copy of it is kept yet
};

struct FontDatabase {
  DatabaseImage image;
  bool present = false;       // both blocks exist (a loaded file, possibly with zero records)
  FILETIME LoadTimeStamp{};   // last-write time when loaded or last written by the library
  bool Modified = false;
  // What is known of the records of the file the image was read from. They are judged by
  // the first write-back over the file, which keeps a damaged file's bytes before it writes.
  FileJudgement LoadedFile = FileJudgement::Sound;
  std::string LeftoversLookedFor;  // the database beside which this process removed leftovers
  bool DatabasePathSet = false;  // absent until initialisation chooses the database
  std::string DatabasePath;
  RecordIndex index;             // true for the records as they lie, or not built
  uint32_t WalkedLookups = 0;    // lookups that walked the records since the index was let go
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

// The staleness test: the file whose attributes were just taken is still the one whose
// last-write time was loaded (a newer and an older time are both a change).
bool StillTheFile(const FILETIME& loaded, const WIN32_FILE_ATTRIBUTE_DATA& now);
// The held image was read from (or last written as) the file whose attributes were just taken.
bool HeldImageIsOf(const WIN32_FILE_ATTRIBUTE_DATA& now);

// The index of the records as they lie, built when the lookups since it was let go have
// walked the records often enough to pay for it; null while a walk is still the cheaper
// way (a lookup that comes alone after a load or a write-back walks).
const RecordIndex* IndexForLookup();
