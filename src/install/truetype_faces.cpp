#include "install/truetype_faces.h"

#include <cstring>
#include <string>
#include <vector>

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

// The file the system registered for the face, the "(TrueType)" entry first whatever the
// face's format. Empty when nothing knows it.
void FindRegisteredFileOf(FontFileRecord* record, FontsEntryPlace* place) {
  std::string full = FullNameOf(*record), family = FamilyOf(*record), style = StyleNameOf(*record);
  FindRegisteredFile(full.c_str(), family.c_str(), style.c_str(), FontsEntryKind::TrueType, record->FilePath, place);
}

// The value the face is registered under (whichever suffix and name form, in the key
// where it stands) and the library's own name for it: a value left behind would load
// the font again at the next start.
void DeleteRegistration(const FontFileRecord& record, const FontsEntryPlace& registered) {
  const std::string ownName = FontsEntryName(FullNameOf(record).c_str());
  if (registered.root && registered.valueName != ownName) DeleteFontsEntry(registered);
  DeleteFontsEntry(ownName.c_str());
}
}  // namespace

int32_t InstallTrueTypeFace(FontFileRecord* record, uint32_t unregistered, const char* promptText) {
  return Guarded<int32_t>(result::InstallFailed, [&]() -> int32_t {
    RecordProcessFont(*record);
    const FontRecord& r = record->Record;
    if (IsRecordInstalled(*record)) return result::Ok;
    if (IsCompressedTrueType(record->FilePath)) return result::CompressedTrueType;
    if (r.Flags & record_flags::OnRemovableDrive) {
      int32_t answer = PromptForDisk(*record, record->FilePath, promptText);
      if (answer != 0) return answer;
    }
    // A font resource is a whole file: a collection one of whose faces is listed is
    // installed already, and registered as one value for all its faces.
    const std::vector<FontFileRecord> collection = CollectionFaces(record->FilePath);
    if (CollectionListsFace(collection, 0)) return result::Ok;
    if (LoadFontResource(record->FilePath) == 0)
      return FileExists(record->FilePath) ? result::InstallFailed : result::FontFileMissing;
    if (unregistered) return result::Ok;
    const std::string valueName =
        collection.empty() ? FontsEntryName(FullNameOf(*record).c_str()) : CollectionEntryName(collection);
    WriteFontsEntry(valueName.c_str(), record->FilePath);
    return result::Ok;
  });
}

int32_t RemoveTrueTypeFace(FontFileRecord* record, uint32_t unregistered) {
  return Guarded<int32_t>(result::InstallFailed, [&]() -> int32_t {
    ForgetProcessFont(*record);
    if (IsCompressedTrueType(record->FilePath)) return result::CompressedTrueType;
    FontsEntryPlace registered;  // no key: not registered, or not looked up yet
    bool lookedUp = false;
    if (UnloadFontResourceFully(record->FilePath, kMaxUnloads) == 0) {
      // The system had nothing loaded from the record's path: try the file it registered.
      FindRegisteredFileOf(record, &registered);
      lookedUp = true;
      if (record->FilePath[0]) {
        UnloadFontResourceFully(record->FilePath, kMaxUnloads);
        // Only a font-resource stub is deleted, never the font file it stood for.
        if (HasExtension(record->FilePath, ".FOT")) Sys.DeleteFileA(StubToDelete(record->FilePath).c_str());
      }
    }
    if (unregistered) return result::Ok;
    if (!lookedUp) {
      FontFileRecord named = *record;
      FindRegisteredFileOf(&named, &registered);
    }
    DeleteRegistration(*record, registered);
    return result::Ok;
  });
}

std::string FontsValueNameOf(const FontFileRecord& record) {
  const std::vector<FontFileRecord> collection = CollectionFaces(record.FilePath);
  return collection.empty() ? FontsEntryName(FullNameOf(record).c_str()) : CollectionEntryName(collection);
}
