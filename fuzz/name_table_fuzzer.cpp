// Bytes taken as a 'name' table through the name-table reader.
#include <cstring>

#include "fontfile/name_table.h"
#include "fontfile/sfnt_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const VendorNames vendors = [] {
    VendorNames v = {};
    std::strcpy(v.names[1], "Adobe");
    std::strcpy(v.names[4], "URW");
    std::strcpy(v.names[9], "Microsoft");
    return v;
  }();
  const ReaderEnv env{&Cp1252Codec(), &vendors};
  MemoryBytes memory{data, static_cast<uint32_t>(size)};
  FontFileRecord record = {};
  SfntReadState state;
  // The table's length is the data's: the storage size then follows the quirky modulo rule.
  ReadNameTable(MemorySource(&memory), 0, static_cast<uint32_t>(size), env, &record, &state);
  return 0;
}
