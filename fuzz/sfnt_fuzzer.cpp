// Whole sfnt files through the TrueType/OpenType reader: every face, as the library reads
// a collection.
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

// Faces whose finding by name is checked: the search reads the names of every face before
// the one found, so checking them all would make large inputs slow.
constexpr uint32_t kFacesFound = 8;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const VendorNames vendors = FilledVendors();
  const ReaderEnv env{&Cp1252Codec(), &vendors};
  MemoryBytes memory{data, static_cast<uint32_t>(size)};
  const ByteSource inPlace = MemorySource(&memory);
  // The same bytes through a source that can only copy them (as a file can) must give the
  // same answers and the same records as the source that lets tables be read in place.
  ByteSource copying = inPlace;
  copying.viewAt = nullptr;

  const uint32_t faces = CountSfntFaces(inPlace);
  if (faces > kMaxCollectionFaces || CountSfntFaces(copying) != faces) __builtin_trap();
  for (uint32_t face = 0; face <= faces; ++face) {  // one past the last: never a face
    FontFileRecord record = {};
    const bool ok = ReadSfntFace(inPlace, env, face, &record);
    FontFileRecord copied = {};
    if (ReadSfntFace(copying, env, face, &copied) != ok || std::memcmp(&record, &copied, sizeof record) != 0)
      __builtin_trap();
    if (ok && face == faces) __builtin_trap();
    // A face that reads is found by its own full name, there or at an earlier face of that name.
    if (ok && face < kFacesFound) {
      const int32_t found = FindSfntFace(inPlace, env, record.FullName);
      if (found < 0 || uint32_t(found) > face) __builtin_trap();
    }
  }
  return 0;
}
