// Entering a described face into the in-memory database: stamping its file, noting
// the kind of drive that holds it, computing its keys, and updating the record that
// stands for the same face in the same format or appending a new one. The file is not
// written here; callers write the database back when they are done.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "da3zor_fdb.h"

// The most records the file can number: RecordIndex is 16 bits wide.
constexpr size_t kMaxRecords = 65536;

// Enters record (its FilePath must name an existing file): 0; -7 no record, no family,
// or a names string or path too long for the file's one-byte lengths; -8 the file does
// not exist; -10 no memory; -1 a fault. On success RecordIndex names the stored record.
// Nothing is stored on any failure.
int32_t EnterFontRecord(FontFileRecord* record);

// Stores a record that was entered before, its stamp, drive bits and keys as they were:
// over the record of the same full name and format, or as a new last record. 0, -7, -10 or -1.
int32_t StoreEnteredRecord(FontFileRecord* record);

// Stores record as a new last record: 0, -7, -10 or -1.
int32_t AppendRecord(FontFileRecord* record);
// Stores record over the record at position: 0, -7, -10 or -1.
int32_t UpdateRecord(FontFileRecord* record, long position);

// Appends text and its NUL to the string block: its offset, or -1 when the block
// cannot grow (the block is then unchanged).
long AppendString(const char* text);

// Replaces the drive letter of a path on a mapped network drive (260 bytes, changed in
// place) by the drive's remote name. Other paths, and paths whose remote form would
// not fit, stay as they are.
void ToUncPath(char* path);

// The stamp of a file's directory entry: attributes, creation and last-write times and
// size summed as 32-bit words (last-access counted as 0), folded to 16 bits.
uint16_t FileStampOf(const WIN32_FIND_DATAA& entry);
