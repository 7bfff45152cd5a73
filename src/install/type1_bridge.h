// The library's only door to atmlib.dll, the Type 1 font manager. Each call loads
// the library anew and frees it afterwards; a missing library or function answers
// -5 (AtmGetVersion: 0) without calling anything.
#pragma once
#include <cstdint>

#pragma pack(push, 1)
struct AtmFaceSpec {
  char FaceName[32];
  uint16_t Style;  // 0x0001 italic, 0x0002 bold
};
struct AtmPathAnswer {
  char Paths[4][260];  // outline, metrics, multiple-master or companion, unused
};
#pragma pack(pop)
static_assert(sizeof(AtmFaceSpec) == 34, "face specification is 34 bytes");
static_assert(sizeof(AtmPathAnswer) == 1040, "path answer is 1040 bytes");

namespace atm_flags {
constexpr uint32_t Italic = 0x0001;
constexpr uint32_t Bold = 0x0002;
constexpr uint32_t PlainType1 = 0x0100;
constexpr uint32_t MultipleMaster = 0x0200;
constexpr uint32_t MultipleMasterInstance = 0x0400;
constexpr uint32_t Registered = 0x2000;  // the caller's unregistered flag is 0
}  // namespace atm_flags

int32_t AtmProperlyLoaded();
int32_t AtmGetVersion();
int32_t AtmFinish();
int32_t AtmGetFontPaths(const AtmFaceSpec* face, AtmPathAnswer* answer);
int32_t AtmAddFont(const char* familyName, uint32_t flags, const char* firstFile, const char* outlineFile);
int32_t AtmRemoveFont(const char* familyName, uint32_t flags);
int32_t AtmBeginFontChange();
int32_t AtmEndFontChange();
