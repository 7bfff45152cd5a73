#include "install/process_fonts.h"

#include <string>
#include <vector>

#include "db/font_database.h"
#include "fontfile/installed_files.h"
#include "install/record_text.h"
#include "sys/listed_faces.h"

namespace {
struct ProcessFontEntry {
  uint32_t FamilyKey;  // 0 in a cleared entry
  uint8_t FormatCode;  // 0 in a cleared entry
};

// Entries are appended and cleared, never taken out one by one; the same family and
// format may stand in it more than once.
struct ProcessFontList {
  std::vector<ProcessFontEntry> Entries;
};

ProcessFontList ProcessFonts;
}  // namespace

void RecordProcessFont(const FontFileRecord& record) {
  // A family the system lists in that format already is not this process's to remove.
  if (IsFamilyFormatInstalled(RecordedFaceOf(record))) return;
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

size_t ProcessFontCount() { return ProcessFonts.Entries.size(); }

bool ProcessFamilyToRemove(size_t i, std::string* familyName, uint8_t* formatCode) {
  if (i >= ProcessFonts.Entries.size()) return false;
  ProcessFontEntry entry = ProcessFonts.Entries[i];
  if (entry.FamilyKey == 0) return false;
  const FontRecord* record = RecordAt(FindRecordByKey(entry.FamilyKey, entry.FormatCode));
  if (!record) return false;
  *familyName = FamilyOf(*record);
  *formatCode = record->FormatCode;
  return true;
}

void ForgetProcessFonts() { ProcessFonts.Entries = std::vector<ProcessFontEntry>(); }
