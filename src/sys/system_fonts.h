// Where this system keeps its fonts: the Fonts folder and the registry key that lists
// the installed fonts. Learned once by the initialisation.
#pragma once
#include <string>

struct SystemFontPlaces {
  std::string FontsFolder;       // "<Windows directory>\Fonts\", ending in a backslash
  std::string FontsRegistryKey;  // the installed-fonts key under HKEY_LOCAL_MACHINE
};
extern SystemFontPlaces FontPlaces;
