// Exports that work on font files named by path.
#include "api/caller_args.h"
#include "api/frame.h"
#include "query/describe_file.h"
#include "fontfile/file_sizes.h"

GX_EXPORT gxGetFontData(const char* path, int32_t level, FontDescription* description) {
  // Describing a file does not consult the database: no database check.
  return RunExport(DatabaseCheck::Skip, [&]() -> int32_t {
    CallerText file;
    CallerBuffer<FontDescription> out;
    if (!file.Take(path) || !out.Take(description, DescriptionBytes(level))) return result::Fault;
    // No path to read is a caller's fault, answered as the guard answers faults.
    if (!file.get()) return result::Fault;
    return WorkOnCopies(result::Fault, [&] { return DescribeFontFile(file.get(), level, out.get()); }, out);
  });
}

GX_EXPORT gxGetTotalFileSize(const char* pathList, uint32_t* total) {
  return RunExport(DatabaseCheck::Run, [&]() -> int32_t {
    CallerTextList paths;
    CallerBuffer<uint32_t> sum;
    if (!paths.Take(pathList) || !sum.Take(total, sizeof *total)) return result::Fault;
    return WorkOnCopies(result::Fault, [&] { return TotalFileSize(paths.get(), sum.get()); }, sum);
  });
}
