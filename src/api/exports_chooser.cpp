// The font chooser export.
#include "api/frame.h"
#include "sys/syscalls.h"
#include "ui/chooser.h"

GX_EXPORT gxChooseFont(void* ownerWindow, FontRequest* request) {
  return RunExport(DatabaseCheck::Run, [&] {
    HWND owner = ownerWindow ? static_cast<HWND>(ownerWindow) : Sys.GetActiveWindow();
    // The dialog installs and removes through the exports, each with its whole frame.
    ChooserServices services{&gxInstallFontFamily, &gxRemoveFontFamily};
    return ShowChooser(owner, request, services);
  });
}
