// The parent window's subclass while the chooser is open: the installations of the
// preview would otherwise flood it with WM_FONTCHANGE; it gets one when the dialog closes.
#include "sys/syscalls.h"
#include "ui/chooser_internal.h"

namespace {
LRESULT CALLBACK HeldParentProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_FONTCHANGE) return 0;
  WNDPROC own = Chooser.ParentProcedure;
  if (message == WM_DESTROY) ReleaseParent();
  if (!own) return Sys.DefWindowProcA(window, message, wParam, lParam);
  return Sys.CallWindowProcA(own, window, message, wParam, lParam);
}
}  // namespace

void HoldParentFontChanges(HWND parent) {
  if (!parent || Chooser.Parent) return;
  WNDPROC own = reinterpret_cast<WNDPROC>(Sys.GetWindowLongA(parent, GWL_WNDPROC));
  if (!own) return;  // a window of another process, or gone
  // Known before the switch, so that the first message through the subclass finds it.
  Chooser.Parent = parent;
  Chooser.ParentProcedure = own;
  if (!Sys.SetWindowLongA(parent, GWL_WNDPROC, reinterpret_cast<LONG>(&HeldParentProcedure))) {
    Chooser.Parent = nullptr;
    Chooser.ParentProcedure = nullptr;
  }
}

bool ReleaseParent() {
  if (!Chooser.Parent) return false;
  Sys.SetWindowLongA(Chooser.Parent, GWL_WNDPROC, reinterpret_cast<LONG>(Chooser.ParentProcedure));
  Chooser.Parent = nullptr;
  Chooser.ParentProcedure = nullptr;
  return true;
}
