// Type 1 metrics reader over arbitrary bytes.
#include <cstring>

#include "fontfile/pfm_reader.h"

namespace {
VendorNames FuzzVendors() {
  static const char* const kNames[kVendorCount] = {"Quarrytek", "Adobe", "Monotype", "Corel", "URW", "Letraset",
                                                   "Agfa", "Bigelow & Holmes", "Font Bureau", "Microsoft",
                                                   "Miles Inc.", "Galapagos Design Group"};
  VendorNames vendors = {};
  for (int i = 0; i < kVendorCount; ++i) std::strcpy(vendors.names[i], kNames[i]);
  return vendors;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built on the first input and shared by all later ones, which only read it.
  static const VendorNames vendors = FuzzVendors();
  ReaderEnv env{&Cp1252Codec(), &vendors};
  FontFileRecord record;
  std::memset(&record, 0, sizeof record);
  // The input's length picks the case: 7 bytes come with an outline path already set, 8 with an
  // empty one. This must follow the memset, which would wipe the path.
  if (size & 1) std::strcpy(record.OutlinePath, "C:\\PS\\X.PFB");
  MetricsParse parse;
  // Only a successful parse is checked: both names need a NUL inside their arrays, and the family
  // name may not be empty.
  if (ParseType1Metrics(data, size, env, &record, &parse)) {
    // What a caller stores must be proper texts of their fields.
    if (!std::memchr(record.Record.FamilyName, 0, sizeof record.Record.FamilyName) ||
        !std::memchr(record.FullName, 0, sizeof record.FullName) || record.Record.FamilyName[0] == 0)
      __builtin_trap();
  }
  return 0;
}
