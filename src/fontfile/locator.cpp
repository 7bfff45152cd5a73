#include "fontfile/locator.h"

#include <cstring>

#include "base/path.h"
#include "da3zor_fdb.h"
#include "base/text.h"
#include "sys/files.h"

namespace {

// A path built from parts; empty (and so never found) when it exceeds 259 characters.
struct BuiltPath {
  char text[kMaxPath];
};
BuiltPath Build(const char* a, const char* b, const char* c, const char* d = "", const char* e = "") {
  BuiltPath p;
  JoinPath(p.text, a, b, c, d, e);
  return p;
}

bool Exists(const BuiltPath& p) { return p.text[0] && FileExists(p.text); }

// The metrics file in a subfolder (one level down) of the file's folder. The folder is
// listed through a pattern that names it, so the process's current directory, on which
// the caller's relative paths depend, stays as it was.
bool FindMetricsInSubfolders(const PathParts& parts, BuiltPath* found) {
  BuiltPath pattern = Build(parts.drive, parts.folder, "*.*");
  if (!pattern.text[0]) return false;  // too long to name a folder whose entries could be built

  WIN32_FIND_DATAA entry;
  UniqueFind find(Sys.FindFirstFileA(pattern.text, &entry));
  if (!find) return false;
  const BuiltPath file = Build(parts.name, ".pfm", "");
  do {
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || entry.cFileName[0] == '.') continue;
    entry.cFileName[sizeof entry.cFileName - 1] = 0;
    BuiltPath candidate = Build(parts.drive, parts.folder, entry.cFileName, "\\", file.text);
    if (Exists(candidate)) {
      *found = candidate;
      return true;
    }
  } while (Sys.FindNextFileA(find.Get(), &entry));
  return false;
}

// The outline file (".pfb", else ".pss") beside the metrics file or in its parent folder.
bool FindOutline(const PathParts& metrics, FontFileRecord* record) {
  for (const char* ext : {".pfb", ".pss"}) {
    BuiltPath outline = Build(metrics.drive, metrics.folder, metrics.name, ext);
    bool inParent = false;
    if (!Exists(outline)) {
      outline = Build(metrics.drive, metrics.folder, "..\\", metrics.name, ext);
      if (!Exists(outline)) continue;
      inParent = true;
    }
    if (inParent) record->Record.Flags |= record_flags::OutlineInParentFolder;
    DWORD n = Sys.GetFullPathNameA(outline.text, kMaxPath, record->OutlinePath, nullptr);
    if (n == 0 || n >= kMaxPath) {
      record->OutlinePath[0] = 0;
      return false;
    }
    if (std::strcmp(ext, ".pss") == 0) {
      record->Record.FormatCode = format_code::Type1Pss;
      return true;
    }
    record->Record.FormatCode = format_code::Type1;
    BuiltPath multipleMaster = Build(metrics.drive, metrics.folder, metrics.name, ".mmm");
    if (Exists(multipleMaster)) {
      record->Record.FormatCode = format_code::Type1MultipleMaster;
      std::memcpy(record->MultipleMasterPath, multipleMaster.text, kMaxPath);
    }
    return true;
  }
  return false;
}

// The code of an sfnt file's extension: TrueType for a font or a collection of them,
// OpenType for the others; 0 for any other extension. The reader decides the final code.
uint8_t SfntCodeOfExtension(const char* extension) {
  for (const char* ext : {".ttf", ".ttc"})
    if (CompareTextAsciiNoCase(extension, ext) == 0) return format_code::TrueType;
  for (const char* ext : {".otf", ".otc"})
    if (CompareTextAsciiNoCase(extension, ext) == 0) return format_code::OpenTypePS;
  return 0;
}

}  // namespace

bool IsSfntFilePath(const char* path) {
  PathParts parts;
  return std::strlen(path) < kMaxPath && SplitPath(path, &parts) && SfntCodeOfExtension(parts.extension) != 0;
}

bool ClassifyFontPath(const char* path, FontFileRecord* record) {
  // The path may be the record's own FilePath, which the search rewrites.
  char own[kMaxPath];
  if (std::strlen(path) > kMaxPath - 1) return false;
  std::strcpy(own, path);
  PathParts parts;
  if (!SplitPath(own, &parts)) return false;

  const uint8_t sfntCode = SfntCodeOfExtension(parts.extension);
  if (sfntCode) {
    record->Record.FormatCode = sfntCode;
    std::strcpy(record->FilePath, own);
    return true;
  }

  BuiltPath metrics;
  if (CompareTextAsciiNoCase(parts.extension, ".pfm") == 0) {
    std::strcpy(metrics.text, own);
  } else {
    metrics = Build(parts.drive, parts.folder, parts.name, ".pfm");
    if (!Exists(metrics) && !FindMetricsInSubfolders(parts, &metrics)) return false;
  }
  std::strcpy(record->FilePath, metrics.text);
  PathParts metricsParts;
  if (!SplitPath(metrics.text, &metricsParts)) return false;
  return FindOutline(metricsParts, record);
}

int32_t IdentifyFontFile(const char* path, FontFileRecord* record) {
  // A path that does not fit the record's field names no file the library can keep.
  if (std::strlen(path) > kMaxPath - 1) return result::NotAFontFile;
  if (path != record->FilePath) std::memmove(record->FilePath, path, std::strlen(path) + 1);
  return ClassifyFontPath(record->FilePath, record) ? result::Ok : result::NotAFontFile;
}
