#include "install/truetype_faces.h"

#include <cstring>
#include <string>

#include "base/fault.h"
#include "base/path.h"
#include "fontfile/installed_files.h"
#include "fontfile/truetype_file.h"
#include "install/disk_prompt.h"
#include "install/fonts_key.h"
#include "install/process_fonts.h"
#include "install/record_text.h"
#include "sys/files.h"
#include "sys/font_resources.h"
#include "sys/listed_faces.h"
#include "sys/system_fonts.h"

namespace {
constexpr int kMaxUnloads = 25;

// A registered bare file name stands for a file of the Fonts folder, never for one of
// whatever the current directory happens to be.
std::string StubToDelete(const char* registered) {
  PathParts parts;
  if (!SplitPath(registered, &parts)) return std::string();
  if (parts.drive[0] || parts.folder[0]) return registered;
  return std::string(FontPlaces().FontsFolder) + registered;
}

// The file the system registered for the face: the Fonts key, else the profile's
// "Fonts" section. Empty when neither knows it.
void FindRegisteredFile(FontFileRecord* record) {
  record->FilePath[0] = 0;
  std::string full = FullNameOf(*record), family = FamilyOf(*record), style = StyleNameOf(*record);
  uint32_t size = kMaxPath;
  // The "(TrueType)" entry, whatever the face's format.
  if (FindFontsEntry(full.c_str(), family.c_str(), style.c_str(), record->FilePath, &size, FontsEntryKind::TrueType))
    return;
  Sys.GetProfileStringA("Fonts", FontsEntryName(*record).c_str(), "", record->FilePath, kMaxPath);
}
}  // namespace

int32_t InstallTrueTypeFace(FontFileRecord* record, uint32_t unregistered, const char* promptText) {
  return Guarded<int32_t>(result::InstallFailed, [&]() -> int32_t {
    RecordProcessFont(*record);
    const FontRecord& r = record->Record;
    if (IsFaceInstalled(FamilyOf(r).c_str(), r.Weight, r.Italic, r.FormatCode)) return result::Ok;
    if (IsCompressedTrueType(record->FilePath)) return result::CompressedTrueType;
    if (r.Flags & record_flags::OnRemovableDrive) {
      int32_t answer = PromptForDisk(*record, record->FilePath, promptText);
      if (answer != 0) return answer;
    }
    if (LoadFontResource(record->FilePath) == 0)
      return FileExists(record->FilePath) ? result::InstallFailed : result::FontFileMissing;
    if (unregistered) return result::Ok;
    WriteFontsEntry(FontsEntryName(*record).c_str(), record->FilePath);
    return result::Ok;
  });
}

int32_t RemoveTrueTypeFace(FontFileRecord* record, uint32_t unregistered) {
  return Guarded<int32_t>(result::InstallFailed, [&]() -> int32_t {
    ForgetProcessFont(*record);
    if (IsCompressedTrueType(record->FilePath)) return result::CompressedTrueType;
    if (UnloadFontResourceFully(record->FilePath, kMaxUnloads) == 0) {
      // The system had nothing loaded from the record's path: try the file it registered.
      FindRegisteredFile(record);
      if (record->FilePath[0]) {
        UnloadFontResourceFully(record->FilePath, kMaxUnloads);
        // Only a font-resource stub is deleted, never the font file it stood for.
        if (HasExtension(record->FilePath, ".FOT")) Sys.DeleteFileA(StubToDelete(record->FilePath).c_str());
      }
    }
    if (!unregistered) DeleteFontsEntry(FontsEntryName(*record).c_str());
    return result::Ok;
  });
}
