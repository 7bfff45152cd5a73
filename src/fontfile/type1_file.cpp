#include "fontfile/type1_file.h"

#include <cstring>
#include <vector>

#include "base/fault.h"
#include "base/path.h"
#include "da3zor_fdb.h"
#include "base/text.h"
#include "fontfile/pfb_notice.h"
#include "fontfile/pfm_reader.h"
#include "fontfile/vendor_table.h"
#include "resources/string_ids.h"
#include "sys/files.h"
#include "sys/module.h"
#include "sys/registry.h"

namespace {

// Which file holds the metrics. A ".mmm" record is redirected to the ".pfm" beside it.
bool ChooseMetricsFile(FontFileRecord* record) {
  char path[kMaxPath];
  CopyText(path, record->FilePath, FieldLength(record->FilePath, sizeof record->FilePath - 1));
  if (FindTextNoCase(path, ".PFM") >= 0) return true;
  if (!HasExtension(path, ".MMM")) return false;
  PathParts parts;
  if (!SplitPath(path, &parts)) return false;
  return JoinPath(record->FilePath, parts.drive, parts.folder, parts.name, ".PFM");
}

// The whole file in memory; false when it cannot be opened, is shorter than
// minimumSize or does not read completely. The file is closed on return.
bool ReadWholeFile(const char* path, size_t minimumSize, std::vector<uint8_t>* bytes) {
  FileSource file = OpenFileSource(path);
  if (!file || file.source.size < minimumSize) return false;
  bytes->resize(file.source.size);
  return ReadExactly(file.source, 0, bytes->data(), file.source.size);
}

}  // namespace

bool ReadType1Metrics(FontFileRecord* record) {
  return Guarded(false, [&] {
    if (!ChooseMetricsFile(record)) return false;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(record->FilePath, kMinMetricsFileSize, &bytes)) return false;
    MetricsParse parse;
    if (!ParseType1Metrics(bytes.data(), bytes.size(), SystemReaderEnv(), record, &parse)) return false;
    // An Adobe notice in the metrics file says too little: the outline file's own
    // notice names the foundry. No match there stays 255.
    if (parse.vendorFromOutline) record->Record.VendorIndex = DetectVendorInOutlineFile(record->OutlinePath);
    return true;
  });
}

int32_t FindType1MetricsFile(const ENUMLOGFONTEXA* font, char* dest) {
  dest[0] = 0;
  return Guarded(result::Fault, [&]() -> int32_t {
    // The installer lists fonts under their full names with spaces for hyphens.
    char name[64];
    const char* fullName = reinterpret_cast<const char*>(font->elfFullName);
    CopyText(name, fullName, FieldLength(fullName, 63));
    for (char* c = name; *c; ++c)
      if (*c == '-') *c = ' ';

    char keyName[256];
    if (LoadLibraryString(IDS_TYPE1_INSTALLER_KEY, keyName, sizeof keyName) <= 0) return result::Fault;
    // A list of strings: a one-character type marker, then the metrics file's path.
    constexpr DWORD kMaxValue = 1024;
    char data[kMaxValue] = {};
    long got = ReadRegistryValue(HKEY_LOCAL_MACHINE, keyName, name, data, kMaxValue);
    if (got < 0) return result::FileNotFound;
    DWORD size = static_cast<DWORD>(got);
    if (size > 2) {
      size_t length = FieldLength(data + 2, size - 2);
      if (length > kMaxPath - 1) length = kMaxPath - 1;
      std::memcpy(dest, data + 2, length);
      dest[length] = 0;
    }
    return result::Ok;
  });
}

uint8_t DetectVendorInOutlineFile(const char* path) {
  return Guarded(kNoVendor, [&] {
    char notice[kNoticeSize];
    if (ReadNoticeText(path, notice) <= 0) return kNoVendor;
    return DetectVendorInText(notice, LibraryVendorNames());
  });
}

int ReadNoticeText(const char* path, char dest[300]) {
  dest[0] = 0;
  return Guarded(0, [&] {
    FileSource file = OpenFileSource(path);
    if (!file) return 0;
    return ExtractNoticeText(file.source, dest);
  });
}
