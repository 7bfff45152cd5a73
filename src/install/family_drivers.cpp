#include "install/family_drivers.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/fault.h"
#include "base/path.h"
#include "base/record_rules.h"
#include "base/text.h"
#include "base/weight.h"
#include "db/font_database.h"
#include "fontfile/installed_files.h"
#include "fontfile/truetype_file.h"
#include "install/fonts_key.h"
#include "install/record_text.h"
#include "install/truetype_faces.h"
#include "install/type1_faces.h"
#include "sys/font_resources.h"
#include "sys/listed_faces.h"
#include "sys/type1_bridge.h"

namespace {

// Tells the Type 1 manager of a batch before its first Type 1 change, once per call; at
// the end either the manager hears that the batch ended or the system is told of the change.
struct ChangeBracket {
  bool open = false;
  void OpenFor(const FontRecord& representative) {
    if (open || !(representative.FormatCode & format_code::Type1Group) || !Type1ManagerPresent()) return;
    AtmBeginFontChange();
    open = true;
  }
  void Close(uint32_t unregistered) {
    if (open)
      AtmEndFontChange();
    else if (!unregistered)
      BroadcastFontChange();
  }
};

bool InFamily(const FontRecord& r, const FontRecord& representative) {
  return r.FamilyKey == representative.FamilyKey && r.FormatCode == representative.FormatCode && !IsShelved(r);
}

// The base family of a multiple-master instance: its name up to its first "_", and the
// first record of that family in the multiple-master format.
bool MultipleMasterBase(const FontFileRecord& instance, std::string* baseName, FontRecord* representative) {
  std::string family = FamilyOf(instance);
  size_t underscore = family.find('_');
  if (underscore == std::string::npos) return false;
  *baseName = family.substr(0, underscore);
  const FontRecord* base = RecordAt(FindRecordByKey(FamilyKey(baseName->c_str()), format_code::Type1MultipleMaster));
  if (!base) return false;
  *representative = *base;
  return true;
}

// Installs the base family of a multiple-master instance and gives the outline file of
// its face of weight 400 with the instance's italic state, which the instance is
// installed with. False when there is none or its installation failed.
bool InstallMultipleMasterBase(const FontFileRecord& instance, uint32_t unregistered, std::string* outlinePath) {
  std::string baseName;
  FontRecord representative;
  if (!MultipleMasterBase(instance, &baseName, &representative)) return false;
  if (InstallFamilyRecords(representative, unregistered, nullptr) != 0) return false;
  long face = FindFace(baseName.c_str(), format_code::Type1MultipleMaster, 400, instance.Record.Italic);
  if (face == kNoRecord) return false;
  FontFileRecord expanded;
  if (!ExpandRecord(face, &expanded)) return false;
  *outlinePath = expanded.OutlinePath;
  return true;
}

// One face of a family with the installer of its format; a face of another format is
// passed over (kNotInstalled).
constexpr int32_t kNotInstalled = 1;
int32_t InstallFace(FontFileRecord* working, uint32_t unregistered, const char* promptText) {
  uint8_t code = working->Record.FormatCode;
  if (IsType1Code(code)) return InstallType1Face(working, unregistered, promptText);
  if (IsTrueTypeCode(code)) return InstallTrueTypeFace(working, unregistered, promptText);
  return kNotInstalled;
}

void RemoveListedType1Face(const ListedFace& face) {
  const LOGFONTA& lf = face.font.elfLogFont;
  AtmFaceQuery query;
  std::memset(&query, 0, sizeof query);
  CopyText(query.FaceName, lf.lfFaceName, sizeof query.FaceName - 1);
  query.Style = (IsBoldWhenListed(lf.lfWeight) ? atm_flags::Bold : 0) | (lf.lfItalic ? atm_flags::Italic : 0);
  AtmPathAnswer answer;
  std::memset(&answer, 0, sizeof answer);
  if (AtmGetFontPaths(&query, &answer) != 0) return;
  FontFileRecord working;
  std::memset(&working, 0, sizeof working);
  CopyText(working.FilePath, answer.Paths[1], kMaxPath - 1);
  CopyText(working.OutlinePath, answer.Paths[0], kMaxPath - 1);
  CopyText(working.MultipleMasterPath, answer.Paths[2], kMaxPath - 1);
  CopyText(working.Record.FamilyName, lf.lfFaceName, sizeof working.Record.FamilyName - 1);
  working.Record.Weight = static_cast<uint16_t>(lf.lfWeight);
  working.Record.Italic = lf.lfItalic ? 1 : 0;
  RemoveType1Face(&working, 0);
}

bool CollectionsHoldOtherFamilies(const std::vector<std::string>& files, const FontRequest* requests,
                                  int32_t count);

// Removal looks for the "(TrueType)" entry of a listed face first, whatever its kind. A
// collection that holds a family none of the requests names is left as it is (false).
bool RemoveListedTrueTypeFace(const ListedFace& face, const FontRequest* requests, int32_t count) {
  FontFileRecord working;
  std::memset(&working, 0, sizeof working);
  CopyText(working.Record.FamilyName, face.font.elfLogFont.lfFaceName, sizeof working.Record.FamilyName - 1);
  CopyText(working.FullName, reinterpret_cast<const char*>(face.font.elfFullName), sizeof working.FullName - 1);
  CopyText(working.StyleName, reinterpret_cast<const char*>(face.font.elfStyle), sizeof working.StyleName - 1);
  std::string family = FamilyOf(working), full = FullNameOf(working), style = StyleNameOf(working);
  if (!FindRegisteredFile(full.c_str(), family.c_str(), style.c_str(), FontsEntryKind::TrueType, working.FilePath))
    return true;
  if (CountTrueTypeFaces(working.FilePath) >= 2 &&
      CollectionsHoldOtherFamilies({std::string(working.FilePath)}, requests, count))
    return false;
  RemoveTrueTypeFace(&working, 0);
  return true;
}

// The collection files that the family's TrueType and OpenType records lie in, each once.
std::vector<std::string> CollectionFilesOf(const FontRecord& representative) {
  std::vector<std::string> files;
  for (size_t i = 0; i < RecordCount(); ++i) {
    const FontRecord* r = RecordAt(long(i));
    // A removable drive may hold no medium: its files are not looked into.
    if (!r || !InFamily(*r, representative) || !IsTrueTypeCode(r->FormatCode) ||
        (r->Flags & record_flags::OnRemovableDrive))
      continue;
    char path[kMaxPath] = {0};
    if (!RecordPaths(long(i), path, nullptr, nullptr) || CountTrueTypeFaces(path) < 2) continue;
    const uint32_t key = FamilyKey(path);
    bool seen = false;
    for (const std::string& f : files) seen = seen || FamilyKey(f.c_str()) == key;
    if (!seen) files.push_back(path);
  }
  return files;
}

// True when one of the collections holds a listed face of a family that none of the
// requests names: removing the file would take that family away too.
bool CollectionsHoldOtherFamilies(const std::vector<std::string>& files, const FontRequest* requests,
                                  int32_t count) {
  for (const std::string& file : files)
    for (const FontFileRecord& face : CollectionFaces(file.c_str())) {
      bool named = false;
      for (int32_t i = 0; i < count && !named; ++i)
        named = FamilyKey(FamilyOf(requests[i]).c_str()) == face.Record.FamilyKey;
      if (!named && IsRecordInstalled(face)) return true;
    }
  return false;
}

// A request's family name as a text; empty when the request names none that fits.
std::string RequestFamily(const FontRequest& request) { return FamilyOf(request); }
}  // namespace

int32_t InstallType1Face(FontFileRecord* record, uint32_t unregistered, const char* promptText) {
  return Guarded<int32_t>(result::InstallFailed, [&]() -> int32_t {
    int32_t ready = PrepareType1Face(record, promptText);
    if (ready != kType1FaceReady) return ready;
    // An instance is installed with the outline of its base font, installed first.
    std::string baseOutline;
    bool haveBase = record->Record.FormatCode == format_code::Type1Pss &&
                    InstallMultipleMasterBase(*record, unregistered, &baseOutline);
    return AddType1Face(record, unregistered, haveBase ? baseOutline.c_str() : nullptr);
  });
}

int32_t InstallFamilyRecords(const FontRecord& representative, uint32_t unregistered, const char* promptText) {
  return Guarded<int32_t>(result::Fault, [&]() -> int32_t {
    bool failed = false;
    // By position: the records stay where they are while faces are installed.
    for (size_t i = 0; i < RecordCount(); ++i) {
      const FontRecord* r = RecordAt(long(i));
      if (!r || !InFamily(*r, representative)) continue;
      FontFileRecord working;
      if (!ExpandRecord(long(i), &working)) {
        failed = true;
        continue;
      }
      int32_t answer = InstallFace(&working, unregistered, promptText);
      if (answer == kNotInstalled) continue;
      if (answer == result::DiskPromptCancelled) return answer;
      if (answer == 0)
        SetInstalledByLibrary(long(i), 1);
      else
        failed = true;
    }
    return failed ? result::RequestsFailed : result::Ok;
  });
}

int32_t RemoveFamilyRecords(const FontRecord& representative, uint32_t unregistered) {
  return Guarded<int32_t>(result::Fault, [&]() -> int32_t {
    for (size_t i = 0; i < RecordCount(); ++i) {
      const FontRecord* r = RecordAt(long(i));
      if (!r || !InFamily(*r, representative)) continue;
      FontFileRecord working;
      if (!ExpandRecord(long(i), &working)) continue;
      int32_t answer;
      uint8_t code = working.Record.FormatCode;
      if (IsType1Code(code))
        answer = RemoveType1Face(&working, unregistered);
      else if (IsTrueTypeCode(code))
        answer = RemoveTrueTypeFace(&working, unregistered);
      else
        continue;
      if (answer == 0) SetInstalledByLibrary(long(i), 0);
    }
    return result::Ok;
  });
}

// False when a face was left because its collection holds a family the requests do not name.
bool RemoveSystemFaces(const char* familyName, uint8_t formatCode, const FontRequest* requests, int32_t count) {
  // Listed first, removed afterwards: the list must not change under the enumeration. A
  // listing that ran out of memory removes nothing.
  std::vector<ListedFace> faces;
  if (!ListFamilyFaces(familyName, 0, &faces)) return true;
  bool allRemoved = true;
  for (const ListedFace& face : faces) {
    uint8_t kind = RemovalKindOf(face.fontType, face.metrics.ntmFlags);
    if (kind == 0 || kind != formatCode) continue;
    // A fault with one face passes over that face.
    Guarded(false, [&] {
      if (kind == kType1Kind)
        RemoveListedType1Face(face);
      else if (!RemoveListedTrueTypeFace(face, requests, count))
        allRemoved = false;
      return true;
    });
  }
  return allRemoved;
}

uint8_t SystemFamilyKind(const char* familyName) {
  std::vector<ListedFace> faces;
  if (!ListFamilyFaces(familyName, 1, &faces)) throw std::bad_alloc();
  return faces.empty() ? 0 : FamilyKindOf(faces[0]);
}

int32_t InstallFamilies(FontRequest* requests, int32_t count, uint32_t unregistered, const char* promptText) {
  return Guarded<int32_t>(result::Fault, [&]() -> int32_t {
    bool failed = false;
    ChangeBracket bracket;
    for (int32_t i = 0; i < count; ++i) {
      FontRequest& request = requests[i];
      if (RequestFamily(request).empty()) {
        request.Result = result::NoFamilyName;
        failed = true;
        continue;
      }
      const FontRecord* found = RecordAt(FindRecordForRequest(request));
      if (!found) {
        request.Result = result::NoMatch;
        continue;
      }
      FontRecord representative = *found;
      bracket.OpenFor(representative);
      int32_t answer = InstallFamilyRecords(representative, unregistered, promptText);
      request.Result = answer == 0 ? result::Ok : result::RequestsFailed;
      if (answer != 0) failed = true;
    }
    bracket.Close(unregistered);
    return failed ? result::RequestsFailed : result::Ok;
  });
}

int32_t RemoveFamilies(FontRequest* requests, int32_t count, uint32_t unregistered) {
  return Guarded<int32_t>(result::Fault, [&]() -> int32_t {
    bool failed = false;
    ChangeBracket bracket;
    // Every kind the system is asked for is found before anything is removed: removing one
    // family of a collection takes the others' faces off the list.
    for (int32_t i = 0; i < count; ++i)
      if (requests[i].FormatCode == format_code::Any)
        requests[i].FormatCode = SystemFamilyKind(RequestFamily(requests[i]).c_str());
    for (int32_t i = 0; i < count; ++i) {
      FontRequest& request = requests[i];
      std::string family = RequestFamily(request);
      if ((request.FormatCode & format_code::Type1Group) && !Type1ManagerPresent()) {
        request.Result = result::Type1ManagerAbsent;
        failed = true;
        continue;
      }
      if (family.empty()) {
        request.Result = result::NoFamilyName;
        failed = true;
        continue;
      }
      const FontRecord* found = RecordAt(FindRecordForRequest(request));
      if (!found) {
        if (request.FormatCode & (format_code::TrueTypeGroup | format_code::OpenTypeGroup)) {
          const bool removed = RemoveSystemFaces(family.c_str(), request.FormatCode, requests, count);
          request.Result = removed ? result::Ok : result::CollectionInUse;
          if (!removed) failed = true;
        } else {
          request.Result = result::NoMatch;
        }
        continue;
      }
      FontRecord representative = *found;
      // A font resource is a whole file: a collection that holds other installed families
      // is left as it is.
      const std::vector<std::string> collections = CollectionFilesOf(representative);
      if (CollectionsHoldOtherFamilies(collections, requests, count)) {
        request.Result = result::CollectionInUse;
        failed = true;
        continue;
      }
      bracket.OpenFor(representative);
      request.Result = RemoveFamilyRecords(representative, unregistered);
      RemoveSystemFaces(family.c_str(), request.FormatCode, requests, count);
      // The collection's last family: the file's values go, whichever form they stand in.
      if (!unregistered)
        for (const std::string& file : collections) DeleteFontsEntriesOf(file.c_str());
      if (request.Result != 0) failed = true;
    }
    bracket.Close(unregistered);
    return failed ? result::RequestsFailed : result::Ok;
  });
}
