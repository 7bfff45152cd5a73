// The font chooser: a modal dialog in which the user picks a face of the font
// database by format and style class, sees it previewed and confirms. A face that is
// not installed is installed for this process while it is previewed.
#pragma once
#include <windows.h>

#include <cstdint>

#include "da3zor.h"

// What the dialog needs from the layers beside it, handed in by the caller: the
// installers (the exports, each running its whole frame) and the installed check.
struct ChooserServices {
  gxInstallFontFamilyFn InstallFamily;
  gxRemoveFontFamilyFn RemoveFamily;
  // True when the system lists a face of the family whose kind fits the format code.
  bool (*IsFamilyFormatInstalled)(const char* familyName, uint8_t formatCode);
};

// Runs the chooser owned by owner (may be null). The chosen face, or the cancellation,
// is written to request when it is writable. 0, or -3 when the dialog cannot be created.
int32_t ShowChooser(HWND owner, FontRequest* request, const ChooserServices& services);
