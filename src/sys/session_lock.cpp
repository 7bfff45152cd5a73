#include "sys/session_lock.h"

bool SessionLock::Open(const std::string& name) {
  mutex_.Reset(Sys.CreateMutexA(nullptr, FALSE, name.c_str()));
  return mutex_.Valid();
}

LockTake SessionLock::Take(uint32_t waitMs) {
  if (!mutex_) return LockTake::Failed;
  switch (Sys.WaitForSingleObject(mutex_.Get(), waitMs)) {
    case WAIT_OBJECT_0: return LockTake::Taken;
    case WAIT_ABANDONED: return LockTake::Abandoned;
    case WAIT_TIMEOUT: return LockTake::TimedOut;
    default: return LockTake::Failed;
  }
}

void SessionLock::Give() {
  if (mutex_) Sys.ReleaseMutex(mutex_.Get());
}

uint32_t CurrentProcessId() { return Sys.GetCurrentProcessId(); }

bool ProcessMayHaveWritten(uint32_t processId, const FILETIME& time) {
  UniqueKernelObject process(Sys.OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, processId));
  // Without the right to ask its times, whether it still runs; a process that may not even
  // be waited on (another user's, one the system guards) is not ours to judge.
  if (!process) process.Reset(Sys.OpenProcess(SYNCHRONIZE, FALSE, processId));
  if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
  // An ended process can still be opened while someone holds a handle to it.
  if (Sys.WaitForSingleObject(process.Get(), 0) != WAIT_TIMEOUT) return false;
  FILETIME created, exited, kernel, user;
  if (!Sys.GetProcessTimes(process.Get(), &created, &exited, &kernel, &user)) return true;
  return Sys.CompareFileTime(&created, &time) <= 0;
}
