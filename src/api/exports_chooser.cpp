// The font chooser export.
#include <cstddef>

#include "api/caller_args.h"
#include "api/frame.h"
#include "sys/syscalls.h"
#include "ui/chooser.h"

GX_EXPORT gxChooseFont(void* ownerWindow, FontRequest* request) {
  return RunExport(DatabaseCheck::Run, [&] {
    HWND owner = ownerWindow ? static_cast<HWND>(ownerWindow) : Sys.GetActiveWindow();
    // The dialog installs and removes through the exports, each with its whole frame.
    ChooserServices services{&gxInstallFontFamily, &gxRemoveFontFamily};
    ChooserAnswer answer;
    int32_t code = ShowChooser(owner, &answer, services);
    // The caller's request is written only when all of it may be; the dialog worked either way.
    if (answer.kind == ChooserAnswer::Kind::Chosen) {
      WriteIntoCallerRecord(request, 0, &answer.chosen, sizeof answer.chosen);
    } else if (answer.kind == ChooserAnswer::Kind::Cancelled) {
      const int32_t cancelled = result::ChooserCancelled;
      WriteIntoCallerRecord(request, offsetof(FontRequest, Result), &cancelled, sizeof cancelled);
    }
    return code;
  });
}
