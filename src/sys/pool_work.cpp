#include "sys/pool_work.h"

#include "sys/syscalls.h"

namespace {
bool ProcessEnding = false;
}  // namespace

void LeavePoolsToProcessEnd() { ProcessEnding = true; }

PoolWork::~PoolWork() {
  if (ProcessEnding) return;
  Wait();
  Close();
}

void CALLBACK PoolWork::Run(PTP_CALLBACK_INSTANCE, PVOID self, PTP_WORK) {
  auto* work = static_cast<PoolWork*>(self);
  work->work_(work->context_);
}

bool PoolWork::Ready(Work work, void* context) {
  if (item_) return true;
  if (tried_) return false;
  tried_ = true;
  if (!Sys.CreateThreadpool || !Sys.SetThreadpoolThreadMaximum || !Sys.SetThreadpoolThreadMinimum ||
      !Sys.CloseThreadpool || !Sys.CreateThreadpoolWork || !Sys.SubmitThreadpoolWork ||
      !Sys.WaitForThreadpoolWorkCallbacks || !Sys.CloseThreadpoolWork)
    return false;
  work_ = work;
  context_ = context;
  // A pool of its own that keeps its one thread: the process's shared pool lets idle
  // threads end, and a run that must first make its thread costs more than it saves.
  pool_ = Sys.CreateThreadpool(nullptr);
  if (!pool_) return false;
  Sys.SetThreadpoolThreadMaximum(pool_, 1);
  if (!Sys.SetThreadpoolThreadMinimum(pool_, 1)) {
    Close();
    return false;
  }
  environment_ = TP_CALLBACK_ENVIRON{};
  environment_.Version = 1;
  environment_.Pool = pool_;
  item_ = Sys.CreateThreadpoolWork(&PoolWork::Run, this, &environment_);
  if (!item_) Close();
  return item_ != nullptr;
}

void PoolWork::Submit() {
  Sys.SubmitThreadpoolWork(item_);
  submitted_ = true;
}

void PoolWork::Wait() {
  if (!submitted_) return;
  Sys.WaitForThreadpoolWorkCallbacks(item_, FALSE);
  submitted_ = false;
}

void PoolWork::Close() {
  if (item_) Sys.CloseThreadpoolWork(item_);
  if (pool_) Sys.CloseThreadpool(pool_);
  item_ = nullptr;
  pool_ = nullptr;
}
