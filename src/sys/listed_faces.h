// The faces the system lists for one family, as EnumFontFamiliesA reports them on the
// screen's device context.
#pragma once
#include <windows.h>

#include <cstddef>
#include <vector>

struct ListedFace {
  ENUMLOGFONTA font;        // lfFaceName, weight, italic; elfFullName, elfStyle
  NEWTEXTMETRICA metrics;   // ntmFlags, tmDigitizedAspectY
  DWORD fontType;           // TRUETYPE_FONTTYPE, DEVICE_FONTTYPE, ...
};

// The listed faces of familyName in the order the system reports them, at most maxFaces
// (0: every face). An empty or missing name lists nothing (it would list every family).
std::vector<ListedFace> ListFamilyFaces(const char* familyName, size_t maxFaces = 0);
