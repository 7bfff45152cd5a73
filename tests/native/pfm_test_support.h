// Shared by the native Type 1 tests: fixture bytes and the vendor table of the string resources.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fontfile/vendor.h"

// Supplies the native tests with a fixture's bytes, empty when the file cannot be opened, and with
// a filled vendor table.
inline std::vector<uint8_t> Type1Fixture(const std::string& name) {
  std::string path = std::string(DA3ZOR_FIXTURE_DIR) + "/type1/" + name;
  std::vector<uint8_t> bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    // An int keeps EOF apart from the byte 0xFF.
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
  }
  return bytes;
}

inline VendorNames TestVendorNames() {
  // If kVendorCount grows, add names too: missing entries are null pointers, which strcpy must not
  // get.
  static const char* const kNames[kVendorCount] = {
      "Quarrytek", "Adobe",      "Monotype",  "Corel",     "URW",         "Letraset",
      "Agfa",      "Bigelow & Holmes", "Font Bureau", "Microsoft", "Miles Inc.", "Galapagos Design Group"};
  VendorNames vendors = {};
  for (int i = 0; i < kVendorCount; ++i) std::strcpy(vendors.names[i], kNames[i]);
  return vendors;
}
