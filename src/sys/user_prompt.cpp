/*
 * Asks a blocking question over the calling thread's active window.
 */
#include "sys/user_prompt.h"

#include "sys/syscalls.h"

bool AskOkCancel(const char* text, const char* caption) {
  Sys.MessageBeep(MB_ICONEXCLAMATION);
  // With no active window the handle is null and the box has no owner.
  int answer = Sys.MessageBoxA(Sys.GetActiveWindow(), text, caption, MB_OKCANCEL | MB_ICONEXCLAMATION);
  return answer != 0 && answer != IDCANCEL;
}

void RepaintActiveWindow() {
  if (HWND active = Sys.GetActiveWindow()) Sys.UpdateWindow(active);
}
