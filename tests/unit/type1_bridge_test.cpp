// The bridge to atmlib.dll: each call loads the library by name, forwards its
// arguments and answers what the manager answered; a missing library or function
// answers -5 (version: 0) without calling anything.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "common/wine_paths.h"
#include "sys/type1_bridge.h"
#include "sys/syscalls.h"

namespace {
// The manager gets this path through ATMLIB_LOG, and the tests read its calls back from here, one
// line per call.
const char* kLog = "C:\\atmlib-bridge.log";

// Deleting the old log makes a later Log() show just the calls made since. The result is ignored
// because there may be no file yet.
void StartLog() {
  DeleteFileA(kLog);
  SetEnvironmentVariableA("ATMLIB_LOG", kLog);
}

std::string Log() {
  std::string text;
  ReadBytes(kLog, &text);
  return text;
}

// Takes the place of GetProcAddress, so the library can still load but every function lookup in it
// fails.
FARPROC WINAPI NoProc(HMODULE, LPCSTR) { return nullptr; }
}  // namespace

TEST(Type1BridgeWithType1Manager, ForwardsArgumentsAndAnswers) {
  StartLog();
  // ATMLIB_RET_ plus a function name sets that function's answer. 7 and -4 differ from both 0 and
  // the bridge's own -5, so they show that the manager's answer came through.
  SetEnvironmentVariableA("ATMLIB_RET_ATMAddFontA", "7");
  SetEnvironmentVariableA("ATMLIB_RET_ATMRemoveFontA", "-4");
  EXPECT_EQ(AtmProperlyLoaded(), 1);
  EXPECT_EQ(AtmGetVersion(), 3);
  EXPECT_EQ(AtmAddFont("Gxtype", atm_flags::PlainType1 | atm_flags::Registered | atm_flags::Bold,
                       "C:\\ps\\pfm\\gx.pfm", "C:\\ps\\gx.pfb"),
            7);
  EXPECT_EQ(AtmRemoveFont("Gxtype", atm_flags::Italic), -4);
  EXPECT_EQ(AtmBeginFontChange(), 0);
  EXPECT_EQ(AtmEndFontChange(), 0);
  // Must come before AtmFinish, which works through the kept reference and answers -5 without one.
  // It adds no line to the log checked below.
  AtmKeepLoaded();
  EXPECT_EQ(AtmFinish(), 0);
  EXPECT_EQ(Log(),
            "ATMProperlyLoaded\nATMGetVersion\n"
            "ATMAddFontA \"Gxtype\" 0x2102 \"C:\\ps\\pfm\\gx.pfm\" \"C:\\ps\\gx.pfb\"\n"
            "ATMRemoveFontA \"Gxtype\" 0x1\nATMBeginFontChange\nATMEndFontChange\nATMFinish\n");
}

TEST(Type1BridgeWithType1Manager, FontPathsFillTheAnswer) {
  // The fields are name, style, outline path and metrics path. Style 3 is Italic (0x1) with Bold
  // (0x2), which is what the first query asks for.
  SetEnvironmentVariableA("ATMLIB_FONTPATHS", "Gxtype|3|C:\\ps\\gxbi.pfb|C:\\ps\\pfm\\gxbi.pfm|");
  AtmFaceQuery face = {};
  std::strcpy(face.FaceName, "Gxtype");
  face.Style = atm_flags::Italic | atm_flags::Bold;
  AtmPathAnswer answer = {};
  ASSERT_EQ(AtmGetFontPaths(&face, &answer), 0);
  EXPECT_STREQ(answer.Paths[0], "C:\\ps\\gxbi.pfb");
  EXPECT_STREQ(answer.Paths[1], "C:\\ps\\pfm\\gxbi.pfm");
  face.Style = 0;
  EXPECT_NE(AtmGetFontPaths(&face, &answer), 0) << "the manager does not know the regular face";
}

TEST(Type1BridgeWithType1Manager, MissingFunctionAnswersMinusFive) {
  SyscallOverride<decltype(Sys.GetProcAddress)> noProc(Sys.GetProcAddress, &NoProc);
  StartLog();
  EXPECT_EQ(AtmProperlyLoaded(), -5);
  EXPECT_EQ(AtmGetVersion(), 0);
  EXPECT_EQ(AtmRemoveFont("Gxtype", 0), -5);
  EXPECT_EQ(Log(), "") << "nothing of the manager was called";
}

// Needs a process in which atmlib.dll cannot be loaded, unlike the WithType1Manager suite. No
// reference is kept here, so AtmFinish answers -5 as well.
TEST(Type1Bridge, MissingLibraryAnswersMinusFive) {
  AtmFaceQuery face = {};
  AtmPathAnswer answer = {};
  EXPECT_EQ(AtmProperlyLoaded(), -5);
  EXPECT_EQ(AtmGetVersion(), 0);
  EXPECT_EQ(AtmFinish(), -5);
  EXPECT_EQ(AtmGetFontPaths(&face, &answer), -5);
  EXPECT_EQ(AtmAddFont("Gxtype", 0, "a.pfm", "a.pfb"), -5);
  EXPECT_EQ(AtmRemoveFont("Gxtype", 0), -5);
  EXPECT_EQ(AtmBeginFontChange(), -5);
  EXPECT_EQ(AtmEndFontChange(), -5);
}

namespace {
// Never reset, so the exact counts below hold only while a single test installs CountingLoad.
int LoadCalls = 0;
HMODULE WINAPI CountingLoad(LPCSTR name) {
  ++LoadCalls;
  return LoadLibraryA(name);
}
}  // namespace

// Detach runs under the loader lock: finishing must go through the reference kept since
// initialisation and load nothing, while the other calls still look their function up.
TEST(Type1BridgeWithType1Manager, FinishUsesTheKeptReferenceAndLoadsNothing) {
  StartLog();
  // Comes before the override, so a load made here is not counted and the 1 below belongs to
  // AtmBeginFontChange alone.
  AtmKeepLoaded();
  SyscallOverride<decltype(Sys.LoadLibraryA)> counting(Sys.LoadLibraryA, &CountingLoad);
  EXPECT_EQ(AtmBeginFontChange(), 0);
  EXPECT_EQ(LoadCalls, 1) << "an ordinary call still loads the library by name";
  EXPECT_EQ(AtmFinish(), 0);
  EXPECT_EQ(LoadCalls, 1) << "finishing loaded nothing";
  EXPECT_EQ(Log(), "ATMBeginFontChange\nATMFinish\n");
  // A second finish must not fall back to loading by name, so the count stays at 1.
  EXPECT_EQ(AtmFinish(), -5) << "the reference is released once finished";
  EXPECT_EQ(LoadCalls, 1);
}
