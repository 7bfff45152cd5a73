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

FontRecord* IndexedFindFace(const char* familyName, uint32_t formatMask, uint32_t weight, uint32_t italic);
FontRecord* IndexedFindByFullName(uint32_t fullNameKey, uint8_t formatCode);
// The first record (Hidden ones included) whose FilePathKey equals key.
FontRecord* IndexedFindByFilePath(uint32_t filePathKey);
