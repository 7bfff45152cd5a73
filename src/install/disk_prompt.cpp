#include "install/disk_prompt.h"

#include <string>

#include "base/fault.h"
#include "install/record_text.h"
#include "resources/string_ids.h"
#include "sys/files.h"
#include "sys/module.h"
#include "sys/user_prompt.h"

const char kUnreadablePromptText[] = "";

namespace {
// Critical-error boxes off while the prompt runs, so that a drive without a medium fails
// quietly, the caller's other choices kept; the caller's own mode back when it ends,
// however it ends.
class QuietDriveErrors {
 public:
  QuietDriveErrors() : callers_(Sys.SetErrorMode(SEM_FAILCRITICALERRORS)) {
    if (callers_ & ~SEM_FAILCRITICALERRORS) Sys.SetErrorMode(callers_ | SEM_FAILCRITICALERRORS);
  }
  ~QuietDriveErrors() { Sys.SetErrorMode(callers_); }
  QuietDriveErrors(const QuietDriveErrors&) = delete;
  QuietDriveErrors& operator=(const QuietDriveErrors&) = delete;

 private:
  UINT callers_;
};

bool PathFound(const char* path) {
  WIN32_FIND_DATAA entry;
  return FindFileEntry(path, &entry);
}

// The path, a blank line and the prompt text; false when the caller's text could not be read.
bool PromptMessage(const char* path, const char* promptText, std::string* message) {
  char prompt[kMostPromptChars + 1] = {0};
  if (promptText == kUnreadablePromptText) return false;
  if (promptText) {
    CopyText(prompt, promptText, kMostPromptChars);
  } else {
    LoadLibraryString(IDS_DISK_PROMPT, prompt, sizeof prompt);
  }
  *message = std::string(path) + "\n\n" + prompt;
  return true;
}
}  // namespace

int32_t PromptForDisk(const FontFileRecord& record, const char* path, const char* promptText) {
  return Guarded<int32_t>(result::Fault, [&]() -> int32_t {
    QuietDriveErrors quiet;
    if (PathFound(path)) return result::Ok;
    if (promptText == GX_NEVER_PROMPT || !(record.Record.Flags & record_flags::OnRemovableDrive))
      return result::RemovableFileMissing;
    std::string message;
    if (!PromptMessage(path, promptText, &message)) return result::Fault;
    std::string caption = FullNameOf(record);
    for (;;) {
      // A box that cannot be shown counts as Cancel: asking again would never end.
      if (!AskOkCancel(message.c_str(), caption.c_str())) return result::DiskPromptCancelled;
      RepaintActiveWindow();
      if (PathFound(path)) return result::Ok;
    }
  });
}
