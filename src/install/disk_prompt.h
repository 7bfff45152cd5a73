// Asking the user for the disk that holds a font file on a removable drive.
#pragma once
#include <cstddef>
#include <cstdint>

#include "da3zor_fdb.h"

// The longest prompt text a box shows: a caller's text is read no further.
constexpr size_t kMostPromptChars = 255;

// Stands for a caller's prompt text that could not be read: a prompt that needs the text
// answers a fault, as reading it then would have; a prompt never shown costs nothing.
extern const char kUnreadablePromptText[];

// 0 when path is there (at once or after the user inserted the disk); 2 when the user
// cancelled; 5 when it is missing and no prompt is allowed (promptText GX_NEVER_PROMPT, or
// the record is not on a removable drive); -1 on a fault. promptText is the library's own
// copy of the caller's text (its first kMostPromptChars characters), null for string 2000,
// GX_NEVER_PROMPT or kUnreadablePromptText. The process's error mode is the caller's again
// when it returns.
int32_t PromptForDisk(const FontFileRecord& record, const char* path, const char* promptText);
