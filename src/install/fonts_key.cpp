#include "install/fonts_key.h"

#include <string>

#include "sys/registry_write.h"
#include "sys/system_fonts.h"

namespace {
std::string FontsKeyName() { return std::string(FontPlaces().FontsRegistryKey); }
}  // namespace

void WriteFontsEntry(const char* valueName, const char* text) {
  WriteRegistryText(HKEY_LOCAL_MACHINE, FontsKeyName().c_str(), valueName, text);
}

void DeleteFontsEntry(const char* valueName) {
  DeleteRegistryValue(HKEY_LOCAL_MACHINE, FontsKeyName().c_str(), valueName);
}
