#include "fontfile/installed_files.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/fault.h"
#include "base/path.h"
#include "base/text.h"
#include "base/byte_reader.h"
#include "da3zor.h"
#include "fontfile/name_table.h"
#include "fontfile/sfnt_state.h"
#include "fontfile/truetype_file.h"
#include "fontfile/vendor_table.h"
#include "sys/files.h"
#include "sys/registry.h"
#include "sys/system_fonts.h"

namespace {
constexpr uint32_t kStubPathOffset = 1024;  // where a ".FOT" stub keeps the TrueType path
const HKEY kFontsRoots[] = {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER};

// Reads one value of an open key as text into out. A value that is empty, or that does
// not fit out together with its NUL, counts as absent.
bool QueryFontsValue(const RegistryKeyReader& key, const std::string& name, char* out, uint32_t* size) {
  if (*size < 2) return false;
  std::string value(*size, '\0');
  long got = key.ReadValue(name.c_str(), &value[0], value.size());
  if (got < 0) return false;
  // Registry text need not end in a NUL, so its length is measured within the bytes received.
  size_t n = FieldLength(value.data(), static_cast<size_t>(got));
  // The NUL needs a place too: with *size 10, nine characters fit and ten do not.
  if (n == 0 || n + 1 > *size) return false;
  std::memcpy(out, value.data(), n);
  out[n] = 0;
  *size = static_cast<uint32_t>(n + 1);
  return true;
}

// The value names a face may stand under, in the order they are asked for.
std::vector<std::string> FontsEntryNames(const char* fullName, const char* familyName, const char* styleName,
                                         FontsEntryKind kind) {
  const char* trueType = "(TrueType)";
  const char* openType = "(OpenType)";
  const char* first = kind == FontsEntryKind::OpenType ? openType : trueType;
  const char* second = kind == FontsEntryKind::OpenType ? trueType : openType;
  std::vector<std::string> names;
  // Both names with the kind's own suffix come before either name with the other one. For
  // TrueType, "Arial Bold", "Arial" and "Bold" give "Arial Bold (TrueType)" twice, then "Arial
  // Bold (OpenType)" twice.
  for (const char* suffix : {first, second}) {
    names.push_back(std::string(fullName) + " " + suffix);
    names.push_back(std::string(familyName) + " " + styleName + " " + suffix);
  }
  return names;
}

// A value of the form Windows registers a collection under, one value for its file: the
// faces' full names joined by " & ", a blank and the suffix. True when fullName is one of
// them (letter case folded as the records' keys fold it).
bool JoinedNameHolds(const std::string& valueName, const std::string& fullName, const char* suffix) {
  const std::string tail = std::string(" ") + suffix;
  if (valueName.size() <= tail.size() || valueName.find(" & ") == std::string::npos) return false;
  if (ListedNameKey(valueName.substr(valueName.size() - tail.size()).c_str()) != ListedNameKey(tail.c_str()))
    return false;
  const std::string faces = valueName.substr(0, valueName.size() - tail.size());
  const uint32_t wanted = ListedNameKey(fullName.c_str());
  for (size_t from = 0;;) {
    size_t to = faces.find(" & ", from);
    if (ListedNameKey(faces.substr(from, to == std::string::npos ? std::string::npos : to - from).c_str()) == wanted)
      return true;
    if (to == std::string::npos) return false;
    from = to + 3;
  }
}

// The value of an open key whose joined name holds fullName, in the suffixes' order.
bool FindJoinedValue(const RegistryKeyReader& key, const char* fullName, FontsEntryKind kind, char* out,
                     uint32_t* size, std::string* valueName) {
  if (!fullName[0] || *size < 2) return false;
  const char* suffixes[2] = {"(TrueType)", "(OpenType)"};
  if (kind == FontsEntryKind::OpenType) std::swap(suffixes[0], suffixes[1]);
  std::vector<std::pair<std::string, std::string>> joined;
  std::string name, data;
  for (unsigned long i = 0; key.ValueAt(i, &name, &data); ++i)
    if (name.find(" & ") != std::string::npos) joined.emplace_back(name, data);
  for (const char* suffix : suffixes)
    for (const auto& value : joined) {
      if (!JoinedNameHolds(value.first, fullName, suffix)) continue;
      if (value.second.empty() || value.second.size() + 1 > *size) continue;
      std::memcpy(out, value.second.c_str(), value.second.size() + 1);
      *size = static_cast<uint32_t>(value.second.size() + 1);
      *valueName = value.first;
      return true;
    }
  return false;
}

// out must hold kMaxPath bytes. A path that is too long is refused, not cut, because a shortened
// path would name a different file.
bool CopyPath(char* out, const char* path) {
  size_t n = strnlen(path, kMaxPath);
  if (n >= kMaxPath) return false;
  std::memcpy(out, path, n + 1);
  return true;
}

// The Fonts folder's file of that name, or what the search path finds, into out.
bool LocateByName(const char* nameAndExtension, char* out) {
  if (!*nameAndExtension) return false;
  char candidate[kMaxPath];
  if (JoinPath(candidate, FontPlaces().FontsFolder.c_str(), nameAndExtension) && FileExists(candidate))
    return CopyPath(out, candidate);
  char found[kMaxPath] = {0};
  DWORD n = Sys.SearchPathA(nullptr, nameAndExtension, nullptr, sizeof found, found, nullptr);
  // SearchPathA returns the length without the NUL on success, but the size it needs when the
  // buffer is too small, so a large n also means that nothing usable was found.
  if (n == 0 || n >= sizeof found) return false;
  return CopyPath(out, found);
}

// The name and extension of path, when it splits.
bool NameOf(const char* path, char* out) {
  PathParts parts;
  return SplitPath(path, &parts) && JoinPath(out, parts.name, parts.extension);
}

// Tries the path as given first. The second try drops any folder and looks up the name and
// extension alone, so a stub that is no longer in its stated folder can still be found.
FileSource OpenStub(const char* path) {
  FileSource file = OpenFileSource(path);
  if (file) return file;
  char name[kMaxPath], elsewhere[kMaxPath];
  if (!NameOf(path, name) || !LocateByName(name, elsewhere)) return FileSource();
  return OpenFileSource(elsewhere);
}
}  // namespace

bool FindFontsEntry(const char* fullName, const char* familyName, const char* styleName, char* out,
                    uint32_t* size, FontsEntryKind kind, FontsEntryPlace* place) {
  const std::vector<std::string> names = FontsEntryNames(fullName, familyName, styleName, kind);
  const uint32_t room = *size;
  for (HKEY root : kFontsRoots) {
    RegistryKeyReader key(root, FontPlaces().FontsRegistryKey.c_str());
    if (!key.IsOpen()) continue;
    for (const std::string& name : names) {
      if (room) out[0] = 0;
      uint32_t got = room;
      if (QueryFontsValue(key, name, out, &got)) {
        *size = got;
        if (place) {
          place->root = root;
          place->valueName = name;
        }
        return true;
      }
    }
    // The faces of a collection, registered as one value for the file.
    uint32_t got = room;
    std::string joined;
    if (FindJoinedValue(key, fullName, kind, out, &got, &joined)) {
      *size = got;
      if (place) {
        place->root = root;
        place->valueName = joined;
      }
      return true;
    }
  }
  return false;
}

std::string FontsEntryName(const char* fullName) { return std::string(fullName) + " (TrueType)"; }

bool FindRegisteredFile(const char* fullName, const char* familyName, const char* styleName, FontsEntryKind kind,
                        char* out, FontsEntryPlace* place) {
  uint32_t size = kMaxPath;
  out[0] = 0;
  if (FindFontsEntry(fullName, familyName, styleName, out, &size, kind, place)) return true;
  out[0] = 0;
  Sys.GetProfileStringA("fonts", FontsEntryName(fullName).c_str(), "", out, kMaxPath);
  out[kMaxPath - 1] = 0;
  return out[0] != 0;
}

bool FollowFotStub(char* path) {
  FileSource stub = OpenStub(path);
  if (!stub) return false;
  char target[kMaxPath];
  // Read into target first, so path keeps its old text when the stub turns out to be unusable.
  if (!ReadExactly(stub.source, kStubPathOffset, target, sizeof target)) return false;
  // A stub whose 260 path bytes hold no NUL names no usable file.
  if (!std::memchr(target, 0, sizeof target)) return false;
  std::memcpy(path, target, sizeof target);
  return true;
}

bool ResolveBareFileName(char* path) {
  PathParts parts;
  if (!SplitPath(path, &parts)) return false;
  if (parts.folder[0]) return true;
  char name[kMaxPath];
  if (!JoinPath(name, parts.name, parts.extension)) return false;
  // name is a separate buffer because the result is written over path.
  return LocateByName(name, path);
}

int32_t ResolveTrueTypeFile(const ENUMLOGFONTEXA* font, char* dest) {
  return Guarded<int32_t>(result::Fault, [&]() -> int32_t {
    const std::string full = FieldText(font->elfFullName), face = FieldText(font->elfLogFont.lfFaceName),
                      style = FieldText(font->elfStyle);
    char path[kMaxPath] = {0};
    if (!FindRegisteredFile(full.c_str(), face.c_str(), style.c_str(), FontsEntryKind::TrueType, path))
      return result::FileNotFound;
    if (HasExtension(path, ".FOT") && !FollowFotStub(path)) return result::FileNotFound;
    PathParts parts;
    if (!SplitPath(path, &parts)) return result::FileNotFound;
    if (parts.folder[0]) {
      if (!FileExists(path)) return result::FileNotFound;
    } else if (!ResolveBareFileName(path)) {
      return result::FileNotFound;
    }
    CopyText(dest, path, kMaxPath - 1);
    return result::Ok;
  });
}

FaceOutlines SfntFileOutlines(const char* path) {
  FileSource file = OpenFileSource(path);
  if (!file) return FaceOutlines::Unknown;
  uint8_t head[16];
  if (!ReadExactly(file.source, 0, head, 4)) return FaceOutlines::Unknown;
  uint32_t version = byte_order::U32BE(head);
  if (version == 0x74746366) {  // 'ttcf': the first face's own offset table tells
    if (!ReadExactly(file.source, 0, head, 16)) return FaceOutlines::Unknown;
    uint8_t first[4];
    if (!ReadExactly(file.source, byte_order::U32BE(head + 12), first, 4)) return FaceOutlines::Unknown;
    version = byte_order::U32BE(first);
  }
  if (version == 0x4F54544F) return FaceOutlines::PostScript;  // 'OTTO'
  if (version == 0x00010000 || version == 0x74727565) return FaceOutlines::TrueType;  // 'true'
  return FaceOutlines::Unknown;
}

RecordedFace RecordedFaceOf(const FontFileRecord& record) {
  const FontRecord& r = record.Record;
  RecordedFace face;
  CopyText(face.familyName, r.FamilyName, FieldLength(r.FamilyName, sizeof face.familyName - 1));
  face.weight = r.Weight;
  face.italic = r.Italic != 0;
  face.formatCode = r.FormatCode;
  face.fullNameKey = r.FullNameKey;
  switch (r.FormatCode) {
    case format_code::OpenTypePS: face.outlines = FaceOutlines::PostScript; break;
    case format_code::Type1:
    case format_code::Type1MultipleMaster:
    case format_code::Type1Pss: face.outlines = FaceOutlines::Type1; break;
    case format_code::TrueType:
    case format_code::OpenTypeTT: {
      // A removable drive may hold no medium: it is not asked for a check.
      if (r.Flags & record_flags::OnRemovableDrive) break;
      char path[kMaxPath];
      CopyText(path, record.FilePath, FieldLength(record.FilePath, kMaxPath - 1));
      face.outlines = path[0] ? SfntFileOutlines(path) : FaceOutlines::Unknown;
      break;
    }
    default: break;
  }
  return face;
}

bool ReadListedFaceNames(const LOGFONTA& listed, const char* fullName, FontFileRecord* out) {
  std::memset(out, 0, sizeof *out);
  std::vector<uint8_t> table;
  if (!ReadListedFontTable(listed, fullName, kNameTableTag, &table)) return false;
  MemoryBytes bytes{table.data(), static_cast<uint32_t>(table.size())};
  SfntReadState state;
  return ReadNameTable(MemorySource(&bytes), 0, bytes.size, SystemReaderEnv(), out, &state);
}

std::vector<FontFileRecord> CollectionFaces(const char* path) {
  std::vector<FontFileRecord> faces;
  const uint32_t count = CountTrueTypeFaces(path);
  if (count < 2) return faces;
  for (uint32_t n = 0; n < count; ++n) {
    FontFileRecord face;
    std::memset(&face, 0, sizeof face);
    CopyText(face.FilePath, path, kMaxPath - 1);
    if (ReadTrueTypeFace(&face, n)) faces.push_back(face);
  }
  return faces;
}

std::string CollectionEntryName(const std::vector<FontFileRecord>& faces) {
  std::string names;
  for (const FontFileRecord& face : faces) {
    if (!names.empty()) names += " & ";
    names += FieldText(face.FullName);
  }
  return FontsEntryName(names.c_str());
}

bool CollectionListsFace(const std::vector<FontFileRecord>& faces, uint32_t familyKey) {
  for (const FontFileRecord& face : faces)
    if ((familyKey == 0 || face.Record.FamilyKey != familyKey) && IsRecordInstalled(face)) return true;
  return false;
}

int IsRecordInstalled(const FontFileRecord& record) {
  return Guarded<int>(0, [&] {
    const RecordedFace face = RecordedFaceOf(record);
    std::vector<ListedFace> undecided;
    if (IsFaceInstalled(face, &undecided)) return 1;
    for (const ListedFace& listed : undecided) {
      FontFileRecord names;
      const std::string full = FieldText(listed.font.elfFullName);
      if (ReadListedFaceNames(listed.font.elfLogFont, full.c_str(), &names) &&
          ListedNameKey(names.FullName) == face.fullNameKey)
        return 1;
    }
    return 0;
  });
}
