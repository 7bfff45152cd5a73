// One piece of work run on a thread that a small pool of the library's own keeps waiting,
// so that what the work waits for (a request to the system) overlaps the caller's own work
// instead of adding to it. Before Windows Vista there is no such pool: Ready answers false
// and the caller does the work itself.
#pragma once
#include <windows.h>

// The process is ending (process detach at exit): its other threads are gone, and a pool
// given back now could wait on a lock one of them held. Pools are then left to the system.
void LeavePoolsToProcessEnd();

class PoolWork {
 public:
  using Work = void (*)(void* context);
  PoolWork() = default;
  // Waits for a run in flight, then gives the work and the pool back.
  ~PoolWork();
  PoolWork(const PoolWork&) = delete;
  PoolWork& operator=(const PoolWork&) = delete;

  // Sets the pool up with its one thread, to run work(context), at the first call; true
  // once it stands. A pool that could not be set up is not tried again.
  bool Ready(Work work, void* context);
  // Starts one run (Ready first).
  void Submit();
  // Returns once every run submitted has ended.
  void Wait();

 private:
  static void CALLBACK Run(PTP_CALLBACK_INSTANCE, PVOID self, PTP_WORK);
  void Close();
  Work work_ = nullptr;
  void* context_ = nullptr;
  PTP_POOL pool_ = nullptr;
  PTP_WORK item_ = nullptr;
  TP_CALLBACK_ENVIRON environment_{};
  bool tried_ = false;
  bool submitted_ = false;
};
