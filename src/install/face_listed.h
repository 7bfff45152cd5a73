// Whether Windows lists a face now (family, weight, italic state, format). The check
// itself belongs to the description side; the export layer hands it in before any
// installer runs, so the installers stay independent of it.
#pragma once
#include <cstdint>

using FaceListedCheck = int (*)(const char* familyName, uint32_t weight, uint32_t italic, uint8_t formatCode);

void SetFaceListedCheck(FaceListedCheck check);

// The handed-in check; false while none was handed in.
bool IsFaceListed(const char* familyName, uint32_t weight, uint32_t italic, uint8_t formatCode);
