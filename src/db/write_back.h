// Paths of the write-back and the recovery of a database file that a crash left
// only as its backup.
#pragma once
#include <windows.h>

#include <string>

// databasePath with everything from its last "." replaced by ".bak".
std::string BackupPath(const std::string& databasePath);
// databasePath with everything from its last "." replaced by ".tmp": the new file
// is written here completely before it takes the database's name.
std::string TemporaryPath(const std::string& databasePath);

// When no file stands under databasePath but its backup does, moves the backup back
// under the database's name. True when a database file stands there afterwards.
bool RestoreMissingDatabase(const char* databasePath);

// Removes what an interrupted write-back left beside a complete database (databaseTime
// is its last-write time): the backup, and the temporary file when this process's
// write-back owns it or when it is older than the database. A newer temporary file of
// another process, which may be writing it now, is left alone.
void RemoveLeftovers(const char* databasePath, const FILETIME& databaseTime);
// The process ends, as far as the write-back's own temporary file is concerned (tests).
void ForgetOwnedTemporary();
