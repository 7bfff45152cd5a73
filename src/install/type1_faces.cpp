/*
 * Carries one face record to the Type 1 manager and turns the manager's answers into the library's
 * result codes. Installing takes two calls, in this order: PrepareType1Face settles what can be
 * decided without the manager, then AddType1Face asks it to add the face. InstallType1Face uses
 * the gap between them to install the base font whose outline a multiple-master instance needs.
 * Removal is a single call that repeats until the manager refuses.
 */
#include "install/type1_faces.h"

#include <cstring>
#include <string>

#include "base/fault.h"
#include "base/weight.h"
#include "fontfile/installed_files.h"
#include "install/disk_prompt.h"
#include "install/process_fonts.h"
#include "install/record_text.h"
#include "sys/files.h"
#include "sys/listed_faces.h"
#include "sys/type1_bridge.h"

namespace {
// Bounds the removal loop, which would otherwise run on for as long as the manager answers 0.
constexpr int kMaxRemovals = 25;

// Adding and removing both take their style bits from here, so a face is removed under the same
// style it was added with.
uint32_t StyleFlags(const FontRecord& r) {
  uint32_t flags = 0;
  if (r.Italic) flags |= atm_flags::Italic;
  if (IsBoldWhenEntered(r.Weight)) flags |= atm_flags::Bold;
  return flags;
}

uint32_t RegisteredBit(uint32_t unregistered) { return unregistered ? 0 : atm_flags::Registered; }

// The disk prompt for every file of a face on a removable drive; the first non-zero answer.
int32_t PromptForFiles(const FontFileRecord& record, const char* promptText) {
  const char* files[] = {record.FilePath, record.OutlinePath,
                         record.Record.FormatCode == format_code::Type1MultipleMaster ? record.MultipleMasterPath
                                                                                     : nullptr};
  for (const char* file : files) {
    if (!file) continue;
    int32_t answer = PromptForDisk(record, file, promptText);
    if (answer != 0) return answer;
  }
  return result::Ok;
}

// Why the manager refused the face: a missing file, or the face itself.
int32_t RefusalCode(const FontFileRecord& record) {
  uint8_t code = record.Record.FormatCode;
  // The same choice of first file as in AddToManager, so the file tested is the one the manager
  // was given.
  const char* first = code == format_code::Type1MultipleMaster ? record.MultipleMasterPath : record.FilePath;
  if (!FileExists(first)) return result::FontFileMissing;
  // An instance is added with its base font's outline, so its own OutlinePath is not tested.
  if (code != format_code::Type1Pss && !FileExists(record.OutlinePath)) return result::FontFileMissing;
  return result::InstallFailed;
}

// The manager's answer to adding the face; -1 when it was not asked (no base font).
int32_t AddToManager(FontFileRecord* record, uint32_t unregistered, const char* baseOutlinePath) {
  uint32_t flags = Type1FontFlags(*record) | RegisteredBit(unregistered);
  std::string family = FamilyOf(*record);
  switch (record->Record.FormatCode) {
    case format_code::Type1Pss:
      // Non-zero, so AddType1Face goes on to RefusalCode and this value never reaches its caller.
      if (!baseOutlinePath) return result::Fault;
      return AtmAddFont(family.c_str(), flags, record->FilePath, baseOutlinePath);
    case format_code::Type1MultipleMaster:
      return AtmAddFont(family.c_str(), flags, record->MultipleMasterPath, record->OutlinePath);
    default:
      return AtmAddFont(family.c_str(), flags, record->FilePath, record->OutlinePath);
  }
}
}  // namespace

// An italic multiple-master record below the bold threshold gives 0x0001 | 0x0200 = 0x0201.
uint32_t Type1FontFlags(const FontFileRecord& record) {
  uint32_t flags = StyleFlags(record.Record);
  switch (record.Record.FormatCode) {
    case format_code::Type1: flags |= atm_flags::PlainType1; break;
    case format_code::Type1MultipleMaster: flags |= atm_flags::MultipleMaster; break;
    case format_code::Type1Pss: flags |= atm_flags::MultipleMasterInstance; break;
    default: break;
  }
  return flags;
}

int32_t PrepareType1Face(FontFileRecord* record, const char* promptText) {
  return Guarded<int32_t>(result::InstallFailed, [&]() -> int32_t {
    // Must come before the face is added: once the system lists the family, it would no longer be
    // recorded as this process's own.
    RecordProcessFont(*record);
    const FontRecord& r = record->Record;
    // Ok differs from kType1FaceReady, so InstallType1Face stops here without calling the manager.
    if (IsRecordInstalled(*record)) return result::Ok;
    if (r.Flags & record_flags::OnRemovableDrive) {
      int32_t answer = PromptForFiles(*record, promptText);
      if (answer != 0) return answer;
    }
    return kType1FaceReady;
  });
}

int32_t AddType1Face(FontFileRecord* record, uint32_t unregistered, const char* baseOutlinePath) {
  return Guarded<int32_t>(result::InstallFailed, [&]() -> int32_t {
    if (AddToManager(record, unregistered, baseOutlinePath) == 0) return result::Ok;
    return RefusalCode(*record);
  });
}

int32_t RemoveType1Face(FontFileRecord* record, uint32_t unregistered) {
  return Guarded<int32_t>(result::Fault, [&]() -> int32_t {
    // Returns before the process list or the manager is touched, so the base font stays available
    // to its instances.
    if (record->Record.FormatCode == format_code::Type1MultipleMaster) return result::Ok;
    ForgetProcessFont(*record);
    uint32_t flags = StyleFlags(record->Record) | RegisteredBit(unregistered);
    std::string family = FamilyOf(*record);
    // A face installed several times is removed as often; a missing manager ends it at once.
    for (int i = 0; i < kMaxRemovals; ++i)
      if (AtmRemoveFont(family.c_str(), flags) != 0) break;
    return result::Ok;
  });
}
