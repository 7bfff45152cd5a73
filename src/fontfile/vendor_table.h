// The vendor table as the library's string resources hold it (Windows side).
#pragma once
#include "fontfile/reader_env.h"
#include "fontfile/vendor.h"

// Loads strings 101..112 of the library's module; a missing string stays empty.
VendorNames LoadVendorNames();

// The environment the pure readers get on this system: its code page and the vendor table.
struct SystemReaderEnv {
  VendorNames vendors;
  ReaderEnv env;
  SystemReaderEnv();
  SystemReaderEnv(const SystemReaderEnv&) = delete;
  SystemReaderEnv& operator=(const SystemReaderEnv&) = delete;
};
