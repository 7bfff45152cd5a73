// The library's only door to atmlib.dll, the Type 1 font manager. Each call loads
// the library anew and frees it afterwards (ATMFinish excepted, below); a missing
// library or function answers -5 (AtmGetVersion: 0) without calling anything.
#pragma once
#include <cstdint>

// A face as the manager is asked for it: its name and style bits.
#pragma pack(push, 1)
struct AtmFaceQuery {
  char FaceName[32];
  uint16_t Style;  // 0x0001 italic, 0x0002 bold
};
struct AtmPathAnswer {
  char Paths[4][260];  // outline, metrics, multiple-master or companion, unused
};
#pragma pack(pop)
static_assert(sizeof(AtmFaceQuery) == 34, "face query is 34 bytes");
static_assert(sizeof(AtmPathAnswer) == 1040, "path answer is 1040 bytes");

namespace atm_flags {
constexpr uint32_t Italic = 0x0001;
constexpr uint32_t Bold = 0x0002;
constexpr uint32_t PlainType1 = 0x0100;
constexpr uint32_t MultipleMaster = 0x0200;
constexpr uint32_t MultipleMasterInstance = 0x0400;
constexpr uint32_t Registered = 0x2000;  // the caller's unregistered flag is 0
}  // namespace atm_flags

// What initialisation learned of the manager: its version (major * 256 + minor) and
// whether it is present (version 3.0 or later).
uint32_t Type1ManagerVersion();
bool Type1ManagerPresent();

// Asks the manager whether it works and its version, and keeps it loaded when it is
// present (AtmKeepLoaded).
void LearnType1Manager();
// The manager's version as learned (0: none); present from version 3.0 on.
void SetType1ManagerVersion(uint32_t version);
// Back to a manager never asked: the kept reference is let go without ATMFinish (tests).
void ForgetType1Manager();

int32_t AtmProperlyLoaded();
int32_t AtmGetVersion();

// Keeps one reference to atmlib.dll from now on, so that AtmFinish needs to load nothing:
// loading a library at process detach, under the loader lock, can deadlock. Called by
// the initialisation when the manager is present.
void AtmKeepLoaded();
// Calls ATMFinish through the kept reference and releases it; loads nothing. -5 when no
// reference is kept or the function is missing.
int32_t AtmFinish();
int32_t AtmGetFontPaths(const AtmFaceQuery* face, AtmPathAnswer* answer);
int32_t AtmAddFont(const char* familyName, uint32_t flags, const char* firstFile, const char* outlineFile);
int32_t AtmRemoveFont(const char* familyName, uint32_t flags);
int32_t AtmBeginFontChange();
int32_t AtmEndFontChange();
