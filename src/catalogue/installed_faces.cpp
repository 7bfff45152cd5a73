#include "catalogue/installed_faces.h"

#include <cstring>
#include <string>

#include "base/path.h"
#include "base/text.h"
#include "base/weight.h"
#include "catalogue/face_memory.h"
#include "catalogue/refresh_state.h"
#include "catalogue/refused_files.h"
#include "db/enter_record.h"
#include "db/font_database.h"
#include "fontfile/installed_files.h"
#include "fontfile/sfnt_reader.h"
#include "fontfile/truetype_file.h"
#include "fontfile/type1_file.h"
#include "sys/syscalls.h"
#include "sys/system_fonts.h"
#include "sys/type1_bridge.h"

namespace {


// Reads the face's files unless they were refused before and have not changed since;
// a refusal is remembered.
template <typename Read>
bool ReadUnlessRefused(FontFileRecord* record, Read&& read, const std::string& face = std::string()) {
  const char* paths[2] = {record->FilePath, record->OutlinePath};
  // One face of a collection may be refused where its neighbours are read.
  std::string key = std::string(record->FilePath) + '\n' + record->OutlinePath + '\n' + face;
  for (char& c : key) c = static_cast<char>(AsciiLower(c));
  FileIdentity identity = IdentifyFiles(paths, 2);
  if (WasRefused(key, identity)) return false;
  if (read(record)) return true;
  RememberRefused(key, identity);
  return false;
}

// Enters record. When the records change, what the refresh recognised so far may no
// longer hold (a face it found no record for may have one now).
int32_t EnterListedRecord(FontFileRecord* record) {
  const uint32_t before = RecordsVersion();
  const int32_t code = EnterFontRecord(record);
  if (RecordsVersion() != before) NoteRecordsChangedByRefresh();
  return code;
}

// Marks and counts the record that entering stored (entering cleared its Discarded bit).
void CountEntered(const FontFileRecord& entered) {
  long stored = entered.Record.RecordIndex;
  if (!RecordAt(stored)) return;
  MarkListedFace(stored);
  ++Refresh.ChangeCount;
}

// The registered file of a TrueType face, under its names as the face carries them.
bool RegisteredFile(const ENUMLOGFONTEXA* face, uint32_t ntmFlags, char* path) {
  const std::string full = FieldText(face->elfFullName), family = FieldText(face->elfLogFont.lfFaceName),
                    style = FieldText(face->elfStyle);
  FontsEntryKind kind = (ntmFlags & NTM_PS_OPENTYPE) ? FontsEntryKind::OpenType : FontsEntryKind::TrueType;
  return FindRegisteredFile(full.c_str(), family.c_str(), style.c_str(), kind, path);
}

// The file of a TrueType face: the registered entry, through its ".FOT" stub, a bare name
// resolved in the Fonts folder or along the search path. *rememberable turns false when
// the answer rests on what the refresh's look does not see: a stub's bytes (and the
// current folder a bare stub name is opened in), or the folders of the search path.
DiscoveredFile LocateTrueTypeFile(const ENUMLOGFONTEXA* face, const ENUMLOGFONTEXA* english, uint32_t ntmFlags,
                                  bool* rememberable) {
  DiscoveredFile found;
  char path[kMaxPath] = {0};
  // A system that lists localized names may register a face under them or under its own.
  if (!RegisteredFile(face, ntmFlags, path) && !(english && RegisteredFile(english, ntmFlags, path))) return found;
  // A stub is known by its extension: a folder whose name holds ".fot" is no stub.
  if (HasExtension(path, ".FOT")) {
    *rememberable = false;
    if (!FollowFotStub(path)) return found;
  }
  PathParts parts;
  const bool bare = SplitPath(path, &parts) && !parts.folder[0];
  char inFontsFolder[kMaxPath] = {0};
  if (bare) JoinPath(inFontsFolder, FontPlaces().FontsFolder.c_str(), parts.name, parts.extension);
  if (!ResolveBareFileName(path)) {
    if (bare) *rememberable = false;  // looked for along the search path too
    return found;
  }
  if (bare && std::strcmp(path, inFontsFolder) != 0) *rememberable = false;  // found along the search path
  found.located = true;
  found.path = path;
  return found;
}

// The record that stands for the face (fullName) of a located file: the record of that
// face of the file, else any record of the file unless the file is a collection, whose
// other records are other faces. A collection is known by its name here, as systems
// register them, so that the step reads no file at every refresh.
long KnownRecordOfFile(const std::string& located, const std::string& fullName) {
  const uint32_t pathKey = FamilyKey(located.c_str());
  long known = FindRecordByFileFace(pathKey, FamilyKey(fullName.c_str()));
  if (known != kNoRecord) return known;
  const bool collection = HasExtension(located.c_str(), ".TTC") || HasExtension(located.c_str(), ".OTC");
  return collection ? kNoRecord : FindRecordByFilePath(pathKey);
}

// Enters the face (fullName) of a located file, unless a record already stands for it.
void EnterLocatedFile(const std::string& located, const std::string& fullName, uint32_t ntmFlags) {
  if (IsMarlettFile(located.c_str())) return;
  // The same file registered under another name: only its installed state changes, in
  // every database mode.
  long known = KnownRecordOfFile(located, fullName);
  if (known != kNoRecord) {
    MarkRecordInstalled(known);
    NoteListedRecord(known);
    return;
  }

  FontFileRecord record = {};
  CopyText(record.FilePath, located.c_str(), sizeof record.FilePath - 1);
  // In a collection, the face of that full name; a single font's one face.
  auto readFace = [&](FontFileRecord* r) { return ReadNamedTrueTypeFace(r, fullName.c_str()); };
  if (!ReadUnlessRefused(&record, readFace, fullName)) return;
  // The code Windows reports is set before entering, so that the names are stored as that
  // code reads them back (a full name alone; only TrueType adds a tab and the style) and an
  // earlier record of the same face and code is updated instead of doubled.
  if (ntmFlags & NTM_PS_OPENTYPE)
    record.Record.FormatCode = format_code::OpenTypePS;
  else if (ntmFlags & NTM_TT_OPENTYPE)
    record.Record.FormatCode = format_code::OpenTypeTT;
  if (EnterListedRecord(&record) != result::Ok) return;
  CountEntered(record);
}
}  // namespace

void EnterType1Face(const ENUMLOGFONTEXA* face) {
  const LOGFONTA& lf = face->elfLogFont;
  FontFileRecord record = {};
  FontRecord& r = record.Record;
  CopyText(r.FamilyName, lf.lfFaceName, FieldLength(lf.lfFaceName, sizeof r.FamilyName - 1));
  r.Weight = static_cast<uint16_t>(lf.lfWeight);
  r.Italic = lf.lfItalic ? 1 : 0;

  AtmFaceQuery query = {};
  std::memcpy(query.FaceName, r.FamilyName, sizeof query.FaceName);
  if (IsBoldWhenEntered(r.Weight)) query.Style |= atm_flags::Bold;
  if (r.Italic) query.Style |= atm_flags::Italic;
  AtmPathAnswer answer = {};
  if (AtmGetFontPaths(&query, &answer) != 0) return;
  for (char* p : answer.Paths) p[sizeof answer.Paths[0] - 1] = 0;
  const char* outline = answer.Paths[0];
  const char* metrics = answer.Paths[1];
  const char* companion = answer.Paths[2];
  if (!outline[0]) return;

  std::memcpy(record.OutlinePath, outline, kMaxPath);
  if (metrics[0]) {
    std::memcpy(record.FilePath, metrics, kMaxPath);
    r.FormatCode = format_code::Type1;
  }
  if (companion[0]) {
    std::memcpy(record.MultipleMasterPath, companion, kMaxPath);
    r.FormatCode = metrics[0] ? format_code::Type1Pss : format_code::Type1MultipleMaster;
    if (!record.FilePath[0]) {
      // The metrics file lies beside the multiple-master file.
      const char* dot = std::strrchr(companion, '.');
      if (!dot) return;
      std::string pfm = std::string(companion, size_t(dot - companion)) + ".pfm";
      if (pfm.size() >= kMaxPath) return;
      std::memcpy(record.FilePath, pfm.c_str(), pfm.size() + 1);
    }
  }
  if (!ReadUnlessRefused(&record, ReadType1Metrics)) return;
  if (EnterListedRecord(&record) != result::Ok) return;
  CountEntered(record);
}

void EnterTrueTypeFace(const ENUMLOGFONTEXA* face, uint32_t ntmFlags, const FaceReport& report,
                       const ENUMLOGFONTEXA* english) {
  // The face's own full name, as its file holds it.
  const std::string fullName = FieldText((english ? english : face)->elfFullName);
  if (const DiscoveredFile* known = RememberedDiscovery(report)) {
    if (known->located) EnterLocatedFile(known->path, fullName, ntmFlags);
    return;
  }
  bool rememberable = true;
  const DiscoveredFile located = LocateTrueTypeFile(face, english, ntmFlags, &rememberable);
  if (rememberable) RememberDiscovery(report, located);
  if (located.located) EnterLocatedFile(located.path, fullName, ntmFlags);
}
