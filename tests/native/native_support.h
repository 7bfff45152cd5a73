// Shared by the native reader tests: fixture bytes, the vendor table of the string
// resources, the reader environment and the unaligned coverage words.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/text.h"
#include "da3zor_fdb.h"
#include "fontfile/reader_env.h"
#include "fontfile/vendor.h"

// Bytes of a file; empty when it cannot be read.
inline std::vector<uint8_t> FileBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
  }
  return bytes;
}

// A generated fixture, "sfnt/base.ttf" or "type1/plain.pfb".
inline std::vector<uint8_t> FixtureBytes(const std::string& name) {
  return FileBytes(std::string(DA3ZOR_FIXTURE_DIR) + "/" + name);
}

inline std::vector<uint8_t> Type1Fixture(const std::string& name) { return FixtureBytes("type1/" + name); }

inline VendorNames TestVendorNames() {
  static const char* const kNames[kVendorCount] = {
      "Quarrytek", "Adobe",      "Monotype",  "Corel",     "URW",         "Letraset",
      "Agfa",      "Bigelow & Holmes", "Font Bureau", "Microsoft", "Miles Inc.", "Galapagos Design Group"};
  VendorNames vendors = {};
  for (int i = 0; i < kVendorCount; ++i) std::strcpy(vendors.names[i], kNames[i]);
  return vendors;
}

// The code page 1252 stand-in and the whole vendor table.
struct TestEnv {
  VendorNames vendors = TestVendorNames();
  ReaderEnv env{&Cp1252Codec(), &vendors};
  TestEnv() = default;
  TestEnv(const TestEnv&) = delete;
  TestEnv& operator=(const TestEnv&) = delete;
};

// Coverage words are unaligned in the packed record.
inline uint32_t CoverageWord(const FontRecord& r, int word) {
  uint32_t v;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(r.Coverage) + 4 * word, 4);
  return v;
}
