#include "fontfile/vendor_table.h"

#include "resources/string_ids.h"
#include "sys/files.h"
#include "sys/module.h"

VendorNames LoadVendorNames() {
  VendorNames vendors = {};
  for (int n = 1; n <= kVendorCount; ++n)
    LoadLibraryString(IDS_VENDOR_BASE + n, vendors.names[n - 1], sizeof vendors.names[n - 1]);
  return vendors;
}

SystemReaderEnv::SystemReaderEnv() : vendors(LoadVendorNames()), env{&SystemCodec(), &vendors} {}
