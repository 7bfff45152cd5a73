#include "fontfile/vendor_table.h"

#include "resources/string_ids.h"
#include "sys/files.h"
#include "sys/module.h"

namespace {
struct LoadedVendorNames {
  bool loaded = false;
  HMODULE module = nullptr;
  VendorNames names = {};
};
LoadedVendorNames vendorTable;
}  // namespace

const VendorNames& LibraryVendorNames() {
  // Twelve string loads per file were a good part of describing one; once is enough.
  const HMODULE module = LibraryModule();
  if (!vendorTable.loaded || vendorTable.module != module) {
    VendorNames names = {};
    for (int n = 1; n <= kVendorCount; ++n)
      LoadLibraryString(IDS_VENDOR_BASE + n, names.names[n - 1], sizeof names.names[n - 1]);
    vendorTable.names = names;
    vendorTable.module = module;
    vendorTable.loaded = true;
  }
  return vendorTable.names;
}

ReaderEnv SystemReaderEnv() { return ReaderEnv{&SystemCodec(), &LibraryVendorNames()}; }
