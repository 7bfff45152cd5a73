/*
 * Walks the name records from last to first and settles each name by rank. Windows strings go
 * straight into the record's fields, while Macintosh strings are set aside in a NameWalk that
 * lives for one call. After the walk, a cut Windows family fills an empty family field if no
 * Macintosh family was kept. The kept Macintosh names are copied over the fields only if one of
 * the three is still empty. The vendor comes from the first notice the walk meets, on either
 * platform.
 */
#include "fontfile/name_table.h"

#include <cstring>
#include <new>
#include <vector>

#include "base/byte_reader.h"
#include "fontfile/sfnt_state.h"
#include "fontfile/vendor.h"

namespace {

// The 6-byte header (format, count, stringOffset), then 12-byte name records.
constexpr size_t kHeaderSize = 6;
constexpr size_t kCountAt = 2;
constexpr size_t kStringOffsetAt = 4;
constexpr size_t kNameRecordSize = 12;

constexpr uint16_t kPlatformMacintosh = 1;
constexpr uint16_t kPlatformWindows = 3;
constexpr uint16_t kLanguageEnglishUS = 0x0409;
constexpr size_t kMaxNoticeUnits = 126;
constexpr size_t kMaxMacNoticeBytes = 126;

struct NameRecord {
  uint16_t platform, encoding, language, nameId, length, offset;
};

// A name kept aside in case the Windows names are incomplete: a Macintosh name as it
// stands, or a Windows family cut to fit.
struct KeptName {
  // Separate from an empty text: a zero-length Macintosh name still counts as present and can
  // blank a field in ReplaceField.
  bool present = false;
  char text[64] = {};
};

struct NameWalk {
  // Set once a language 0 record has been handled, even if its text did not fit; later Windows
  // records with that ID are then ignored.
  bool final[5] = {};  // indexed by name ID 1, 2, 4
  int takenCount = 0;
  bool noticeDone = false;
  bool macSeen = false;
  KeptName macFamily, macStyle, macFull;
  // The last Windows family taken that did not fit its field, cut as GDI lists it; used
  // when no Macintosh family takes its place.
  KeptName cutFamily;
};

constexpr size_t kFamilyFieldSize = sizeof FontRecord::FamilyName;

// The longest start of a family name, at most 31 units, whose text fits the family field:
// whole characters only, so neither a surrogate pair nor a double-byte character is split.
void CutFamily(const uint8_t* bytes, size_t byteLength, const TextCodec& codec, char* out) {
  constexpr size_t fieldSize = kFamilyFieldSize;
  uint16_t wide[fieldSize];
  size_t units = byteLength / 2;
  if (units > fieldSize - 1) units = fieldSize - 1;
  for (size_t i = 0; i < units; ++i) wide[i] = byte_order::U16BE(bytes + 2 * i);
  out[0] = 0;
  // Tries ever shorter starts until one converts and fits with its NUL. If each character takes
  // two bytes and the field has 32, 31 units need 63 bytes and fail, and the loop goes down to 15
  // units, which need 31.
  for (size_t n = units; n > 0; --n) {
    if (wide[n - 1] >= 0xD800 && wide[n - 1] <= 0xDBFF) continue;  // would end inside a pair
    if (codec.fromUtf16(wide, n, out, fieldSize)) return;
  }
  // A failed conversion may have left something in out, so it is emptied again.
  out[0] = 0;
}

bool ReadRecords(const HeldBytes& bytes, uint16_t count, std::vector<NameRecord>* records) {
  ByteReader r(bytes.data(), bytes.size());
  // The resize can throw bad_alloc, which ReadNameTable catches.
  records->resize(count);
  for (NameRecord& n : *records)
    if (!r.U16BE(&n.platform) || !r.U16BE(&n.encoding) || !r.U16BE(&n.language) || !r.U16BE(&n.nameId) ||
        !r.U16BE(&n.length) || !r.U16BE(&n.offset))
      return false;
  return true;
}

// Keeps the first name met for its ID, byte for byte with no code page conversion. maxChars must
// stay below 64 to leave room for the NUL.
void CopyMacName(KeptName* copy, const uint8_t* bytes, size_t length, size_t maxChars) {
  if (copy->present) return;
  const size_t n = length < maxChars ? length : maxChars;
  if (n) std::memcpy(copy->text, bytes, n);
  copy->text[n] = 0;
  copy->present = true;
}

void ReplaceField(char* field, size_t fieldSize, const KeptName& copy) {
  if (!copy.present) return;
  // Clearing the whole field first keeps the tail of a longer former name from surviving behind
  // the new one.
  std::memset(field, 0, fieldSize);
  CopyText(field, copy.text, fieldSize - 1);
}

void DetectVendor(const char* text, const ReaderEnv& env, FontFileRecord* record, NameWalk* walk) {
  record->Record.VendorIndex = DetectVendorInText(text, *env.vendors);
  // Set whatever the search found, so a later notice cannot change the vendor.
  walk->noticeDone = true;
}

void TakeMacintoshRecord(const NameRecord& n, const uint8_t* bytes, const ReaderEnv& env,
                         FontFileRecord* record, NameWalk* walk) {
  switch (n.nameId) {
    case 0:
      if (!walk->noticeDone) {
        char notice[kMaxMacNoticeBytes + 1] = {};
        const size_t len = n.length < kMaxMacNoticeBytes ? n.length : kMaxMacNoticeBytes;
        if (len) std::memcpy(notice, bytes, len);
        DetectVendor(notice, env, record, walk);
      }
      break;
    case 1: walk->macSeen = true; CopyMacName(&walk->macFamily, bytes, n.length, 31); break;
    case 2: walk->macSeen = true; CopyMacName(&walk->macStyle, bytes, n.length, 31); break;
    case 4: walk->macSeen = true; CopyMacName(&walk->macFull, bytes, n.length, 63); break;
    default: break;
  }
}

void TakeWindowsRecord(const NameRecord& n, const uint8_t* bytes, bool preferred, const ReaderEnv& env,
                       FontFileRecord* record, SfntReadState* state, NameWalk* walk) {
  char* field = nullptr;
  size_t fieldSize = 0;
  switch (n.nameId) {
    case 0:
      if (!walk->noticeDone) {
        char notice[kMaxNoticeUnits + 1] = {};
        // The cut to 252 bytes gives 126 units, just under the 127-byte buffer; ConvertNameString
        // would refuse a longer string whole. If the conversion still fails, the search runs on an
        // empty text.
        const size_t len = n.length < kMaxNoticeUnits * 2 ? n.length : kMaxNoticeUnits * 2;
        ConvertNameString(notice, sizeof notice, bytes, len, *env.codec);
        DetectVendor(notice, env, record, walk);
      }
      return;
    case 1: field = record->Record.FamilyName; fieldSize = sizeof record->Record.FamilyName; break;
    case 2: field = record->StyleName; fieldSize = sizeof record->StyleName; break;
    case 4: field = record->FullName; fieldSize = sizeof record->FullName; break;
    default: return;
  }
  // The switch has let through only IDs 1, 2 and 4, so the index stays inside final.
  if (walk->final[n.nameId]) return;
  // When the text does not fit, the field keeps what an earlier record stored there.
  const bool stored = ConvertNameString(field, fieldSize, bytes, n.length, *env.codec);
  if (n.nameId == 1) {
    // Follows the last family record handled, stored or not; encoding 0 on the Windows platform
    // marks a symbol font.
    state->symbolEncoding = (n.encoding == 0);
    walk->cutFamily.present = !stored;
    if (!stored) CutFamily(bytes, n.length, *env.codec, walk->cutFamily.text);
  }
  // A US English name stays provisional: a language 0 record met later in the walk overwrites it
  // if its text fits.
  if (preferred) {
    walk->final[n.nameId] = true;
    ++walk->takenCount;
  }
}

bool NamesComplete(const FontFileRecord& record) {
  return record.Record.FamilyName[0] && record.StyleName[0] && record.FullName[0];
}

}  // namespace

bool ConvertNameString(char* field, size_t fieldSize, const uint8_t* bytes, size_t byteLength,
                       const TextCodec& codec) {
  const size_t units = byteLength / 2;
  // Leaves room for the NUL: a 32-byte field takes at most 31 units. Text that grows in a
  // multi-byte code page can still be refused by the conversion below.
  if (units >= fieldSize) return false;
  uint16_t wide[256];
  char text[256] = {};
  if (units > sizeof wide / sizeof wide[0] || fieldSize > sizeof text) return false;
  // An odd last byte is dropped: 7 bytes are read as 3 units.
  ByteReader r(bytes, units * 2);
  for (size_t i = 0; i < units; ++i)
    if (!r.U16BE(&wide[i])) return false;
  // Converting into a local buffer first is what leaves field untouched on failure.
  if (!codec.fromUtf16(wide, units, text, fieldSize)) return false;
  std::memcpy(field, text, fieldSize);  // the NUL and zeros replace the former content
  return true;
}

bool ReadNameTable(const ByteSource& file, uint32_t offset, uint32_t length, const ReaderEnv& env,
                   FontFileRecord* record, SfntReadState* state) {
  uint8_t headerBytes[kHeaderSize];
  if (!ReadExactly(file, offset, headerBytes, sizeof headerBytes)) return false;
  const ByteFrame<kHeaderSize> header(headerBytes);
  const uint16_t count = header.U16BE<kCountAt>();
  const uint16_t stringOffset = header.U16BE<kStringOffsetAt>();

  HeldBytes recordBytes, storage;
  std::vector<NameRecord> records;
  // The strings fill the table from stringOffset on: with length 500 and six records, strings
  // starting at 6 + 6 * 12 = 78 take 422 bytes.
  const uint16_t storageSize = static_cast<uint16_t>((length & 0xFFFF) - stringOffset);
  try {
    if (!ReadWholeTable(file, offset + kHeaderSize, uint32_t(count) * kNameRecordSize, &recordBytes)) return false;
    if (!ReadWholeTable(file, offset + stringOffset, storageSize, &storage)) return false;
    if (!ReadRecords(recordBytes, count, &records)) return false;
  } catch (const std::bad_alloc&) {
    // The sizes come from the file, so running out of memory is answered like a failed read.
    return false;
  }

  NameWalk walk;
  static_assert(sizeof walk.cutFamily.text >= kFamilyFieldSize, "a cut family fits its copy");
  // Records are normally sorted by platform, then language, so going backwards meets Windows (3)
  // before Macintosh (1), and US English before language 0.
  for (size_t i = records.size(); i-- > 0;) {
    // All three names are settled by language 0 records; records at lower indexes are not looked
    // at.
    if (walk.takenCount >= 3) break;
    const NameRecord& n = records[i];
    // A string reaching past the storage costs only its own record: with 100 bytes held, offset 90
    // and length 20 is skipped and the walk goes on.
    if (size_t(n.offset) + n.length > storage.size()) continue;
    const uint8_t* bytes = storage.data() + n.offset;
    if (n.platform == kPlatformMacintosh)
      TakeMacintoshRecord(n, bytes, env, record, &walk);
    else if (n.platform == kPlatformWindows && (n.language == 0 || n.language == kLanguageEnglishUS))
      TakeWindowsRecord(n, bytes, n.language == 0, env, record, state, &walk);
  }

  // A Windows family too long for its field is kept cut, unless a Macintosh family is
  // there to replace it.
  if (!record->Record.FamilyName[0] && walk.cutFamily.present && !walk.macFamily.present)
    ReplaceField(record->Record.FamilyName, sizeof record->Record.FamilyName, walk.cutFamily);
  if (NamesComplete(*record)) return true;
  if (!walk.macSeen) return false;
  // Each Macintosh name present replaces its field even where a Windows name was stored, so the
  // names come from one platform as far as possible. A name the Macintosh records lack keeps its
  // Windows text.
  ReplaceField(record->Record.FamilyName, sizeof record->Record.FamilyName, walk.macFamily);
  ReplaceField(record->StyleName, sizeof record->StyleName, walk.macStyle);
  ReplaceField(record->FullName, sizeof record->FullName, walk.macFull);
  return NamesComplete(*record);
}
