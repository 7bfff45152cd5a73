// Locks that the processes of a session share by name (named mutexes), and what the
// system says of another process.
#pragma once
#include <cstdint>
#include <string>

#include "sys/handles.h"

enum class LockTake {
  Taken,      // this thread holds the lock
  Abandoned,  // held now; the last holder ended without giving it back
  TimedOut,   // another holder kept it for the whole wait
  Failed,     // the system could not wait on it
};

// One named mutex of the session, opened (made when no process has it yet) and kept open.
class SessionLock {
 public:
  // False when the system makes no mutex of that name (the name is another kind of object,
  // or access is refused).
  bool Open(const std::string& name);
  bool IsOpen() const { return mutex_.Valid(); }
  // Waits at most waitMs; a thread that holds the lock already takes it again at once.
  LockTake Take(uint32_t waitMs);
  // Gives back one take of this thread.
  void Give();

 private:
  UniqueKernelObject mutex_;
};

uint32_t CurrentProcessId();

// True when a process of this id runs and began no later than time, so that it may have
// written a file last written at time; also when the system refuses to say. False when no
// such process runs, or the one that runs under the id began after time (the id was reused).
bool ProcessMayHaveWritten(uint32_t processId, const FILETIME& time);
