// Operations on the in-memory font database of the library state and its file.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "da3zor.h"
#include "db/database_image.h"

// The database the library serves: its image in memory, its file and when the file
// was last seen. Process-wide; every reload replaces the image wholesale.
struct FontDatabase {
  DatabaseImage image;
  bool present = false;       // both blocks exist (a loaded file, possibly with zero records)
  FILETIME LoadTimeStamp{};   // last-write time when loaded or last written by the library
  bool Modified = false;
  bool DatabasePathSet = false;  // absent until initialisation chooses the database
  std::string DatabasePath;
};
extern FontDatabase Database;

// Back to the state of a freshly loaded module (tests; process detach).
void ResetDatabase();

// --- loading, staleness check, creation -------------------------------------
bool LoadDatabase();           // reads the file at DatabasePath
bool EnsureLoaded();           // true at once when records are held; else LoadDatabase
bool FreeDatabase();
int32_t CheckDatabase();       // 0, -5, -12 or -1
int32_t CreateEmptyDatabase(); // 0 or -1

// --- write-back ---------------------------------------------------------------
int32_t CompactDatabase();     // 0, -1 or -10
int32_t WriteDatabase();       // 0, -1, -10 or -11

// --- keys and lookups ----------------------------------------------------------
uint32_t FamilyKey(const char* text);  // through the system's CharLowerA
// Position of pattern in text, letter case ignored as CharLowerA does; -1 when absent.
long ContainsText(const char* text, const char* pattern);

FontRecord* RecordAt(long index);
struct RecordSpan {
  FontRecord* first;  // null when the database has no records
  FontRecord* last;
};
RecordSpan RecordRange();

FontRecord* FindRecordByKey(uint32_t key, uint32_t formatMask);
FontRecord* FindFace(const char* familyName, uint32_t formatMask, uint32_t weight, uint32_t italic);
FontRecord* FindRecordByFullName(uint32_t fullNameKey, uint8_t formatCode);
FontRecord* FindRecordForRequest(const FontRequest& request);

FontRecord* ExpandRecord(long index, FontFileRecord* out);
// Any output may be null; each is 260 characters.
FontRecord* RecordPaths(long index, char* filePath, char* outlinePath, char* multipleMasterPath);

void ClearSystemListed();
void ClearInstalled();
void AddTrailingBackslash(char* path);

// True when a record's FormatCode matches mask (code AND mask is not 0).
inline bool FormatMatches(uint8_t formatCode, uint32_t mask) { return (formatCode & mask) != 0; }
