// What the pure font readers are handed from the system: its code page and the vendor table.
#pragma once
#include "base/text.h"
#include "fontfile/vendor.h"

struct ReaderEnv {
  const TextCodec* codec;
  const VendorNames* vendors;
};
