/*
 * Stores the module handle at attach and resets the library at detach; initialisation waits for an
 * export call.
 */
#include <windows.h>

#include "api/initialise.h"
#include "sys/module.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH)
    SetLibraryModule(module);
  else if (reason == DLL_PROCESS_DETACH) {
    DetachLibrary();
  }
  return TRUE;
}
