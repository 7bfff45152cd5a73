#include "fontfile/sfnt_reader.h"

#include <cstring>
#include <new>

#include "base/byte_reader.h"
#include "base/family_key.h"
#include "fontfile/name_table.h"

namespace {

constexpr uint32_t kOs2ReadSize = 86;  // an 'OS/2' table of version 1
constexpr uint32_t kHeadReadSize = 54;

bool TagIs(const uint8_t tag[4], const char* name) { return std::memcmp(tag, name, 4) == 0; }

uint16_t U16At(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint32_t U32At(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

uint16_t WeightFromClass(uint16_t weightClass) {
  // Classes 1..9 are the old style of some early fonts.
  if (weightClass == 4) return 350;
  if (weightClass == 5) return 400;
  if (weightClass >= 1 && weightClass <= 9) return static_cast<uint16_t>(weightClass * 100);
  return weightClass;
}

// Coverage words sit unaligned in the packed record: reach them by copying.
void OrCoverage(FontRecord* r, int word, uint32_t bits) {
  uint32_t value;
  std::memcpy(&value, reinterpret_cast<uint8_t*>(r->Coverage) + 4 * word, 4);
  value |= bits;
  std::memcpy(reinterpret_cast<uint8_t*>(r->Coverage) + 4 * word, &value, 4);
}

// The directory check: offset and length summed as a signed 32-bit number. A sum
// that wraps or turns negative passes; every later read is bounded by the data, so
// such an entry can only fail its own table's step.
bool EntryPastEnd(uint32_t offset, uint32_t length, uint32_t fileSize) {
  int32_t end = static_cast<int32_t>(offset + length);
  return int64_t(end) > int64_t(fileSize);
}

struct Probe {
  uint16_t codePoint;
  int word;  // 0-based Coverage index
  uint32_t bit;
};
constexpr Probe kProbes[] = {
    {0x0130, 2, 0x40}, {0x0148, 2, 0x80}, {0x0394, 2, 0x100}, {0x03CB, 0, 0x80}, {0x0451, 0, 0x200},
};

// Offset of the first (3,1) subtable inside the 'cmap' bytes, or false.
bool FindUnicodeBmpSubtable(const std::vector<uint8_t>& cmap, uint32_t* subtable) {
  ByteReader r(cmap.data(), cmap.size());
  uint16_t version, count;
  if (!r.U16BE(&version) || !r.U16BE(&count)) return false;
  for (uint16_t i = 0; i < count; ++i) {
    uint16_t platform, encoding;
    uint32_t offset;
    if (!r.U16BE(&platform) || !r.U16BE(&encoding) || !r.U32BE(&offset)) return false;
    if (platform == 3 && encoding == 1) {
      *subtable = offset;
      return true;
    }
  }
  return false;
}

}  // namespace

bool ReadWholeTable(const ByteSource& file, uint32_t offset, uint32_t length, std::vector<uint8_t>* bytes) {
  // A table that reaches past the end of the data could never be read fully.
  if (uint64_t(offset) + length > file.size) return false;
  try {
    bytes->assign(length, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return ReadExactly(file, offset, bytes->data(), length);
}

uint8_t PanoseToPitchAndFamily(const uint8_t panose[10]) {
  const uint8_t familyType = panose[0], serifStyle = panose[1], proportion = panose[3];
  uint8_t result = 0x00;
  if (familyType == 2 || familyType == 5) {
    if (serifStyle == 0)
      result = 0x00;
    else if (serifStyle <= 10)
      result = 0x10;
    else
      result = 0x20;
  } else if (familyType == 3) {
    result = 0x40;
  } else if (familyType == 4) {
    result = 0x50;
  }
  if (proportion == 9) return 0x31;
  if (proportion != 0) result |= 0x02;
  return result;
}

uint8_t StyleClassFromPitchAndFamily(uint8_t pitchAndFamily) {
  switch (pitchAndFamily & 0xF0) {
    case 0x10: return style_class::Serif;
    case 0x20: return style_class::SansSerif;
    case 0x30: return style_class::Monospaced;
    case 0x40: return style_class::Script;
    case 0x50: return style_class::Decorative;
    default: return style_class::Unclassified;
  }
}

bool ReadOs2Table(const ByteSource& file, const SfntTable& table, FontFileRecord* record,
                  SfntReadState* state) {
  // Older and shorter tables are read as if they were version 1: what lies past the
  // end of the file reads as zero.
  uint8_t os2[kOs2ReadSize] = {};
  uint32_t got = 0;
  if (!file.readAt(file.context, table.offset, os2, kOs2ReadSize, &got)) return false;

  FontRecord& r = record->Record;
  r.Weight = WeightFromClass(U16At(os2 + 4));
  std::memcpy(r.Panose, os2 + 32, sizeof r.Panose);
  r.Italic = os2[63] & 1;
  state->pitchAndFamily = PanoseToPitchAndFamily(r.Panose);
  r.EmbeddingFlags = os2[9];
  if (U16At(os2) == 1) {
    OrCoverage(&r, 0, U32At(os2 + 42) | 1);
    OrCoverage(&r, 1, U32At(os2 + 46));
    OrCoverage(&r, 2, U32At(os2 + 54));  // ulUnicodeRange4, not 3
  }
  r.AverageWidth = U16At(os2 + 2);
  return true;
}

bool ReadHeadTable(const ByteSource& file, const SfntTable& table, bool os2Read,
                   FontFileRecord* record, SfntReadState* state) {
  uint8_t head[kHeadReadSize];
  if (!ReadExactly(file, table.offset, head, kHeadReadSize)) return false;
  if (!os2Read) {
    const uint16_t macStyle = U16At(head + 44);
    record->Record.Weight = (macStyle & 1) ? 700 : 400;
    record->Record.Italic = (macStyle >> 1) & 1;
    state->pitchAndFamily = 0;
    state->symbolEncoding = false;
  }
  state->unitsPerEm = static_cast<int16_t>(U16At(head + 18));
  return true;
}

bool SumTableWords(const ByteSource& file, const SfntTable& table, uint32_t* field) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeTable(file, table.offset, table.length, &bytes)) return false;
  ByteReader r(bytes.data(), bytes.size());
  uint32_t sum = *field, word;
  while (r.U32LE(&word)) sum += word;
  *field = sum;
  return true;
}

void ProbeCmapCoverage(const ByteSource& file, const SfntTable& table, FontFileRecord* record) {
  std::vector<uint8_t> cmap;
  if (!ReadWholeTable(file, table.offset, table.length, &cmap)) return;
  uint32_t subtable;
  if (!FindUnicodeBmpSubtable(cmap, &subtable)) return;

  ByteReader r(cmap.data(), cmap.size());
  uint16_t format, segCountX2;
  if (!r.Seek(subtable) || !r.U16BE(&format) || format != 4) return;
  if (!r.Skip(4) || !r.U16BE(&segCountX2)) return;
  const size_t segCount = segCountX2 / 2;
  // endCode[] at byte 14, then reservedPad, then startCode[].
  const size_t endCodes = size_t(subtable) + 14;
  const size_t startCodes = endCodes + segCount * 2 + 2;
  if (startCodes + segCount * 2 > cmap.size()) return;

  // One merge pass: segments in table order, probes ascending.
  size_t seg = 0, probe = 0;
  const size_t probeCount = sizeof kProbes / sizeof kProbes[0];
  while (seg < segCount && probe < probeCount) {
    const uint16_t end = U16At(&cmap[endCodes + seg * 2]);
    const uint16_t start = U16At(&cmap[startCodes + seg * 2]);
    const uint16_t cp = kProbes[probe].codePoint;
    if (end < cp) {
      ++seg;
    } else {
      if (start <= cp) OrCoverage(&record->Record, kProbes[probe].word, kProbes[probe].bit);
      ++probe;
    }
  }
  OrCoverage(&record->Record, 0, 0x01);
}

namespace {

bool ReadDirectory(const ByteSource& file, std::vector<uint8_t>* directory, uint16_t* count) {
  uint8_t offsetTable[12];
  if (!ReadExactly(file, 0, offsetTable, sizeof offsetTable)) return false;
  *count = U16At(offsetTable + 4);
  if (*count < 1 || *count > kMaxSfntTables) return false;
  directory->assign(size_t(*count) * 16, 0);
  return ReadExactly(file, sizeof offsetTable, directory->data(), uint32_t(directory->size()));
}

// Runs the step of one table; false when its failure fails the whole read.
bool ReadTable(const ByteSource& file, const ReaderEnv& env, const uint8_t* entry,
               FontFileRecord* record, SfntReadState* state) {
  const SfntTable table{U32At(entry + 8), U32At(entry + 12)};
  FontRecord& r = record->Record;
  if (TagIs(entry, "OS/2")) {
    state->os2Read = ReadOs2Table(file, table, record, state);
  } else if (TagIs(entry, "DSIG")) {
    state->hasSignature = true;
  } else if (TagIs(entry, "head")) {
    return ReadHeadTable(file, table, state->os2Read, record, state);
  } else if (TagIs(entry, "name")) {
    return ReadNameTable(file, table.offset, table.length, env, record, state);
  } else if (TagIs(entry, "kern")) {
    uint32_t sum = r.KernChecksum;  // the packed field is not aligned for a pointer
    SumTableWords(file, table, &sum);
    r.KernChecksum = sum;
  } else if (TagIs(entry, "cmap")) {
    ProbeCmapCoverage(file, table, record);
  } else if (TagIs(entry, "hmtx")) {
    uint32_t sum = r.WidthChecksum;
    SumTableWords(file, table, &sum);
    r.WidthChecksum = sum;
  }
  return true;
}

uint32_t KeyOfField(const char* field, size_t fieldSize, const TextCodec& codec) {
  char text[65];
  size_t n = FieldLength(field, fieldSize < 64 ? fieldSize : 64);
  std::memcpy(text, field, n);
  text[n] = 0;
  return ComputeFamilyKey(text, codec);
}

}  // namespace

bool ReadSfnt(const ByteSource& file, const ReaderEnv& env, FontFileRecord* record) {
  SfntReadState state;
  std::vector<uint8_t> directory;
  uint16_t count = 0;
  if (!ReadDirectory(file, &directory, &count)) return false;

  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t* entry = &directory[size_t(i) * 16];
    if (EntryPastEnd(U32At(entry + 8), U32At(entry + 12), file.size)) return false;
    if (!ReadTable(file, env, entry, record, &state)) return false;
  }

  FontRecord& r = record->Record;
  r.FamilyKey = KeyOfField(r.FamilyName, sizeof r.FamilyName, *env.codec);
  if (r.FamilyKey == kMarlettFamilyKey) return false;  // the system's glyph font
  r.FullNameKey = KeyOfField(record->FullName, sizeof record->FullName, *env.codec);
  r.FormatCode = state.hasSignature ? format_code::OpenTypeTT : format_code::TrueType;
  r.StyleClass = state.symbolEncoding ? style_class::Symbol : StyleClassFromPitchAndFamily(state.pitchAndFamily);
  if (state.unitsPerEm == 0) return false;
  const uint32_t unitsPerEm = static_cast<uint32_t>(static_cast<int32_t>(state.unitsPerEm));
  r.AverageWidth = static_cast<uint16_t>(uint32_t(r.AverageWidth) * 4096u / unitsPerEm);
  return true;
}
