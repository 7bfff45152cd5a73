// Asking the user for the disk that holds a font file on a removable drive.
#pragma once
#include <cstdint>

#include "da3zor_fdb.h"

// 0 when path is there (at once or after the user inserted the disk); 2 when the user
// cancelled; 5 when it is missing and no prompt is allowed (promptText GX_NEVER_PROMPT, or
// the record is not on a removable drive); -1 on a fault. promptText null: string 2000.
int32_t PromptForDisk(const FontFileRecord& record, const char* path, const char* promptText);
