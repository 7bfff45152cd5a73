// The exported functions of DA3ZOR.dll (stdcall, undecorated names through DA3ZOR.def).
#pragma once
#include <cstdint>

#include "api/font_request.h"
#include "query/font_description.h"

#define GX_EXPORT extern "C" int32_t __stdcall

GX_EXPORT gxGetCapabilities(uint32_t* type1ManagerVersion);
GX_EXPORT gxDeletePartialDBFont(const char* familyName, uint32_t formatMask, uint32_t weight, uint32_t italic);
GX_EXPORT gxGetFontData(const char* path, int32_t level, FontDescription* description);
GX_EXPORT gxGetTotalFileSize(const char* pathList, uint32_t* total);
