#include "fontfile/vendor.h"

#include <cstring>

uint8_t DetectVendorInText(const char* text, const VendorNames& vendors) {
  for (int n = 0; n < kVendorCount; ++n) {
    const char* name = vendors.names[n];
    if (name[0] && std::strstr(text, name)) return static_cast<uint8_t>(n + 1);
  }
  return kNoVendor;
}
