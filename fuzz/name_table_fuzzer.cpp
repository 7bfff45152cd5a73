// Bytes taken as a 'name' table through the name-table reader, in a single-byte and in a
// double-byte code page.
#include <cstring>

#include "fontfile/name_table.h"
#include "fontfile/sfnt_reader.h"

namespace {
// A double-byte stand-in: CJK ideographs take two bytes, everything else one.
bool FromUtf16ToDoubleByte(const uint16_t* units, size_t count, char* out, size_t outSize) {
  size_t n = 0;
  for (size_t i = 0; i < count; ++i) n += (units[i] >= 0x4E00 && units[i] <= 0x9FFF) ? 2 : 1;
  if (n + 1 > outSize) return false;
  size_t w = 0;
  for (size_t i = 0; i < count; ++i) {
    if (units[i] >= 0x4E00 && units[i] <= 0x9FFF) {
      out[w++] = char(0x88);
      out[w++] = char(0x40 + units[i] % 0x40);
    } else {
      out[w++] = units[i] < 0x80 ? char(units[i]) : '?';
    }
  }
  out[w] = 0;
  return true;
}

bool Terminated(const char* field, size_t size) { return std::memchr(field, 0, size) != nullptr; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const VendorNames vendors = [] {
    VendorNames v = {};
    std::strcpy(v.names[1], "Adobe");
    std::strcpy(v.names[4], "URW");
    std::strcpy(v.names[9], "Microsoft");
    return v;
  }();
  static const TextCodec doubleByte{Cp1252Codec().lowerInPlace, FromUtf16ToDoubleByte};
  MemoryBytes memory{data, static_cast<uint32_t>(size)};
  for (const TextCodec* codec : {&Cp1252Codec(), &doubleByte}) {
    const ReaderEnv env{codec, &vendors};
    FontFileRecord record = {};
    SfntReadState state;
    // The table's length is the data's: the storage size then follows the quirky modulo rule.
    const bool ok = ReadNameTable(MemorySource(&memory), 0, static_cast<uint32_t>(size), env, &record, &state);
    // Every name the reader leaves, cut or not, ends inside its field.
    if (!Terminated(record.Record.FamilyName, sizeof record.Record.FamilyName) ||
        !Terminated(record.StyleName, sizeof record.StyleName) || !Terminated(record.FullName, sizeof record.FullName))
      __builtin_trap();
    if (ok && !(record.Record.FamilyName[0] && record.StyleName[0] && record.FullName[0])) __builtin_trap();
  }
  return 0;
}
