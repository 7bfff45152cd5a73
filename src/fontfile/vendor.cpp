/*
 * Tries the vendor names in table order, so the lowest-numbered match wins, wherever it stands in
 * the text.
 */
#include "fontfile/vendor.h"

#include <cstring>

namespace {
// Whether name (not empty) occurs in text: candidates by their first byte, then compared.
bool Contains(const char* text, size_t textLength, const char* name) {
  const size_t nameLength = std::strlen(name);
  const char* end = text + textLength;
  for (const char* p = text; nameLength <= size_t(end - p);) {
    // Searches only starts with room for the whole name: 10 bytes left and a 4-byte name give 7.
    p = static_cast<const char*>(std::memchr(p, name[0], size_t(end - p) - nameLength + 1));
    if (!p) return false;
    if (std::memcmp(p, name, nameLength) == 0) return true;
    ++p;
  }
  return false;
}
}  // namespace

uint8_t DetectVendorInText(const char* text, const VendorNames& vendors) {
  const size_t length = std::strlen(text);
  for (int n = 0; n < kVendorCount; ++n) {
    const char* name = vendors.names[n];
    // An empty name would match every text at its terminator.
    if (name[0] && Contains(text, length, name)) return static_cast<uint8_t>(n + 1);
  }
  return kNoVendor;
}
