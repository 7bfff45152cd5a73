// Writers of one database file take turns across every process that uses it. The lock is a
// mutex of the session named after the file's full path, so every process that opens the
// same file meets the same lock. It is held for write-backs only, never while a caller's
// code runs: a write-back writes only over the file its records came from, and a writer
// that finds the file replaced loads it again and makes its own changes again on it (a
// refresh runs again under the lock). Restoring a database from its backup happens under it
// as well. Reading needs no lock: a write-back replaces the file as a whole.
#pragma once
#include <cstdint>
#include <string>

#include "sys/session_lock.h"

// How long a process waits for the lock before it treats the database as one it cannot use.
constexpr uint32_t kDatabaseLockWaitMs = 15000;

enum class LockWait { Bounded, None };

// Holds the lock of a database file for its life (RAII). Holds nest within a process: an
// inner hold of the same file takes nothing from the system. Without a path there is no
// file to guard, and the hold counts as held. A lock the system refused is not held.
class DatabaseLock {
 public:
  // The lock of the current database file.
  explicit DatabaseLock(LockWait wait = LockWait::Bounded);
  // The lock of the database file at path (a file that is not the current database yet).
  explicit DatabaseLock(const std::string& path, LockWait wait = LockWait::Bounded);
  ~DatabaseLock();
  DatabaseLock(const DatabaseLock&) = delete;
  DatabaseLock& operator=(const DatabaseLock&) = delete;

  // False when another process kept the lock for the whole wait, or the system refused it.
  bool Held() const { return held_; }

 private:
  void Take(const std::string& path, LockWait wait);
  bool held_ = false;
  bool counted_ = false;    // one of the holds of the process's lock
  SessionLock other_;       // the lock of a second file, for this hold alone
  bool otherTaken_ = false;
};

// The name of the lock of the database file at path (tests: a holder in another thread).
std::string DatabaseLockName(const std::string& path);
// The bounded wait, in milliseconds (tests shorten it); kDatabaseLockWaitMs until set.
void SetDatabaseLockWait(uint32_t waitMs);
// The process's lock as a freshly loaded module has it: no file, no mutex, the usual wait.
// Only while no hold stands.
void ForgetDatabaseLock();
