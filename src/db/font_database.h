// The font database of the process: its file, its records and the lookups over them.
// The database is one object owned by this module; these operations are the only
// writers of its records and of its path, time stamp and modified flag. Everyone else
// reads records through RecordAt (valid until the next operation that changes them) or
// asks a lookup, which answers a position.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "da3zor_fdb.h"

// A lookup that found nothing.
constexpr long kNoRecord = -1;

// --- choosing the database -----------------------------------------------------
// The initialisation chose the database file at path.
void SetDatabasePath(const char* path);
// The chosen database cannot be used: its path is emptied, and every check answers -5.
void ClearDatabasePath();
// Back to the state of a freshly loaded module (tests; process detach).
void ResetDatabase();

// --- loading, staleness check, creation ----------------------------------------
bool LoadDatabase();           // reads the file at the database path
bool EnsureLoaded();           // true at once when records are held; else LoadDatabase
bool FreeDatabase();
int32_t CheckDatabase();       // 0, -5, -12 or -1
int32_t CreateEmptyDatabase(); // 0 or -1

// What the database holds now (read only).
bool DatabaseHeld();              // a file was loaded (possibly with zero records)
bool DatabaseModified();          // records were entered since the last write-back
FILETIME DatabaseLoadTime();      // the file's last-write time when loaded or written
// The records and strings as they lie (read only), for readers of the whole image.
struct DatabaseImage;
const DatabaseImage& HeldImage();
// Counts every change of the records (entering, deleting, flags, loading, write-back):
// the same number twice means nothing changed in between.
uint32_t RecordsVersion();

// --- write-back -----------------------------------------------------------------
// 0, -10 or -11. Compacts and sorts the records, writes them to a temporary file and puts it
// in the database's place, under the file's lock (db/database_lock.h). It writes only over
// the file the records were loaded from (-11 when another process replaced it since), never
// over a read-only file, and keeps a damaged file's bytes beside it first.
int32_t WriteDatabase();

// One change a writer made to the records, kept so that it can be made again.
struct RecordEdit {
  FontFileRecord entered{};   // a face entered, as it was stored (when deletedFamily is empty)
  std::string deletedFamily;  // or a face deleted: the first that FindFace finds
  uint32_t formatMask = 0, weight = 0, italic = 0;
};
using RecordEdits = std::vector<RecordEdit>;
// The write-back of a writer that made its changes without the lock (its caller's code ran
// meanwhile): when another process wrote the file since it was loaded, the file is loaded
// again under the lock and edits, the writer's own changes, are made again on it before it
// is written. 0, -10 or -11.
int32_t WriteDatabaseWith(const RecordEdits& edits);

// --- keys --------------------------------------------------------------------------
uint32_t FamilyKey(const char* text);  // through the system's CharLowerA
// Position of pattern in text, letter case ignored as CharLowerA does; -1 when absent.
long ContainsText(const char* text, const char* pattern);
// True when a record's FormatCode matches mask (code AND mask is not 0).
inline bool FormatMatches(uint8_t formatCode, uint32_t mask) { return (formatCode & mask) != 0; }

// --- reading records ------------------------------------------------------------------
size_t RecordCount();
// The record at position, or null when there is none.
const FontRecord* RecordAt(long position);
// Fills out from the record at position (names split, paths derived): the record, or
// null with out zeroed.
const FontRecord* ExpandRecord(long position, FontFileRecord* out);
// Any output may be null; each is 260 characters.
const FontRecord* RecordPaths(long position, char* filePath, char* outlinePath, char* multipleMasterPath);

// --- lookups: the position of the first match in array order, or kNoRecord ---------
// Never a deleted record; never a Hidden one except by file path.
long FindRecordByKey(uint32_t key, uint32_t formatMask);
long FindFace(const char* familyName, uint32_t formatMask, uint32_t weight, uint32_t italic);
long FindRecordByFullName(uint32_t fullNameKey, uint8_t formatCode);
// FindFace with the code itself, not as a mask: only records of exactly that code.
long FindFaceWithCode(const char* familyName, uint8_t formatCode, uint32_t weight, uint32_t italic);
long FindRecordByFilePath(uint32_t filePathKey);  // Hidden records included
// The record of one face of a file (a collection holds several): both keys, Hidden included.
long FindRecordByFileFace(uint32_t filePathKey, uint32_t fullNameKey);
long FindRecordForRequest(const FontRequest& request);

// --- changing records ----------------------------------------------------------------
// Deletes the record at position: all its bytes become 0 (FamilyKey 0 hides it from
// every lookup); the write-back drops it.
void DeleteRecord(long position);
// Installed and InstalledByLibrary of the record at position (the family drivers).
void SetInstalledByLibrary(long position, uint8_t value);
// The system lists the face of the record at position: SystemListed = 1, and Installed
// = 1 too when alsoInstalled.
void MarkRecordListed(long position, bool alsoInstalled);
// Installed = 1 alone (the file of a listed face matched the record's path).
void MarkRecordInstalled(long position);
// SystemListed = 0 (and Installed = 0 when alsoInstalled) in every record.
void ClearListedFlags(bool alsoInstalled);
// The same in the records at the given positions only (positions past the end are
// passed over).
void ClearListedFlagsAt(const uint32_t* positions, size_t count, bool alsoInstalled);
