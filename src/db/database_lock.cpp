#include "db/database_lock.h"

#include <cstdio>

#include "base/path.h"
#include "db/database_state.h"
#include "sys/files.h"

namespace {
// The process's lock: of one database file at a time, taken from the system by the
// outermost hold and given back by it.
struct ProcessLock {
  std::string path;  // as the holds name it; its lock's name is derived from the full path
  SessionLock lock;
  int holds = 0;
  uint32_t waitMs = kDatabaseLockWaitMs;
};
ProcessLock gLock;

// Held only when the system handed the lock over: a lock it refused (a mutex it would not
// make or wait on) is no hold, and the writer answers its failure code.
bool HandedOver(LockTake take) { return take == LockTake::Taken || take == LockTake::Abandoned; }

uint32_t WaitOf(LockWait wait) { return wait == LockWait::None ? 0 : gLock.waitMs; }
}  // namespace

std::string DatabaseLockName(const std::string& path) {
  char full[kMaxPath];
  DWORD n = Sys.GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  std::string folded = n > 0 && n < sizeof full ? std::string(full, n) : path;
  if (!folded.empty()) SystemCodec().lowerInPlace(&folded[0], folded.size());
  // A mutex name holds no backslash: the path goes in as a 64-bit FNV-1a hash.
  uint64_t hash = 0xCBF29CE484222325ull;
  for (unsigned char c : folded) hash = (hash ^ c) * 0x100000001B3ull;
  char name[64];
  std::snprintf(name, sizeof name, "DA3ZOR FontDatabase %08lX%08lX", static_cast<unsigned long>(hash >> 32),
                static_cast<unsigned long>(hash & 0xFFFFFFFFu));
  return name;
}

void SetDatabaseLockWait(uint32_t waitMs) { gLock.waitMs = waitMs; }

void ForgetDatabaseLock() { gLock = ProcessLock(); }

DatabaseLock::DatabaseLock(LockWait wait) { Take(Database.DatabasePath, wait); }

DatabaseLock::DatabaseLock(const std::string& path, LockWait wait) { Take(path, wait); }

void DatabaseLock::Take(const std::string& path, LockWait wait) {
  if (path.empty()) {
    held_ = true;
    return;
  }
  if (gLock.holds > 0 && gLock.path == path) {
    ++gLock.holds;
    held_ = counted_ = true;
    return;
  }
  std::string name = DatabaseLockName(path);
  if (gLock.holds > 0) {
    // Held for another file: this one's lock is taken apart.
    held_ = otherTaken_ = other_.Open(name) && HandedOver(other_.Take(WaitOf(wait)));
    return;
  }
  if (gLock.path != path || !gLock.lock.IsOpen()) {
    gLock.path = path;
    if (!gLock.lock.Open(name)) return;
  }
  held_ = counted_ = HandedOver(gLock.lock.Take(WaitOf(wait)));
  if (counted_) ++gLock.holds;
}

DatabaseLock::~DatabaseLock() {
  if (otherTaken_) other_.Give();
  if (counted_ && --gLock.holds == 0) gLock.lock.Give();
}
