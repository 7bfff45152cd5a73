#include "sys/system_fonts.h"

#include "base/path.h"
#include "resources/string_ids.h"
#include "sys/module.h"

namespace {
SystemFontPlaces Places;
}  // namespace

const SystemFontPlaces& FontPlaces() { return Places; }

void LearnFontPlaces(const std::string& windowsDirectory) {
  std::string folder = windowsDirectory;
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  folder += "Fonts\\";
  char key[kMaxPath] = {0};
  LoadLibraryString(IDS_FONTS_KEY, key, sizeof key);
  SetFontPlaces(folder, key);
}

void SetFontPlaces(const std::string& fontsFolder, const std::string& fontsRegistryKey) {
  Places.FontsFolder = fontsFolder;
  Places.FontsRegistryKey = fontsRegistryKey;
}

void ForgetFontPlaces() { Places = SystemFontPlaces(); }
