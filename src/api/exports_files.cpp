// Exports that work on font files named by path.
#include "api/frame.h"
#include "query/describe_file.h"
#include "fontfile/file_sizes.h"

GX_EXPORT gxGetFontData(const char* path, int32_t level, FontDescription* description) {
  // Describing a file does not consult the database: no database check.
  return RunExport(DatabaseCheck::Skip, [&] {
    // No path to read is a caller's fault, answered as the guard answers faults.
    return path ? DescribeFontFile(path, level, description) : result::Fault;
  });
}

GX_EXPORT gxGetTotalFileSize(const char* pathList, uint32_t* total) {
  return RunExport(DatabaseCheck::Run, [&] { return TotalFileSize(pathList, total); });
}
