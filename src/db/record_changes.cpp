// The writers of single records' flags and the bookkeeping that keeps the key index
// true for the records as they lie.
#include <cstring>

#include "db/database_state.h"
#include "db/font_database.h"

namespace {
// Building the index costs a few walks of the records (most of it taking fresh memory). One
// lookup after a change (a face deleted, a reload) walks; a second builds the index, since
// lookups rarely come alone (a refresh makes one per face Windows lists).
constexpr uint32_t kWalksBeforeIndex = 1;

RecordArray& Records() { return Database.image.records; }

// A negative position, such as the -1 of a failed lookup, or one past the end gives null; the
// writers below then change nothing and leave the version as it is.
FontRecord* WritableAt(long position) {
  if (position < 0 || size_t(position) >= Records().size()) return nullptr;
  return &Records()[size_t(position)];
}

bool KeysMoved(const RecordKeys& k, const FontRecord& r) {
  return k.family != r.FamilyKey || k.fullName != r.FullNameKey || k.filePath != r.FilePathKey;
}

void LetIndexGo() {
  Database.index.built = false;  // its memory is kept for the next build
  Database.WalkedLookups = 0;
}
}  // namespace

void NoteRecordsReplaced() {
  LetIndexGo();
  ++Database.RecordsVersion;
}

// An index that is not built is left alone, since the next build reads the appended records
// anyway.
void NoteRecordsAppended() {
  if (Database.index.built) ExtendRecordIndex(&Database.index, Records());
  ++Database.RecordsVersion;
}

void NoteRecordChanged(size_t position) {
  RecordIndex& index = Database.index;
  if (index.built && (position >= index.keys.size() || KeysMoved(index.keys[position], Records()[position])))
    LetIndexGo();
  ++Database.RecordsVersion;
}

// Flags are no part of the index, since lookups test them on the record itself.
void NoteFlagsChanged() { ++Database.RecordsVersion; }

const RecordIndex* IndexForLookup() {
  RecordIndex& index = Database.index;
  if (!index.built) {
    if (Database.WalkedLookups < kWalksBeforeIndex) {
      ++Database.WalkedLookups;
      return nullptr;
    }
    BuildRecordIndex(&index, Records());
  }
  return &index;
}

uint32_t RecordsVersion() { return Database.RecordsVersion; }

// Zeroing sets FamilyKey to 0, the mark of a deleted record, and leaves the record in its place,
// so the positions of those after it still hold.
void DeleteRecord(long position) {
  FontRecord* r = WritableAt(position);
  if (!r) return;
  std::memset(r, 0, sizeof *r);
  NoteRecordChanged(size_t(position));
}

void SetInstalledByLibrary(long position, uint8_t value) {
  FontRecord* r = WritableAt(position);
  if (!r) return;
  r->Installed = value;
  r->InstalledByLibrary = value;
  NoteFlagsChanged();
}

void MarkRecordListed(long position, bool alsoInstalled) {
  FontRecord* r = WritableAt(position);
  if (!r) return;
  r->SystemListed = 1;
  if (alsoInstalled) r->Installed = 1;
  NoteFlagsChanged();
}

void MarkRecordInstalled(long position) {
  FontRecord* r = WritableAt(position);
  if (!r) return;
  r->Installed = 1;
  NoteFlagsChanged();
}

void ClearListedFlags(bool alsoInstalled) {
  // Each record's line is read once, and written only where a flag was set.
  for (FontRecord& r : Records()) {
    if (r.SystemListed) r.SystemListed = 0;
    if (alsoInstalled && r.Installed) r.Installed = 0;
  }
  NoteFlagsChanged();
}

// Positions past the end are skipped. The version rises once for the whole list, even when it is
// empty.
void ClearListedFlagsAt(const uint32_t* positions, size_t count, bool alsoInstalled) {
  RecordArray& records = Records();
  for (size_t i = 0; i < count; ++i) {
    if (positions[i] >= records.size()) continue;
    FontRecord& r = records[positions[i]];
    r.SystemListed = 0;
    if (alsoInstalled) r.Installed = 0;
  }
  NoteFlagsChanged();
}
