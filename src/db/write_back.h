// Paths of the write-back and the recovery of a database file that a crash left
// only as its backup.
#pragma once
#include <string>

// databasePath with everything from its last "." replaced by ".bak".
std::string BackupPath(const std::string& databasePath);
// databasePath with everything from its last "." replaced by ".tmp": the new file
// is written here completely before it takes the database's name.
std::string TemporaryPath(const std::string& databasePath);

// When no file stands under databasePath but its backup does, moves the backup back
// under the database's name. True when a database file stands there afterwards.
bool RestoreMissingDatabase(const char* databasePath);
