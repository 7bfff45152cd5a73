#include <windows.h>

#include "api/initialise.h"
#include "api/library_state.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH)
    State.ModuleHandle = module;
  else if (reason == DLL_PROCESS_DETACH)
    DetachLibrary();
  return TRUE;
}
