/*
 * Keeps one process-wide record of the font locations, which each setter overwrites and readers
 * get by reference, so they see later changes.
 */
#include "sys/system_fonts.h"

#include "base/path.h"
#include "resources/string_ids.h"
#include "sys/module.h"

namespace {
SystemFontPlaces Places;
}  // namespace

const SystemFontPlaces& FontPlaces() { return Places; }

void LearnFontPlaces(const std::string& windowsDirectory) {
  std::string windows = windowsDirectory;
  if (windows.empty() || windows.back() != '\\') windows += '\\';
  char key[kMaxPath] = {0};
  LoadLibraryString(IDS_FONTS_KEY, key, sizeof key);
  // An unknown Windows directory leaves no profile to look at.
  SetFontPlaces(windows + "Fonts\\", key, windowsDirectory.empty() ? std::string() : windows + "win.ini");
}

void SetFontPlaces(const std::string& fontsFolder, const std::string& fontsRegistryKey,
                   const std::string& profileFile) {
  Places.FontsFolder = fontsFolder;
  Places.FontsRegistryKey = fontsRegistryKey;
  Places.ProfileFile = profileFile;
}

void ForgetFontPlaces() { Places = SystemFontPlaces(); }
