#include <cstring>

#include "base/fault.h"
#include "base/record_rules.h"
#include "base/text.h"
#include "da3zor_fdb.h"
#include "db/font_database.h"
#include "fontfile/installed_files.h"
#include "fontfile/locator.h"
#include "fontfile/vendor_table.h"
#include "query/describe.h"
#include "resources/string_ids.h"
#include "sys/files.h"
#include "sys/listed_faces.h"
#include "sys/module.h"

namespace {


// Copies a text field up to and including its NUL, never more than the field holds;
// the bytes after the NUL stay as they were.
void CopyField(char* out, const char* text, size_t size) {
  size_t n = FieldLength(text, size);
  std::memcpy(out, text, n);
  if (n < size) out[n] = 0;
}

void FillBasicPart(FontDescription* out, const FontRecord& source, const FontFileRecord* working) {
  CopyField(out->FamilyName, source.FamilyName, sizeof out->FamilyName);
  out->FormatCode = source.FormatCode;
  out->Italic = source.Italic;
  out->Weight = source.Weight;
  out->StyleClass = source.StyleClass;
  out->MetricsChecksum = MetricsChecksumOf(source);
  out->AverageWidth = source.AverageWidth;
  std::memcpy(out->Panose, source.Panose, sizeof out->Panose);
  for (int i = 0; i < 3; ++i) out->Coverage[i] = source.Coverage[i];
  out->EmbeddingFlags = source.EmbeddingFlags;
  out->RecordIndex = source.RecordIndex;
  // The live check asks with everything the record tells of its face (working).
  if (working) {
    out->Installed = IsRecordInstalled(*working) ? 1 : 0;
  } else {
    out->Installed = source.SystemListed ? 1 : 0;
  }
}

bool NamesAFile(const char* path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  return path[0] && FileAttributeData(path, &data) && !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The file a face's outlines load from: its outline path, except for a PostScript OpenType
// face whose derived outline path names no file while its own file is an OpenType one.
const char* PostScriptOutlineFile(uint8_t formatCode, const FontFileRecord& working) {
  if (formatCode == format_code::OpenTypePS && IsSfntFilePath(working.FilePath) && !NamesAFile(working.OutlinePath))
    return working.FilePath;
  return working.OutlinePath;
}

void FillExtendedPart(FontDescription* out, uint8_t formatCode, const FontFileRecord& working) {
  CopyField(out->FullName, working.FullName, sizeof out->FullName);
  CopyField(out->StyleName, working.StyleName, sizeof out->StyleName);
  switch (formatCode) {
    case format_code::Type1:
    case format_code::Type1MultipleMaster:
    case format_code::Type1Pss:
    case format_code::OpenTypePS:
      CopyField(out->FontFile, PostScriptOutlineFile(formatCode, working), sizeof out->FontFile);
      CopyField(out->MetricsFile, working.FilePath, sizeof out->MetricsFile);
      CopyField(out->ExtraFile, working.MultipleMasterPath, sizeof out->ExtraFile);
      break;
    case format_code::TrueType:
    case 64:
    case format_code::OpenTypeTT:
      CopyField(out->FontFile, working.FilePath, sizeof out->FontFile);
      out->MetricsFile[0] = 0;
      out->ExtraFile[0] = 0;
      break;
    default:  // an unknown format has no files to name: the caller's bytes stay
      break;
  }
  out->VendorName[0] = 0;
  const uint8_t vendor = working.Record.VendorIndex;
  if (vendor == 0 || vendor == 255) return;
  // The twelve vendors of the table come from the names loaded once for the module; other
  // indexes (a record written by another program) are looked up as they come.
  if (vendor <= kVendorCount)
    CopyField(out->VendorName, LibraryVendorNames().names[vendor - 1], sizeof out->VendorName);
  else
    LoadLibraryString(IDS_VENDOR_BASE + vendor, out->VendorName, sizeof out->VendorName);
}

}  // namespace

int32_t FillFontDescription(int32_t level, FontDescription* out, const FontRecord* record, bool liveCheck,
                            const FontFileRecord* file) {
  if (!out || (!record && !file)) return result::NoRecord;
  return Guarded<int32_t>(result::Fault, [&] {
    FontFileRecord working;
    std::memset(&working, 0, sizeof working);
    const FontRecord* source = record;
    if (record) {
      // A record that cannot be expanded leaves the working record zeroed: empty texts.
      if (level == 2 || liveCheck) ExpandRecord(record->RecordIndex, &working);
    } else {
      std::memcpy(&working, file, sizeof working);
      source = &working.Record;
    }
    // The live check of a record that does not expand as itself goes by its fixed fields.
    FontFileRecord alone;
    const FontFileRecord* live = liveCheck ? &working : nullptr;
    if (live && std::memcmp(&working.Record, source, sizeof *source) != 0) {
      std::memset(&alone, 0, sizeof alone);
      alone.Record = *source;
      live = &alone;
    }
    FillBasicPart(out, *source, live);
    if (level == 2) FillExtendedPart(out, source->FormatCode, working);
    return result::Ok;
  });
}
