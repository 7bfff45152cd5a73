// The font chooser: a modal dialog in which the user picks a face of the font
// database by format and style class, sees it previewed and confirms. A face that is
// not installed is installed for this process while it is previewed.
#pragma once
#include <windows.h>

#include <cstdint>

#include "da3zor.h"

// How the dialog installs the family it previews and removes it again, handed in by the
// caller for the call: the install and remove exports, each running its whole frame.
struct ChooserServices {
  gxInstallFontFamilyFn InstallFamily;
  gxRemoveFontFamilyFn RemoveFamily;
};

// Runs the chooser owned by owner (may be null). The chosen face, or the cancellation,
// is written to request when it is writable. 0, or -3 when the dialog cannot be created.
int32_t ShowChooser(HWND owner, FontRequest* request, const ChooserServices& services);
