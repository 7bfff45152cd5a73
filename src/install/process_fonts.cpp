#include "install/process_fonts.h"

#include <string>

#include "base/fault.h"
#include "db/font_database.h"
#include "install/record_text.h"
#include "sys/listed_faces.h"

ProcessFontList ProcessFonts;

namespace {

bool FaceFitsFormat(const ListedFace& face, uint8_t formatCode) {
  DWORD ntm = face.metrics.ntmFlags;
  switch (formatCode) {
    case format_code::OpenTypePS: return (ntm & NTM_PS_OPENTYPE) != 0;
    case format_code::OpenTypeTT: return (ntm & NTM_TT_OPENTYPE) != 0;
    case format_code::Type1MultipleMaster:
    case format_code::Type1Pss: return (ntm & NTM_MULTIPLEMASTER) != 0;
    case format_code::Type1: return (ntm & NTM_TYPE1) != 0;
    case format_code::TrueType: return face.fontType == TRUETYPE_FONTTYPE;
    default: return false;
  }
}
}  // namespace

bool IsFamilyFormatInstalled(const char* familyName, uint8_t formatCode) {
  for (const ListedFace& face : ListFamilyFaces(familyName))
    if (FaceFitsFormat(face, formatCode)) return true;
  return false;
}

void RecordProcessFont(const FontFileRecord& record) {
  // A family the system lists in that format already is not this process's to remove.
  if (IsFamilyFormatInstalled(FamilyOf(record).c_str(), record.Record.FormatCode)) return;
  try {
    ProcessFonts.Entries.push_back(ProcessFontEntry{record.Record.FamilyKey, record.Record.FormatCode});
  } catch (const std::bad_alloc&) {
    // The list stays as it was.
  }
}

void ForgetProcessFont(const FontFileRecord& record) {
  for (ProcessFontEntry& entry : ProcessFonts.Entries) {
    if (entry.FamilyKey == record.Record.FamilyKey && entry.FormatCode == record.Record.FormatCode) {
      entry = ProcessFontEntry{0, 0};
      return;
    }
  }
}

int32_t RemoveProcessFonts(RemoveFamilyCall removeFamily) {
  int32_t code = Guarded<int32_t>(result::Fault, [&] {
    // Each removal runs a whole export, which clears its entry but never changes the count.
    for (size_t i = 0; i < ProcessFonts.Entries.size(); ++i) {
      ProcessFontEntry entry = ProcessFonts.Entries[i];
      if (entry.FamilyKey == 0) continue;
      const FontRecord* record = FindRecordByKey(entry.FamilyKey, entry.FormatCode);
      if (!record) continue;
      // The export may reload the database: hand it a copy of the name, not the record.
      std::string family = FamilyOf(*record);
      removeFamily(family.c_str(), record->FormatCode, 0);
    }
    return result::Ok;
  });
  ProcessFonts.Entries = std::vector<ProcessFontEntry>();
  return code;
}
