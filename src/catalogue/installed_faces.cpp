#include "catalogue/installed_faces.h"

#include <cstring>
#include <string>

#include "base/path.h"
#include "base/text.h"
#include "base/weight.h"
#include "catalogue/refresh_state.h"
#include "catalogue/refused_files.h"
#include "db/enter_record.h"
#include "db/font_database.h"
#include "fontfile/installed_files.h"
#include "fontfile/sfnt_reader.h"
#include "fontfile/truetype_file.h"
#include "fontfile/type1_file.h"
#include "sys/syscalls.h"
#include "sys/type1_bridge.h"

namespace {


// Reads the face's files unless they were refused before and have not changed since;
// a refusal is remembered.
template <typename Read>
bool ReadUnlessRefused(FontFileRecord* record, Read&& read) {
  const char* paths[2] = {record->FilePath, record->OutlinePath};
  std::string key = std::string(record->FilePath) + '\n' + record->OutlinePath;
  for (char& c : key) c = static_cast<char>(AsciiLower(c));
  FileIdentity identity = IdentifyFiles(paths, 2);
  if (WasRefused(key, identity)) return false;
  if (read(record)) return true;
  RememberRefused(key, identity);
  return false;
}

// Marks and counts the record that entering stored (entering cleared its Discarded bit).
void CountEntered(const FontFileRecord& entered) {
  long stored = entered.Record.RecordIndex;
  if (!RecordAt(stored)) return;
  MarkListedFace(stored);
  ++Refresh.ChangeCount;
}

// The registered file of a TrueType face: the Fonts key, else the profile's [fonts].
bool RegisteredFile(const ENUMLOGFONTEXA* face, uint32_t ntmFlags, char* path) {
  const std::string full = FieldText(face->elfFullName), family = FieldText(face->elfLogFont.lfFaceName),
                    style = FieldText(face->elfStyle);
  uint32_t size = kMaxPath;
  FontsEntryKind kind = (ntmFlags & NTM_PS_OPENTYPE) ? FontsEntryKind::OpenType : FontsEntryKind::TrueType;
  if (FindFontsEntry(full.c_str(), family.c_str(), style.c_str(), path, &size, kind)) return true;
  const std::string key = full + " (TrueType)";
  path[0] = 0;
  Sys.GetProfileStringA("fonts", key.c_str(), "", path, kMaxPath);
  path[kMaxPath - 1] = 0;
  return path[0] != 0;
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
  if (EnterFontRecord(&record) != result::Ok) return;
  CountEntered(record);
}

void EnterTrueTypeFace(const ENUMLOGFONTEXA* face, uint32_t ntmFlags) {
  char path[kMaxPath] = {0};
  if (!RegisteredFile(face, ntmFlags, path)) return;
  // A stub is known by its extension: a folder whose name holds ".fot" is no stub.
  if (HasExtension(path, ".FOT") && !FollowFotStub(path)) return;
  if (!ResolveBareFileName(path)) return;
  if (IsMarlettFile(path)) return;

  // The same file registered under another name: only its installed state changes, in
  // every database mode.
  long known = FindRecordByFilePath(FamilyKey(path));
  if (known != kNoRecord) {
    MarkRecordInstalled(known);
    NoteListedRecord(known);
    return;
  }

  FontFileRecord record = {};
  std::memcpy(record.FilePath, path, kMaxPath);
  if (!ReadUnlessRefused(&record, ReadTrueTypeFile)) return;
  // The code Windows reports is set before entering, so that the names are stored as that
  // code reads them back (a full name alone; only TrueType adds a tab and the style) and an
  // earlier record of the same face and code is updated instead of doubled.
  if (ntmFlags & NTM_PS_OPENTYPE)
    record.Record.FormatCode = format_code::OpenTypePS;
  else if (ntmFlags & NTM_TT_OPENTYPE)
    record.Record.FormatCode = format_code::OpenTypeTT;
  if (EnterFontRecord(&record) != result::Ok) return;
  CountEntered(record);
}
