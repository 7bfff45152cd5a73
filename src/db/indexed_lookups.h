// Lookups of the database through its key index. Each answers exactly what the linear
// lookup of the same name in font_database.h answers (the first match in array order,
// never a deleted record, never a Hidden one where that lookup skips them), at the cost
// of the records that share the key.
#pragma once
#include <cstddef>
#include <cstdint>

#include "da3zor.h"

// The records were replaced or reordered (load, compaction, sort): the index is
// rebuilt at its next use.
void ForgetRecordIndex();
// Records were appended at the end: they join the index.
void NoteAppendedRecords();
// The keys of the record at position may have changed.
void NoteChangedRecord(size_t position);
// Checks the index against every record's keys and rebuilds it when any moved, for
// callers that cannot rule out a change made behind the database's back.
void VerifyRecordIndex();
// The general lookups of font_database.h hand out records that their callers may
// change in place; each one notes it here (one counter, no work).
void NoteRecordsHandedOut();

// The listed state at the start of a refresh: SystemListed = 0 in every record,
// Installed = 0 too when clearInstalled, and the index checked against the records.
// When nothing but the previous refresh touched the records since it finished, only
// the records it marked are visited; otherwise one pass over all of them.
void StartListedState(bool clearInstalled);
// The refresh set SystemListed or Installed of this record.
void NoteListedRecord(const FontRecord* record);
// The refresh is complete: the records it marked are what the next one clears.
void FinishListedState();

// The record at position, for the refresh's own use (not counted as handed out).
FontRecord* IndexedRecordAt(long position);

FontRecord* IndexedFindFace(const char* familyName, uint32_t formatMask, uint32_t weight, uint32_t italic);
FontRecord* IndexedFindByFullName(uint32_t fullNameKey, uint8_t formatCode);
// The first record (Hidden ones included) whose FilePathKey equals key.
FontRecord* IndexedFindByFilePath(uint32_t filePathKey);
