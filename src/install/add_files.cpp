#include "install/add_files.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/fault.h"
#include "base/path.h"
#include "db/enter_record.h"
#include "db/font_database.h"
#include "fontfile/file_sizes.h"
#include "fontfile/installed_files.h"
#include "fontfile/locator.h"
#include "fontfile/truetype_file.h"
#include "fontfile/type1_file.h"
#include "install/family_drivers.h"
#include "install/fonts_key.h"
#include "install/record_text.h"
#include "install/truetype_faces.h"
#include "install/type1_faces.h"
#include "sys/files.h"
#include "sys/font_resources.h"
#include "sys/listed_faces.h"
#include "sys/registry_write.h"
#include "sys/system_fonts.h"

namespace {
bool IsFolder(const std::string& path) {
  DWORD attributes = Sys.GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The full path of a file, letter case folded as the system folds it; empty when it
// cannot be made.
std::string FoldedFullPath(const char* path) {
  char full[kMaxPath];
  DWORD n = Sys.GetFullPathNameA(path, sizeof full, full, nullptr);
  if (n == 0 || n >= sizeof full) return std::string();
  SystemCodec().lowerInPlace(full, n);
  return std::string(full, n);
}

bool SameFile(const char* a, const char* b) {
  std::string fa = FoldedFullPath(a);
  return !fa.empty() && fa == FoldedFullPath(b);
}

// Copies the file path names into folder (ending in a backslash) and points path at the
// copy. A file that stands at its target already is left alone.
bool CopyInto(const char* folder, char* path) {
  PathParts parts;
  char target[kMaxPath];
  if (!path[0] || !SplitPath(path, &parts) || !JoinPath(target, folder, parts.name, parts.extension)) return false;
  if (!SameFile(path, target) && !Sys.CopyFileA(path, target, FALSE)) return false;
  std::memcpy(path, target, sizeof target);
  return true;
}

bool ReadFont(FontFileRecord* record) {
  uint8_t code = record->Record.FormatCode;
  if (IsType1Code(code)) return ReadType1Metrics(record);
  return ReadTrueTypeFile(record);
}

// Enters one face (noted in edits).
int32_t EnterFace(FontFileRecord* face, RecordEdits* edits) {
  int32_t r = EnterFontRecord(face);
  if (r == 0) {
    edits->emplace_back();
    edits->back().entered = *face;
  }
  return r;
}

// The work of one path after it was identified (and copied): read, enter (noted in edits),
// install. Every face of a collection is entered, and its file installed once.
int32_t ReadEnterInstall(FontFileRecord* record, uint32_t install, uint32_t enter, RecordEdits* edits) {
  uint8_t code = record->Record.FormatCode;
  if (!IsType1Code(code) && !IsTrueTypeCode(code)) return result::NotAFontFile;
  if (!ReadFont(record)) return result::UnreadableFont;
  std::vector<FontFileRecord> faces;
  if (IsTrueTypeCode(code)) faces = CollectionFaces(record->FilePath);
  if (faces.empty()) faces.push_back(*record);
  int32_t r = result::Ok;
  if (enter)
    for (FontFileRecord& face : faces) {
      face.Record.Flags = record->Record.Flags;
      const int32_t entered = EnterFace(&face, edits);
      if (r == result::Ok) r = entered;
    }
  if (r == 0 && install) r = InstallAddedFace(&faces.front());
  *record = faces.front();
  return r;
}

// The registration of a face that is taken away, kept so that it can be put back.
struct Registration {
  FontsEntryPlace place;
  char value[kMaxPath] = {0};  // as the key holds it: a path, or a name in the Fonts folder
};

// Puts the registration of face back as it stood, and loads its file again when the face
// is no longer listed.
void PutBack(const Registration& old, const FontFileRecord& face) {
  WriteRegistryText(old.place.root, FontPlaces().FontsRegistryKey.c_str(), old.place.valueName.c_str(), old.value);
  if (IsRecordInstalled(face)) return;
  char file[kMaxPath];
  CopyText(file, old.value, kMaxPath - 1);
  ResolveBareFileName(file);
  LoadFontResource(file);
}

// A TrueType or OpenType face installed in place of the listed face old names (of the same
// family, weight, italic state and format): the old one is taken away, then the new file
// installed. The face stays registered somewhere whatever fails: when the old face is still
// listed after its removal (the system would not unload its file), the new file is loaded
// and registered all the same; when the new file cannot be installed, the old registration
// is put back. 0, or the installer's code (the old face then stays as it was registered).
int32_t InstallInPlaceOf(FontFileRecord* record, FontFileRecord* old) {
  const FontRecord& r = record->Record;
  const std::string family = FamilyOf(r), full = FullNameOf(*old), style = StyleNameOf(*old);
  Registration registered;
  uint32_t size = kMaxPath;
  const bool wasRegistered = FindFontsEntry(full.c_str(), family.c_str(), style.c_str(), registered.value, &size,
                                            FontsEntryKind::TrueType, &registered.place);
  if (wasRegistered) {
    CopyText(old->FilePath, registered.value, kMaxPath - 1);
    RemoveTrueTypeFace(old, 0);
  }
  int32_t code;
  if (!IsRecordInstalled(*record)) {
    code = InstallTrueTypeFace(record, 0, nullptr);
  } else if (IsCompressedTrueType(record->FilePath)) {
    code = result::CompressedTrueType;
  } else if (LoadFontResource(record->FilePath) == 0) {
    code = FileExists(record->FilePath) ? result::InstallFailed : result::FontFileMissing;
  } else {
    // The installer would take the old face, still listed, for this one and register nothing.
    WriteFontsEntry(FontsValueNameOf(*record).c_str(), record->FilePath);
    code = result::Ok;
  }
  if (code != result::Ok && wasRegistered) PutBack(registered, *record);
  return code;
}
}  // namespace

bool EnsureFolder(const char* folder) {
  return Guarded(false, [&] {
    std::string path = folder;
    if (path.size() > 3 && path.back() == '\\') path.pop_back();
    if (IsFolder(path)) return true;
    // A network path keeps its leading backslashes; the pieces are the rest.
    size_t lead = path.find_first_not_of('\\');
    if (lead == std::string::npos) return false;
    std::vector<std::string> pieces;
    for (size_t at = lead; at < path.size();) {
      size_t end = path.find('\\', at);
      if (end == std::string::npos) end = path.size();
      if (end > at) pieces.push_back(path.substr(at, end - at));
      at = end + 1;
    }
    if (pieces.empty()) return false;
    std::string prefix = path.substr(0, lead) + pieces[0];
    size_t next = 1;
    if (pieces.size() > 1) prefix += "\\" + pieces[next++];
    for (;;) {
      if (!IsFolder(prefix)) {
        // Missing, or a file of that name in the way: either way it must become a folder.
        if (!Sys.CreateDirectoryA(prefix.c_str(), nullptr) && !IsFolder(prefix)) return false;
        if (!IsFolder(prefix)) return false;
      }
      if (next >= pieces.size()) return true;
      prefix += "\\" + pieces[next++];
    }
  });
}

int32_t CopyFontFiles(const char* folder, FontFileRecord* record) {
  return Guarded<int32_t>(result::Fault, [&]() -> int32_t {
    char target[kMaxPath];
    CopyText(target, folder, kMaxPath - 1);
    AddTrailingBackslash(target);
    if (!CopyInto(target, record->FilePath)) return result::CopyFailed;
    uint8_t code = record->Record.FormatCode;
    if (code & format_code::Type1Group) {
      if (!CopyInto(target, record->OutlinePath)) return result::CopyFailed;
      // Both files now lie in one folder.
      record->Record.Flags &= uint8_t(~record_flags::OutlineInParentFolder);
    }
    if (code == format_code::Type1MultipleMaster && !CopyInto(target, record->MultipleMasterPath))
      return result::CopyFailed;
    return result::Ok;
  });
}

int32_t InstallAddedFace(FontFileRecord* record) {
  return Guarded<int32_t>(result::Fault, [&]() -> int32_t {
    const FontRecord& r = record->Record;
    if (!IsRecordInstalled(*record))
      return IsTrueTypeCode(r.FormatCode) ? InstallTrueTypeFace(record, 0, nullptr) : InstallType1Face(record, 0, nullptr);
    // The face it replaces: found by its names, not by a file.
    FontFileRecord old;
    std::memset(&old, 0, sizeof old);
    std::memcpy(old.Record.FamilyName, r.FamilyName, sizeof old.Record.FamilyName);
    std::memcpy(old.FullName, record->FullName, sizeof old.FullName);
    old.Record.Weight = r.Weight;
    old.Record.Italic = r.Italic;
    old.Record.FormatCode = r.FormatCode;
    if (!IsTrueTypeCode(r.FormatCode)) {
      RemoveType1Face(&old, 0);
      return InstallType1Face(record, 0, nullptr);
    }
    std::memcpy(old.StyleName, record->StyleName, sizeof old.StyleName);
    return InstallInPlaceOf(record, &old);
  });
}

int32_t AddFontFiles(const char* pathList, char* destination, uint32_t install, uint32_t enter,
                     ProgressCallback progress, uint32_t value) {
  return Guarded<int32_t>(result::Fault, [&]() -> int32_t {
    char folder[kMaxPath] = {0};
    if (destination) {
      // The caller's buffer receives the backslash too, as callers expect to see it.
      AddTrailingBackslash(destination);
      CopyText(folder, destination, kMaxPath - 1);
      if (!EnsureFolder(folder)) return result::CopyFailed;
    }
    // The faces entered, made again on the file at the write-back when another process
    // wrote it meanwhile (the callback runs without the database's lock).
    RecordEdits edits;
    for (const char* path = pathList; path && *path; path += std::strlen(path) + 1) {
      uint32_t size = 0;
      // A fault with one path is that path's result; the others are still handled.
      int32_t r = FaultGuard<int32_t>(result::Fault, [&]() -> int32_t {
        FontFileRecord record;
        std::memset(&record, 0, sizeof record);
        int32_t code = IdentifyFontFile(path, &record);
        if (code == 0 && destination) {
          code = CopyFontFiles(folder, &record);
          size = FontFileSetSize(record);
        }
        if (code == 0 && (enter || install)) code = ReadEnterInstall(&record, install, enter, &edits);
        return code;
      });
      if (progress && progress(path, r, size, value) == 0) return result::AddingStopped;
    }
    if (!DatabaseModified() && edits.empty()) return result::Ok;
    // Faces entered but not written are lost with the process: the call says so.
    int32_t written = WriteDatabaseWith(edits);
    return edits.empty() ? result::Ok : written;
  });
}
