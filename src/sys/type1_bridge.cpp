/*
 * Forwards calls to atmlib.dll, whose functions are looked up by name at run time, and remembers
 * the version learned at initialisation. LearnType1Manager asks first whether the manager works,
 * then for its version, and keeps a reference only when that version counts as present. The kept
 * reference is separate from the load and free around each ordinary call, and AtmFinish uses it
 * up.
 */
#include "sys/type1_bridge.h"

#include "da3zor.h"
#include "sys/handles.h"

namespace {
// What initialisation learned of the manager.
struct Type1ManagerState {
  uint32_t Version = 0;
  bool Present = false;
};
Type1ManagerState Manager;

// Loads atmlib.dll, calls its function name with args, frees it again.
template <typename... Args>
int32_t CallAtm(const char* name, int32_t missing, Args... args) {
  UniqueModule module(Sys.LoadLibraryA("atmlib.dll"));
  if (!module) return missing;
  using Fn = int32_t(WINAPI*)(Args...);
  FARPROC proc = Sys.GetProcAddress(module.Get(), name);
  if (!proc) return missing;
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(proc))(args...);
}

UniqueModule KeptManager;
}  // namespace

void AtmKeepLoaded() {
  if (!KeptManager) KeptManager.Reset(Sys.LoadLibraryA("atmlib.dll"));
}

int32_t AtmFinish() {
  if (!KeptManager) return result::Missing;
  // Ownership moves to the local, so the library is released on every return and a second
  // AtmFinish answers Missing.
  UniqueModule module(KeptManager.Release());
  FARPROC proc = Sys.GetProcAddress(module.Get(), "ATMFinish");
  if (!proc) return result::Missing;
  return reinterpret_cast<int32_t(WINAPI*)()>(reinterpret_cast<void*>(proc))();
}

int32_t AtmProperlyLoaded() { return CallAtm("ATMProperlyLoaded", result::Missing); }
int32_t AtmGetVersion() { return CallAtm("ATMGetVersion", 0); }
int32_t AtmGetFontPaths(const AtmFaceQuery* face, AtmPathAnswer* answer) {
  return CallAtm("ATMGetFontPathsA", result::Missing, face, answer);
}
int32_t AtmAddFont(const char* familyName, uint32_t flags, const char* firstFile, const char* outlineFile) {
  return CallAtm("ATMAddFontA", result::Missing, familyName, flags, firstFile, outlineFile);
}
int32_t AtmRemoveFont(const char* familyName, uint32_t flags) {
  return CallAtm("ATMRemoveFontA", result::Missing, familyName, flags);
}
int32_t AtmBeginFontChange() { return CallAtm("ATMBeginFontChange", result::Missing); }
int32_t AtmEndFontChange() { return CallAtm("ATMEndFontChange", result::Missing); }

uint32_t Type1ManagerVersion() { return Manager.Version; }
bool Type1ManagerPresent() { return Manager.Present; }

void SetType1ManagerVersion(uint32_t version) {
  Manager.Version = version;
  Manager.Present = version >= 768;
}

void LearnType1Manager() {
  // Only 0 stops here: a library that cannot be loaded answers -5 and goes on, but its version is
  // then 0, hence not present.
  if (AtmProperlyLoaded() == 0) return;  // the manager says it does not work
  uint32_t word = static_cast<uint32_t>(AtmGetVersion()) & 0xFFFF;
  // The low byte is the major version: 0x0104 gives 4 * 256 + 1 = 1025, above the 768 (3 * 256)
  // needed to be present.
  SetType1ManagerVersion((word & 0xFF) * 256 + (word >> 8));
  if (Manager.Present) AtmKeepLoaded();
}

void ForgetType1Manager() {
  Manager = Type1ManagerState();
  KeptManager.Reset();
}
