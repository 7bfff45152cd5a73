// How many faces of a family the system lists to this process (every character set):
// the test programs' plain look at what GDI shows, beside the library's own answers.
#pragma once
#include <windows.h>

inline int CALLBACK CountListedFace(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM count) {
  ++*reinterpret_cast<int*>(count);
  return 1;
}

inline int CountListedFaces(const char* family) {
  LOGFONTA font = {};
  font.lfCharSet = DEFAULT_CHARSET;
  lstrcpynA(font.lfFaceName, family, LF_FACESIZE);
  HDC dc = CreateCompatibleDC(nullptr);
  int count = 0;
  EnumFontFamiliesExA(dc, &font, CountListedFace, reinterpret_cast<LPARAM>(&count), 0);
  DeleteDC(dc);
  return count;
}
