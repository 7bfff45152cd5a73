// The vendor table as the library's string resources hold it (Windows side).
#pragma once
#include "fontfile/reader_env.h"
#include "fontfile/vendor.h"

// Strings 101..112 of the library's module, loaded once for that module: a module's
// string table cannot change while it is loaded. A missing string stays empty.
const VendorNames& LibraryVendorNames();

// The environment the pure readers get on this system: its code page and the vendor table.
ReaderEnv SystemReaderEnv();
