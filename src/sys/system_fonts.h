// Where this system keeps its fonts: the Fonts folder, the registry key that lists the
// installed fonts, and the profile file whose [fonts] lists more. Learned once by the
// initialisation; read by everyone.
#pragma once
#include <string>

struct SystemFontPlaces {
  std::string FontsFolder;       // "<Windows directory>\Fonts\", ending in a backslash
  std::string FontsRegistryKey;  // the installed-fonts key under HKEY_LOCAL_MACHINE
  std::string ProfileFile;       // "<Windows directory>\win.ini", which GetProfileStringA reads
};
const SystemFontPlaces& FontPlaces();

// The places of a system whose Windows directory is windowsDirectory; the key's name is
// the module's string resource.
void LearnFontPlaces(const std::string& windowsDirectory);
// The places as given (tests that build a system of their own).
void SetFontPlaces(const std::string& fontsFolder, const std::string& fontsRegistryKey,
                   const std::string& profileFile);
// Back to none (process detach, tests).
void ForgetFontPlaces();
