// Paths of the write-back, and the recovery of a database file that a crash left only as
// its backup.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

// databasePath with everything from its last "." replaced by ".bak".
std::string BackupPath(const std::string& databasePath);
// The temporary file of the write-backs of one process: databasePath with everything from
// its last "." replaced by "." + the process id + ".tmp" (FontData.fdb: FontData.1234.tmp).
// The new file is written there completely before it takes the database's name.
std::string TemporaryPath(const std::string& databasePath, uint32_t processId);
// Where the n-th kept copy (n from 1) of a damaged database file goes: databasePath +
// ".damaged", then ".damaged.2", ".damaged.3".
std::string DamagedCopyPath(const std::string& databasePath, int n);

// When no file stands under databasePath but its backup does, moves the backup back under
// the database's name, under the database's lock (another process's write-back may stand
// between its two renames). True when a database file stands there afterwards.
bool RestoreMissingDatabase(const char* databasePath);
