#include <windows.h>

#include "api/initialise.h"
#include "sys/module.h"
#include "sys/pool_work.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH)
    SetLibraryModule(module);
  else if (reason == DLL_PROCESS_DETACH) {
    // Not null: the process ends, and its other threads have ended already.
    if (reserved) LeavePoolsToProcessEnd();
    DetachLibrary();
  }
  return TRUE;
}
