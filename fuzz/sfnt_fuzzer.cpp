// Whole sfnt files through the TrueType/OpenType reader.
#include <cstring>

#include "fontfile/sfnt_reader.h"

namespace {
VendorNames FilledVendors() {
  static const char* const names[kVendorCount] = {
      "Quarrytek", "Adobe", "Monotype",         "Corel",       "URW",       "Letraset",
      "Agfa",      "Bigelow & Holmes", "Font Bureau", "Microsoft", "Miles Inc.", "Galapagos Design Group"};
  VendorNames vendors = {};
  for (int i = 0; i < kVendorCount; ++i) std::strcpy(vendors.names[i], names[i]);
  return vendors;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const VendorNames vendors = FilledVendors();
  const ReaderEnv env{&Cp1252Codec(), &vendors};
  MemoryBytes memory{data, static_cast<uint32_t>(size)};
  FontFileRecord record = {};
  const bool ok = ReadSfnt(MemorySource(&memory), env, &record);
  // The same bytes through a source that can only copy them (as a file can) must give the
  // same answer and the same record as the source that lets tables be read in place.
  ByteSource copying = MemorySource(&memory);
  copying.viewAt = nullptr;
  FontFileRecord copied = {};
  if (ReadSfnt(copying, env, &copied) != ok || std::memcmp(&record, &copied, sizeof record) != 0) __builtin_trap();
  return 0;
}
