#include "fontfile/sfnt_reader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/byte_reader.h"
#include "base/family_key.h"
#include "base/path.h"
#include "fontfile/name_table.h"

namespace {

// The offset table at the start of the file, then 16-byte directory entries.
constexpr size_t kOffsetTableSize = 12;
constexpr size_t kNumTablesAt = 4;
constexpr size_t kDirectoryEntrySize = 16;

// 'OS/2' is read as a table of version 1, whatever its length.
constexpr size_t kOs2ReadSize = 86;
constexpr size_t kOs2VersionAt = 0;
constexpr size_t kOs2AvgCharWidthAt = 2;
constexpr size_t kOs2WeightClassAt = 4;
constexpr size_t kOs2TypeAt = 8;  // fsType, the embedding flags
constexpr size_t kOs2PanoseAt = 32;
constexpr size_t kOs2UnicodeRange1At = 42;
constexpr size_t kOs2UnicodeRange2At = 46;
constexpr size_t kOs2UnicodeRange4At = 54;
constexpr size_t kOs2SelectionAt = 62;

constexpr size_t kHeadReadSize = 54;
constexpr size_t kHeadUnitsPerEmAt = 18;
constexpr size_t kHeadMacStyleAt = 44;

bool TagIs(const uint8_t tag[4], const char* name) { return std::memcmp(tag, name, 4) == 0; }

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
bool FindUnicodeBmpSubtable(const HeldBytes& cmap, uint32_t* subtable) {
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
  uint8_t bytes[kOs2ReadSize] = {};
  uint32_t got = 0;
  if (!file.readAt(file.context, table.offset, bytes, kOs2ReadSize, &got)) return false;
  const ByteFrame<kOs2ReadSize> os2(bytes);

  FontRecord& r = record->Record;
  r.Weight = WeightFromClass(os2.U16BE<kOs2WeightClassAt>());
  os2.Bytes<kOs2PanoseAt, sizeof r.Panose>(r.Panose);
  r.Italic = os2.U16BE<kOs2SelectionAt>() & 1;
  state->pitchAndFamily = PanoseToPitchAndFamily(r.Panose);
  r.EmbeddingFlags = static_cast<uint8_t>(os2.U16BE<kOs2TypeAt>() & 0xFF);
  if (os2.U16BE<kOs2VersionAt>() == 1) {
    OrCoverage(&r, 0, os2.U32BE<kOs2UnicodeRange1At>() | 1);
    OrCoverage(&r, 1, os2.U32BE<kOs2UnicodeRange2At>());
    OrCoverage(&r, 2, os2.U32BE<kOs2UnicodeRange4At>());  // the fourth range, not the third
  }
  r.AverageWidth = os2.U16BE<kOs2AvgCharWidthAt>();
  return true;
}

bool ReadHeadTable(const ByteSource& file, const SfntTable& table, bool os2Read,
                   FontFileRecord* record, SfntReadState* state) {
  uint8_t bytes[kHeadReadSize];
  if (!ReadExactly(file, table.offset, bytes, kHeadReadSize)) return false;
  const ByteFrame<kHeadReadSize> head(bytes);
  if (!os2Read) {
    const uint16_t macStyle = head.U16BE<kHeadMacStyleAt>();
    record->Record.Weight = (macStyle & 1) ? 700 : 400;
    record->Record.Italic = (macStyle >> 1) & 1;
    state->pitchAndFamily = 0;
    state->symbolEncoding = false;
  }
  state->unitsPerEm = head.S16BE<kHeadUnitsPerEmAt>();
  return true;
}

bool SumTableWords(const ByteSource& file, const SfntTable& table, uint32_t* field) {
  HeldBytes bytes;
  if (!ReadWholeTable(file, table.offset, table.length, &bytes)) return false;
  // Every whole word inside the bytes held; a trailing part word adds nothing. Four sums
  // side by side keep the adds independent (the total wraps the same in any order).
  const uint8_t* data = bytes.data();
  const size_t words = bytes.size() / 4;
  uint32_t sums[4] = {*field, 0, 0, 0};
  size_t i = 0;
  for (; i + 4 <= words; i += 4)
    for (int k = 0; k < 4; ++k) sums[k] += byte_order::U32LE(data + 4 * (i + k));
  for (; i < words; ++i) sums[0] += byte_order::U32LE(data + 4 * i);
  *field = sums[0] + sums[1] + sums[2] + sums[3];
  return true;
}

void ProbeCmapCoverage(const ByteSource& file, const SfntTable& table, FontFileRecord* record) {
  HeldBytes cmap;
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

  // One merge pass: segments in table order, probes ascending. Both arrays lie inside
  // the table, checked above; each is read in order.
  ByteReader ends(cmap.data(), cmap.size()), starts(cmap.data(), cmap.size());
  if (!ends.Seek(endCodes) || !starts.Seek(startCodes)) return;
  size_t seg = 0, probe = 0;
  const size_t probeCount = sizeof kProbes / sizeof kProbes[0];
  uint16_t end = 0, start = 0;
  bool segmentRead = false;
  while (seg < segCount && probe < probeCount) {
    if (!segmentRead && !(ends.U16BE(&end) && starts.U16BE(&start))) return;
    segmentRead = true;
    const uint16_t cp = kProbes[probe].codePoint;
    if (end < cp) {
      ++seg;
      segmentRead = false;
    } else {
      if (start <= cp) OrCoverage(&record->Record, kProbes[probe].word, kProbes[probe].bit);
      ++probe;
    }
  }
  OrCoverage(&record->Record, 0, 0x01);
}

namespace {

struct DirectoryEntry {
  uint8_t tag[4];
  SfntTable table;
};

// A font collection: the 'ttcf' tag, its version (1 and 2 differ only in the signature
// fields after the offsets), the face count, then one directory offset per face.
constexpr size_t kCollectionHeaderSize = 12;
constexpr size_t kCollectionVersionAt = 4;
constexpr size_t kFaceCountAt = 8;
constexpr uint32_t kCollectionVersion1 = 0x00010000, kCollectionVersion2 = 0x00020000;

// Where the table directory of a face lies: at the start of a single font (its one face),
// or where the collection's header says. False for a face the file does not hold.
bool DirectoryOffsetOf(const ByteSource& file, uint32_t face, uint32_t* offset) {
  uint8_t bytes[kCollectionHeaderSize];
  if (!ReadExactly(file, 0, bytes, sizeof bytes)) return false;
  const ByteFrame<kCollectionHeaderSize> header(bytes);
  if (!TagIs(bytes, "ttcf")) {
    *offset = 0;
    return face == 0;
  }
  const uint32_t version = header.U32BE<kCollectionVersionAt>();
  if (version != kCollectionVersion1 && version != kCollectionVersion2) return false;
  const uint32_t count = header.U32BE<kFaceCountAt>();
  // The whole offset array lies inside the file, or the header is damaged.
  if (count < 1 || count > kMaxCollectionFaces || face >= count) return false;
  if (uint64_t(kCollectionHeaderSize) + 4 * uint64_t(count) > file.size) return false;
  uint8_t at[4];
  if (!ReadExactly(file, uint32_t(kCollectionHeaderSize + 4 * face), at, sizeof at)) return false;
  *offset = byte_order::U32BE(at);
  return true;
}

// The offset table at offset and the numTables entries after it (1 to 40; checksums not
// checked). Table offsets count from the start of the file, in a collection too.
bool ReadDirectory(const ByteSource& file, uint32_t offset, std::vector<DirectoryEntry>* entries) {
  uint8_t offsetTable[kOffsetTableSize];
  if (uint64_t(offset) + kOffsetTableSize > file.size) return false;
  if (!ReadExactly(file, offset, offsetTable, sizeof offsetTable)) return false;
  const uint16_t count = ByteFrame<kOffsetTableSize>(offsetTable).U16BE<kNumTablesAt>();
  if (count < 1 || count > kMaxSfntTables) return false;
  uint8_t bytes[kMaxSfntTables * kDirectoryEntrySize];
  const uint32_t size = uint32_t(count) * kDirectoryEntrySize;
  if (uint64_t(offset) + kOffsetTableSize + size > file.size) return false;
  if (!ReadExactly(file, offset + uint32_t(kOffsetTableSize), bytes, size)) return false;
  ByteReader r(bytes, size);
  entries->resize(count);
  for (DirectoryEntry& e : *entries)
    if (!r.Bytes(e.tag, 4) || !r.Skip(4) || !r.U32BE(&e.table.offset) || !r.U32BE(&e.table.length))
      return false;
  return true;
}

// What one step of a table is handed.
struct StepInput {
  const ByteSource& file;
  const ReaderEnv& env;
  FontFileRecord* record;
  SfntReadState* state;
};

// What a step reads of its table: nothing, a fixed-size head at the table's offset (which
// may run past the end of the file), or the whole table.
enum class StepRead : uint8_t { Nothing, Head, Whole };

// One table the reader reads: its tag, what it reads, and the step, which answers false
// when its failure fails the whole read.
struct TableStep {
  char tag[5];
  StepRead read;
  uint32_t headSize;
  bool (*run)(const StepInput& in, const SfntTable& table);
};

bool StepOs2(const StepInput& in, const SfntTable& table) {
  in.state->os2Read = ReadOs2Table(in.file, table, in.record, in.state);  // failing leaves 'head' to decide
  return true;
}
bool StepSignature(const StepInput& in, const SfntTable&) {
  in.state->hasSignature = true;
  return true;
}
bool StepHead(const StepInput& in, const SfntTable& table) {
  return ReadHeadTable(in.file, table, in.state->os2Read, in.record, in.state);
}
bool StepName(const StepInput& in, const SfntTable& table) {
  return ReadNameTable(in.file, table.offset, table.length, in.env, in.record, in.state);
}
// The packed checksum fields are not aligned for a pointer: sum into a copy. A table that
// cannot be read adds nothing.
bool StepKern(const StepInput& in, const SfntTable& table) {
  uint32_t sum = in.record->Record.KernChecksum;
  (void)SumTableWords(in.file, table, &sum);
  in.record->Record.KernChecksum = sum;
  return true;
}
bool StepWidths(const StepInput& in, const SfntTable& table) {
  uint32_t sum = in.record->Record.WidthChecksum;
  (void)SumTableWords(in.file, table, &sum);
  in.record->Record.WidthChecksum = sum;
  return true;
}
bool StepCmap(const StepInput& in, const SfntTable& table) {
  ProbeCmapCoverage(in.file, table, in.record);
  return true;
}

// Every table the reader looks at; any other tag is passed over.
constexpr TableStep kSteps[] = {
    {"OS/2", StepRead::Head, kOs2ReadSize, StepOs2},   {"DSIG", StepRead::Nothing, 0, StepSignature},
    {"head", StepRead::Head, kHeadReadSize, StepHead}, {"name", StepRead::Whole, 0, StepName},
    {"kern", StepRead::Whole, 0, StepKern},            {"cmap", StepRead::Whole, 0, StepCmap},
    {"hmtx", StepRead::Whole, 0, StepWidths},
};

const TableStep* StepOf(const DirectoryEntry& e) {
  for (const TableStep& step : kSteps)
    if (TagIs(e.tag, step.tag)) return &step;
  return nullptr;
}

// Reading ahead. The first read takes the directory and, in many fonts, the small tables
// laid out right after it; the tables the steps will read are then fetched in as few reads
// as their places allow (tables within kReadAheadGap of each other share one). Every step
// still reads through the same bounds checks; reading ahead only changes how many reads
// reach the file.
constexpr uint32_t kFirstReadSize = 8192;
constexpr uint32_t kMaxDirectorySize = kOffsetTableSize + kMaxSfntTables * kDirectoryEntrySize;
constexpr uint64_t kReadAheadGap = 8192;
constexpr uint64_t kReadAheadLimit = 256 * 1024;  // larger spans are read table by table
constexpr uint64_t kReadAheadBudget = 1024 * 1024;

struct Span {
  uint64_t begin, end;
};

// The bytes the step of an entry will read, when it reads any.
bool SpanOfStep(const DirectoryEntry& e, uint32_t fileSize, Span* span) {
  const TableStep* step = StepOf(e);
  if (!step || step->read == StepRead::Nothing) return false;
  const bool whole = step->read == StepRead::Whole;
  const uint64_t begin = e.table.offset;
  const uint64_t length = whole ? e.table.length : step->headSize;
  // Whole tables that reach past the end are never read; a fixed-size head may run past it.
  if (begin >= fileSize || (whole && begin + length > fileSize)) return false;
  *span = {begin, begin + length};
  return true;
}

void ReadAhead(const std::vector<DirectoryEntry>& entries, ReadAheadSource* ahead) {
  const uint32_t fileSize = ahead->Source().size;
  Span spans[kMaxSfntTables];
  size_t count = 0;
  for (const DirectoryEntry& e : entries) {
    Span span;
    if (SpanOfStep(e, fileSize, &span) && !ahead->Holds(uint32_t(span.begin), uint32_t(span.end - span.begin)))
      spans[count++] = span;
  }
  std::sort(spans, spans + count, [](const Span& a, const Span& b) { return a.begin < b.begin; });
  uint64_t budget = kReadAheadBudget;
  auto load = [&](const Span& s) {
    const uint64_t size = s.end - s.begin;
    if (size > kReadAheadLimit || size > budget) return;
    budget -= size;
    (void)ahead->Load(uint32_t(s.begin), uint32_t(size));  // a failed read ahead leaves reads to the file
  };
  for (size_t i = 0; i < count;) {
    Span merged = spans[i++];
    while (i < count && spans[i].begin <= merged.end + kReadAheadGap &&
           std::max(merged.end, spans[i].end) - merged.begin <= kReadAheadLimit) {
      merged.end = std::max(merged.end, spans[i].end);
      ++i;
    }
    load(merged);
  }
}

uint32_t KeyOfField(const char* field, size_t fieldSize, const TextCodec& codec) {
  char text[65];
  size_t n = FieldLength(field, fieldSize < 64 ? fieldSize : 64);
  std::memcpy(text, field, n);
  text[n] = 0;
  return ComputeFamilyKey(text, codec);
}

// Which steps a walk runs: all of them, or only the names (enough to tell faces apart).
enum class Walk { Everything, NamesOnly };

// Reads the directory of a face and runs the steps of its tables in directory order.
// Every entry is checked against the end of the file first, whichever steps run.
bool WalkFace(const ByteSource& source, const ReaderEnv& env, uint32_t face, Walk walk, FontFileRecord* record,
              SfntReadState* state) {
  ReadAheadSource ahead(source);
  (void)ahead.Load(0, kFirstReadSize);  // when it fails, the directory read below fails too
  const ByteSource& file = ahead.Source();

  uint32_t directoryAt;
  if (!DirectoryOffsetOf(file, face, &directoryAt)) return false;
  if (!ahead.Holds(directoryAt, kMaxDirectorySize)) (void)ahead.Load(directoryAt, kMaxDirectorySize);
  std::vector<DirectoryEntry> entries;
  if (!ReadDirectory(file, directoryAt, &entries)) return false;
  if (walk == Walk::Everything) ReadAhead(entries, &ahead);

  const StepInput in{file, env, record, state};
  for (const DirectoryEntry& entry : entries) {
    if (EntryPastEnd(entry.table.offset, entry.table.length, file.size)) return false;
    const TableStep* step = StepOf(entry);
    if (!step || (walk == Walk::NamesOnly && step->run != StepName)) continue;
    if (!step->run(in, entry.table)) return false;
  }
  return true;
}

// A full name as records compare it: at most 63 characters, letter case folded as keys fold it.
void FoldedFullName(const char* text, const TextCodec& codec, char (&out)[sizeof FontFileRecord::FullName]) {
  const size_t n = CopyText(out, text, sizeof out - 1);
  codec.lowerInPlace(out, n);
}

}  // namespace

uint32_t CountSfntFaces(const ByteSource& file) {
  uint8_t bytes[kCollectionHeaderSize];
  if (!ReadExactly(file, 0, bytes, sizeof bytes)) return 0;
  if (!TagIs(bytes, "ttcf")) return 1;
  const uint32_t count = ByteFrame<kCollectionHeaderSize>(bytes).U32BE<kFaceCountAt>();
  uint32_t offset;
  // The header holds every face when it holds the last one's offset.
  return count >= 1 && DirectoryOffsetOf(file, count - 1, &offset) ? count : 0;
}

bool IsSfntCollection(const ByteSource& file) {
  uint8_t tag[4];
  return ReadExactly(file, 0, tag, sizeof tag) && TagIs(tag, "ttcf");
}

bool ReadSfntFace(const ByteSource& source, const ReaderEnv& env, uint32_t face, FontFileRecord* record) {
  SfntReadState state;
  if (!WalkFace(source, env, face, Walk::Everything, record, &state)) return false;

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

bool ReadSfnt(const ByteSource& source, const ReaderEnv& env, FontFileRecord* record) {
  return ReadSfntFace(source, env, 0, record);
}

int32_t FindSfntFace(const ByteSource& source, const ReaderEnv& env, const char* fullName) {
  char wanted[sizeof FontFileRecord::FullName];
  FoldedFullName(fullName, *env.codec, wanted);
  // The header and the directories, which collections keep together at the start, are
  // read once for all the faces.
  ReadAheadSource ahead(source);
  (void)ahead.Load(0, kFirstReadSize);
  const ByteSource& file = ahead.Source();
  const uint32_t count = CountSfntFaces(file);
  for (uint32_t face = 0; face < count; ++face) {
    // Only the names are read: the same steps in the same order give the full name that
    // the whole read would.
    FontFileRecord names = {};
    SfntReadState state;
    if (!WalkFace(file, env, face, Walk::NamesOnly, &names, &state)) continue;
    char found[sizeof FontFileRecord::FullName];
    FoldedFullName(names.FullName, *env.codec, found);
    if (std::strcmp(found, wanted) == 0) return int32_t(face);
  }
  return -1;
}

bool IsMarlettFile(const char* path) { return FindTextNoCase(path, "MARLETT.TTF") >= 0; }
