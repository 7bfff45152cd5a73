/*
 * Adds and removes GDI font resources and posts window messages, keeping no state between calls.
 */
#include "sys/font_resources.h"

#include "sys/syscalls.h"

int LoadFontResource(const char* path) { return Sys.AddFontResourceA(path); }

int UnloadFontResourceFully(const char* path, int maxCalls) {
  int unloaded = 0;
  while (unloaded < maxCalls && Sys.RemoveFontResourceA(path)) ++unloaded;
  // A result equal to maxCalls can leave loads behind: five loads with maxCalls 3 return 3.
  return unloaded;
}

void BroadcastFontChange() { Sys.PostMessageA(HWND_BROADCAST, WM_FONTCHANGE, 0, 0); }

bool PostToWindowClass(const char* windowClass, unsigned message) {
  HWND window = Sys.FindWindowA(windowClass, nullptr);
  return window && Sys.PostMessageA(window, message, 0, 0);
}
