// The string table compiled into DA3ZOR.dll, read back from the loaded module.
#include <gtest/gtest.h>

#include "dll/library.h"

// Compares by id, so a text that is moved to another number fails as surely as one that is
// reworded. Strings in the DLL beyond those listed here go unnoticed.
TEST(Resources, StringTableHoldsEveryTextTheLibraryLoads) {
  const struct {
    unsigned id;
    const char* text;
  } strings[] = {
      {12, "Decorative"},
      {13, "Monospaced"},
      {14, "Serif"},
      {15, "Script"},
      {16, "Sans Serif"},
      {17, "Symbol"},
      {18, "All Styles"},
      {19, "PostScript Type 1"},
      {20, "TrueType"},
      {21, "OpenType"},
      {22, "All Formats"},
      {101, "Quarrytek"},
      {102, "Adobe"},
      {103, "Monotype"},
      {104, "Corel"},
      {105, "URW"},
      {106, "Letraset"},
      {107, "Agfa"},
      {108, "Bigelow & Holmes"},
      {109, "Font Bureau"},
      {110, "Microsoft"},
      {111, "Miles Inc."},
      {112, "Galapagos Design Group"},
      {1051, "Regular"},
      {1052, "Italic"},
      {1053, "Bold"},
      {1054, "Bold Italic"},
      {2000, "Please insert the disk containing this file."},
      {4001, "Software\\Quarrytek\\Typorama\\6.0\\System"},
      {4105, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts"},
      {4108, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Type 1 Installer\\Type 1 Fonts"},
  };
  Library lib;
  // The checks are EXPECT, not ASSERT, so one run reports every id that differs.
  for (const auto& s : strings) {
    char text[512] = {0};
    // The lookup uses the DLL's own module handle, since a null one would search the test
    // program's resources. LoadStringA returns 0 for an id that does not exist.
    EXPECT_GT(LoadStringA(lib.Module(), s.id, text, sizeof text), 0) << s.id;
    EXPECT_STREQ(text, s.text) << s.id;
  }
}
