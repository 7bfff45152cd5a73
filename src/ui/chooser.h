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

// How the user closed the dialog, for the caller's request: OK gives the whole request
// (zeroed, then the chosen face, Result 0), Cancel its Result alone (-501).
struct ChooserAnswer {
  enum class Kind { None, Chosen, Cancelled };
  Kind kind = Kind::None;
  FontRequest chosen{};  // when Chosen
};

// Runs the chooser owned by owner (may be null); how it was closed goes to answer (the
// library's own memory, may be null). 0, or -3 when the dialog cannot be created.
int32_t ShowChooser(HWND owner, ChooserAnswer* answer, const ChooserServices& services);

// The chooser's state as a freshly loaded module has it; nothing while a chooser is open.
void ForgetChooser();
