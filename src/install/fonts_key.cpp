#include "install/fonts_key.h"

#include <string>
#include <vector>

#include "base/path.h"
#include "base/text.h"
#include "sys/registry.h"
#include "sys/registry_write.h"
#include "sys/syscalls.h"
#include "sys/system_fonts.h"

namespace {
const char* FontsKeyName() { return FontPlaces().FontsRegistryKey.c_str(); }

// A user's registration names the file in full: a bare name there would be looked for
// in the machine's Fonts folder. A bare name is resolved as the lookup resolves one.
std::string FullPathOf(const char* path) {
  char resolved[kMaxPath];
  CopyText(resolved, path, kMaxPath - 1);
  if (!ResolveBareFileName(resolved)) return path;
  char full[kMaxPath];
  DWORD n = Sys.GetFullPathNameA(resolved, sizeof full, full, nullptr);
  if (n == 0 || n >= sizeof full) return resolved;
  return full;
}
}  // namespace

void WriteFontsEntry(const char* valueName, const char* path) {
  if (WriteRegistryText(HKEY_LOCAL_MACHINE, FontsKeyName(), valueName, path) != ERROR_ACCESS_DENIED) return;
  WriteRegistryText(HKEY_CURRENT_USER, FontsKeyName(), valueName, FullPathOf(path).c_str(), MissingKey::Create);
}

void DeleteFontsEntry(const char* valueName) {
  DeleteRegistryValue(HKEY_LOCAL_MACHINE, FontsKeyName(), valueName);
  DeleteRegistryValue(HKEY_CURRENT_USER, FontsKeyName(), valueName);
}

void DeleteFontsEntry(const FontsEntryPlace& place) {
  DeleteRegistryValue(place.root, FontsKeyName(), place.valueName.c_str());
}

void DeleteFontsEntriesOf(const char* path) {
  const uint32_t wanted = ListedNameKey(path);
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    std::vector<std::string> names;
    {
      RegistryKeyReader key(root, FontsKeyName());
      std::string name, data;
      for (unsigned long i = 0; key.ValueAt(i, &name, &data); ++i) {
        if (name.empty() || data.empty() || data.size() >= kMaxPath) continue;
        char registered[kMaxPath];
        CopyText(registered, data.c_str(), kMaxPath - 1);
        if (ResolveBareFileName(registered) && ListedNameKey(registered) == wanted) names.push_back(name);
      }
    }
    // Deleted once the enumeration is over: deleting moves the values after it.
    for (const std::string& name : names) DeleteRegistryValue(root, FontsKeyName(), name.c_str());
  }
}
