// A program linked against an import library of DA3ZOR.dll (no LoadLibraryA): the
// loader binds the exports at start. Exit code 0 when the calls answer as a fresh
// machine without the main application should; otherwise the number of the failed check.
#include "da3zor.h"

extern "C" int ImportClientRun() {
  uint32_t version = 12345;
  if (gxGetCapabilities(&version) != database_mode::Own) return 1;
  if (version != 0) return 2;
  uint32_t total = 7;
  if (gxGetTotalFileSize("\0", &total) != result::Ok || total != 0) return 3;
  FontDescription description;
  if (gxGetFontData("C:\\no such folder\\none.ttf", 1, &description) != result::UnreadableFont) return 4;
  return 0;
}

#ifndef DA3ZOR_BARE_ENTRY
int main() { return ImportClientRun(); }
#endif
