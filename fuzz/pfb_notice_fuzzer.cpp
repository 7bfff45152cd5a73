// Notice extraction from the first segment of a PFB outline file over arbitrary bytes.
#include <cstring>

#include "fontfile/pfb_notice.h"
#include "fontfile/vendor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  MemoryBytes bytes{data, static_cast<uint32_t>(size)};
  char notice[kNoticeSize];
  std::memset(notice, 'Z', sizeof notice);
  int n = ExtractNoticeText(MemorySource(&bytes), notice);
  if (n < 0 || n > 298 || std::strlen(notice) != size_t(n)) __builtin_trap();
  if (n > 0 && std::strncmp(notice, "/Notice", 7) != 0) __builtin_trap();
  VendorNames vendors = {};
  std::strcpy(vendors.names[0], "Agfa");
  DetectVendorInText(notice, vendors);
  return 0;
}
