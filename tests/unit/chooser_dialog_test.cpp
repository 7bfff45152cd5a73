// The chooser dialog with scripted installers and a scripted font list: which install and
// remove calls the user's moves cause, and faults inside handlers, raised through the
// system-call table.
// Suites named Chooser* run on an X server of their own (xvfb).
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "api/library_state.h"
#include "base/fault.h"
#include "common/chooser_harness.h"
#include "common/test_database.h"
#include "db/font_database.h"
#include "sys/files.h"
#include "sys/module.h"
#include "sys/syscalls.h"
#include "ui/chooser.h"
#include "unit/held_database.h"

namespace {
namespace id = chooser_control;

// One line for each scripted call in order, since the tests check the order of removing and
// installing as well as the calls.
std::vector<std::string> gCalls;
std::set<std::string> gListed;  // families the scripted system lists

// Notes the call and answers 0 without changing gListed, so a family once previewed still counts
// as not listed: Beta is installed anew when it is picked a second time. The third argument is 1
// for a preview and 0 for a lasting install.
int32_t GX_API ScriptedInstall(const char* family, uint32_t format, uint32_t unregistered, const char* prompt) {
  gCalls.push_back("install " + std::string(family) + " " + std::to_string(format) + " " +
                   std::to_string(unregistered) + (prompt ? " with prompt" : ""));
  return 0;
}
int32_t GX_API ScriptedRemove(const char* family, uint32_t format, uint32_t unregistered) {
  gCalls.push_back("remove " + std::string(family) + " " + std::to_string(format) + " " + std::to_string(unregistered));
  return 0;
}
// The system lists one face of each family of gListed, which carries every format.
int WINAPI ScriptedListing(HDC, LPCSTR family, FONTENUMPROCA callback, LPARAM param) {
  // An enumeration of all families, which passes null, lists nothing here.
  if (!family || !gListed.count(family)) return 1;
  ENUMLOGFONTA font = {};
  std::strcpy(font.elfLogFont.lfFaceName, family);
  NEWTEXTMETRICA metrics = {};
  metrics.ntmFlags = NTM_TYPE1 | NTM_MULTIPLEMASTER | NTM_PS_OPENTYPE | NTM_TT_OPENTYPE;
  callback(&font.elfLogFont, reinterpret_cast<const TEXTMETRICA*>(&metrics), TRUETYPE_FONTTYPE, param);
  return 1;
}

// These three throw from the system-call table where a handler calls them; the exception must be
// stopped before it passes through the window procedure to the system.
void WINAPI FaultingInitCommonControls() { throw std::bad_alloc(); }
HFONT WINAPI FaultingCreateFont(const LOGFONTA*) { throw std::bad_alloc(); }
int WINAPI FaultingDrawText(HDC, LPCSTR, int, LPRECT, UINT) { throw std::bad_alloc(); }
// -1 is DialogBoxParam's answer when no dialog could be created.
INT_PTR WINAPI FailingDialogBox(HINSTANCE, LPCSTR, HWND, DLGPROC, LPARAM) { return -1; }

class ChooserScripted : public ::testing::Test {
 protected:
  void SetUp() override {
    DatabaseImage image = MakeTestImage({{"Alpha", 32, 400, 0, 0, "Alpha\tRegular", "C:\\a.ttf"},
                                         {"Beta", 32, 400, 0, 0, "Beta\tRegular", "C:\\b.ttf"},
                                         {"Gamma", 17, 700, 0, 0, "Gamma", "C:\\g.pfm"}},
                                        SystemCodec());
    for (FontRecord& r : image.records) r.StyleClass = 0x02;
    HoldImage(image);
    SetLibraryModule(GetModuleHandleA(nullptr));  // the test program carries the resources
    gCalls.clear();
    gListed = {"Alpha"};
  }
  int Run(ChooserAnswer* answer, const std::function<void(const ChooserDialog&)>& driver) {
    ChooserServices services{ScriptedInstall, ScriptedRemove};
    return RunChooser([&] { return ShowChooser(owner_.Get(), answer, services); }, driver);
  }
  OwnerWindow owner_;
  SyscallOverride<decltype(Sys.EnumFontFamiliesA)> listing_{Sys.EnumFontFamiliesA, ScriptedListing};
};
}  // namespace

TEST_F(ChooserScripted, EachMoveInstallsThePreviewAndTakesThePreviousOneAway) {
  ChooserAnswer answer;
  std::vector<std::vector<std::string>> steps;
  int result = Run(&answer, [&](const ChooserDialog& dialog) {
    auto step = [&](int control, const char* text) {
      gCalls.clear();
      ASSERT_TRUE(dialog.SelectText(control, text)) << text;
      steps.push_back(gCalls);
    };
    steps.push_back(gCalls);  // opening: Alpha, listed already
    step(id::FamilyList, "Beta");
    step(id::FamilyList, "Gamma");
    step(id::FormatFilter, "TrueType");  // the list is filled again and Alpha selected
    step(id::FamilyList, "Beta");
    gCalls.clear();
    dialog.Click(IDOK);
  });
  using V = std::vector<std::string>;
  ASSERT_EQ(steps.size(), 5u);
  EXPECT_EQ(steps[0], V{});
  EXPECT_EQ(steps[1], V{"install Beta 32 1"});
  EXPECT_EQ(steps[2], V({"remove Beta 32 1", "install Gamma 17 1"}));
  EXPECT_EQ(steps[3], V{"remove Gamma 17 1"});
  EXPECT_EQ(steps[4], V{"install Beta 32 1"});
  EXPECT_EQ(gCalls, V({"remove Beta 32 1", "install Beta 32 0"})) << "OK installs the preview for good";
  EXPECT_EQ(result, 0);
  EXPECT_EQ(answer.kind, ChooserAnswer::Kind::Chosen);
  EXPECT_STREQ(answer.chosen.FamilyName, "Beta");
  EXPECT_EQ(answer.chosen.Result, 0);
  owner_.Pump();
  EXPECT_EQ(owner_.FontChanges(), 1);
}

TEST_F(ChooserScripted, CancelTakesThePreviewAwayAndTellsTheOwnerNothing) {
  ChooserAnswer answer;
  Run(&answer, [&](const ChooserDialog& dialog) {
    ASSERT_TRUE(dialog.SelectText(id::FamilyList, "Beta"));
    gCalls.clear();
    dialog.Click(IDCANCEL);
  });
  EXPECT_EQ(gCalls, std::vector<std::string>{"remove Beta 32 1"});
  EXPECT_EQ(answer.kind, ChooserAnswer::Kind::Cancelled);
  owner_.Pump();
  EXPECT_EQ(owner_.FontChanges(), 0);
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongA(owner_.Get(), GWL_WNDPROC)), OwnerWindow::Procedure());
}

TEST_F(ChooserScripted, FaultsInsideHandlersLeaveTheDialogRunning) {
  SyscallOverride<decltype(Sys.CreateFontIndirectA)> font(Sys.CreateFontIndirectA, FaultingCreateFont);
  SyscallOverride<decltype(Sys.DrawTextA)> draw(Sys.DrawTextA, FaultingDrawText);
  ChooserAnswer answer;
  Run(&answer, [&](const ChooserDialog& dialog) {
    // The preview font and every family item fault; the lists are filled all the same.
    ASSERT_TRUE(dialog.SelectText(id::FamilyList, "Beta"));
    InvalidateRect(dialog.Control(id::FamilyList), nullptr, TRUE);
    UpdateWindow(dialog.Control(id::FamilyList));
    EXPECT_EQ(dialog.Items(id::StyleList), std::vector<std::string>{"Regular"});
    ASSERT_TRUE(dialog.SelectText(id::FamilyList, "Alpha"));
    EXPECT_TRUE(IsWindow(dialog.Window()));
    dialog.Click(IDCANCEL);
  });
  EXPECT_EQ(answer.kind, ChooserAnswer::Kind::Cancelled);
  EXPECT_EQ(gCalls, std::vector<std::string>({"install Beta 32 1", "remove Beta 32 1"}));
}

TEST_F(ChooserScripted, AFaultDuringInitialisationStillLeavesADialogThatCloses) {
  SyscallOverride<decltype(Sys.InitCommonControls)> init(Sys.InitCommonControls, FaultingInitCommonControls);
  ChooserAnswer answer;
  Run(&answer, [&](const ChooserDialog& dialog) {
    EXPECT_EQ(dialog.Items(id::FamilyList), std::vector<std::string>{});
    dialog.Click(IDCANCEL);
  });
  EXPECT_EQ(gCalls, std::vector<std::string>{}) << "nothing was pending, nothing is removed";
  owner_.Pump();
  EXPECT_EQ(owner_.FontChanges(), 0) << "the owner was never subclassed";
}

TEST_F(ChooserScripted, ADialogThatCannotBeCreatedAnswersMinusThree) {
  ChooserServices services{ScriptedInstall, ScriptedRemove};
  ChooserAnswer answer;
  {
    SyscallOverride<decltype(Sys.DialogBoxParamA)> refuse(Sys.DialogBoxParamA, FailingDialogBox);
    EXPECT_EQ(ShowChooser(owner_.Get(), &answer, services), -3);
  }
  EXPECT_EQ(answer.kind, ChooserAnswer::Kind::None);
  // Only one chooser at a time: a second one while the first is open cannot be shown.
  int second = 0;
  Run(&answer, [&](const ChooserDialog& dialog) {
    second = ShowChooser(nullptr, nullptr, services);
    dialog.Click(IDCANCEL);
  });
  EXPECT_EQ(second, -3);
  EXPECT_EQ(answer.kind, ChooserAnswer::Kind::Cancelled) << "the first one still works";
}

