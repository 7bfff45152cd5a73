#include "install/disk_prompt.h"

#include <string>

#include "base/fault.h"
#include "install/record_text.h"
#include "resources/string_ids.h"
#include "sys/files.h"
#include "sys/module.h"
#include "sys/user_prompt.h"

namespace {
// Critical-error boxes off while the prompt runs, so that a drive without a medium
// fails quietly; back to the default when it ends, however it ends.
class QuietDriveErrors {
 public:
  QuietDriveErrors() { Sys.SetErrorMode(SEM_FAILCRITICALERRORS); }
  ~QuietDriveErrors() { Sys.SetErrorMode(0); }
};

bool PathFound(const char* path) {
  WIN32_FIND_DATAA entry;
  return FindFileEntry(path, &entry);
}

std::string PromptMessage(const char* path, const char* promptText) {
  char prompt[256] = {0};
  if (promptText)
    CopyText(prompt, promptText, sizeof prompt - 1);
  else
    LoadLibraryString(IDS_DISK_PROMPT, prompt, sizeof prompt);
  return std::string(path) + "\n\n" + prompt;
}
}  // namespace

int32_t PromptForDisk(const FontFileRecord& record, const char* path, const char* promptText) {
  return Guarded<int32_t>(result::Fault, [&]() -> int32_t {
    QuietDriveErrors quiet;
    if (PathFound(path)) return result::Ok;
    if (promptText == GX_NEVER_PROMPT || !(record.Record.Flags & record_flags::OnRemovableDrive))
      return result::RemovableFileMissing;
    std::string message = PromptMessage(path, promptText);
    std::string caption = FullNameOf(record);
    for (;;) {
      // A box that cannot be shown counts as Cancel: asking again would never end.
      if (!AskOkCancel(message.c_str(), caption.c_str())) return result::DiskPromptCancelled;
      RepaintActiveWindow();
      if (PathFound(path)) return result::Ok;
    }
  });
}
