// What the refresh remembers of the listed faces it leaves out, with the enumeration and
// the clock scripted through the system-call table and the prefix's own registry, profile
// and files: a remembered face costs no registry, profile or file call until a place its
// discovery read changes; each kind of change makes it looked at again; a check too soon
// after a change is not trusted; and the records and the file come out as a refresh that
// discovers everything again gives them. Also the recognition of signed TrueType faces.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "catalogue/face_memory.h"
#include "catalogue/installed_state.h"
#include "db/enter_record.h"
#include "fontfile/truetype_file.h"
#include "unit/fault_injection.h"
#include "unit/scripted_refresh.h"

using namespace scripted_refresh;

namespace {
using fault::Call;
using fault::SyscallWatch;

FILETIME RealNow() {
  FILETIME t;
  GetSystemTimeAsFileTime(&t);
  return t;
}

// The clock the refresh reads (the test's own).
FILETIME gClock;
void WINAPI ScriptedClock(LPFILETIME out) { *out = gClock; }

// The write-back's clock, for files that differ by nothing else.
__time64_t __cdecl FixedWriteTime(__time64_t* out) {
  const __time64_t t = 1700000000;
  if (out) *out = t;
  return t;
}

// The calls a discovery makes; a replayed face makes none of them.
const std::initializer_list<Call> kDiscoveryCalls = {
    Call::RegOpenKeyExA, Call::RegQueryValueExA, Call::RegNotifyChangeKeyValue, Call::GetProfileStringA,
    Call::SearchPathA,   Call::FindFirstFileA,   Call::CreateFileA,             Call::GetFileAttributesExA,
    Call::LoadStringA,   Call::WaitForSingleObject};

// The thread that last asked for a wait.
DWORD gAskingThread;
DWORD WINAPI NoteAskingThread(HANDLE object, DWORD ms) {
  gAskingThread = GetCurrentThreadId();
  return WaitForSingleObject(object, ms);
}

int Lookups(const SyscallWatch& watch) {
  return watch.Count(Call::RegQueryValueExA) + watch.Count(Call::GetProfileStringA);
}

class RefreshMemory : public Refreshing {
 protected:
  RefreshMemory() : clock_(Sys.GetSystemTimeAsFileTime, &ScriptedClock) {
    AgeEverything();
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, sizeof windows);
    profile_ = std::string(windows) + "\\win.ini";
    stamp_ = ShiftedTime(RealNow(), -600);
    // The profile outlives a test: the faces of these tests start in no [fonts] entry.
    for (const char* name : {"Liberation Sans", "DejaVu Sans Mono", "DejaVu Serif", "DejaVu Sans Bold"})
      WriteProfileStringA("fonts", (std::string(name) + " (TrueType)").c_str(), nullptr);
  }

  // The refresh's clock an hour ahead: every stamp the test left has settled.
  void AgeEverything() { gClock = ShiftedTime(RealNow(), 3600); }

  // Gives path (a file or a folder) a last-write time that no stamp before had, as a
  // change seconds later would: file systems keep coarser times than a test runs.
  void Restamp(const std::string& path) {
    stamp_ = ShiftedTime(stamp_, 1);
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &stamp_)) << path;
    CloseHandle(h);
  }
  void WriteProfileEntry(const std::string& name, const char* value) {
    WriteProfileStringA("fonts", name.c_str(), value);
    Restamp(profile_);
  }
  void Unregister(HKEY root, const std::string& name) {
    HKEY key;
    if (RegOpenKeyExA(root, kFontsKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    RegDeleteValueA(key, name.c_str());
    RegCloseKey(key);
  }
  // A copy of source whose first size bytes only are kept (0: all), with fixed times, so
  // that the record's file stamp is the same whenever the copy is made.
  std::string Copy(const std::string& source, const std::string& path, size_t size = 0) {
    std::string bytes;
    EXPECT_TRUE(ReadBytes(source, &bytes)) << source;
    if (size) bytes.resize(size);
    EXPECT_TRUE(WriteBytes(path, bytes.data(), bytes.size())) << path;
    const FILETIME fixed = {0x12345678u, 0x01D00000u};
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << path;
    SetFileTime(h, &fixed, nullptr, &fixed);
    CloseHandle(h);
    return path;
  }
  void Refresh() { RefreshInstalledState(database_mode::Own); }

  std::string profile_;
  FILETIME stamp_;
  SyscallOverride<decltype(Sys.GetSystemTimeAsFileTime)> clock_;
};

ScriptedFace Face(const char* family, const char* full, LONG weight = 400, DWORD ntmFlags = 0x40) {
  ScriptedFace f = Listed(family, TRUETYPE_FONTTYPE, ntmFlags, weight);
  f.full = full;
  return f;
}

// Each face also in a second character set: a face is visited once per set.
std::vector<ScriptedFace> InTwoCharsets(const std::vector<ScriptedFace>& faces) {
  std::vector<ScriptedFace> all = faces;
  for (ScriptedFace f : faces) {
    f.charset = EASTEUROPE_CHARSET;
    all.push_back(f);
  }
  return all;
}
}  // namespace

TEST_F(RefreshMemory, FacesLeftOutCostNoLookupWhileNothingChanged) {
  const std::string known = Copy(kDejaVu, folder_ + "\\KNOWN.TTF");
  const std::string broken = Copy(kDejaVuBold, folder_ + "\\BROKEN.TTF", 300);
  Hold({{"Gx Known", 32, 400, 0, 0, "Gx Known\tRegular", known}},
       [&](DatabaseImage& image) { image.records[0].FilePathKey = FamilyKey(known.c_str()); });
  Register("Gx Known Alias (TrueType)", known);   // the file of a stored record: Installed only
  Register("Gx Broken (TrueType)", broken);       // refused by the reader
  Register("GxOtherForm-Regular (TrueType)", known);  // a name form the lookup never asks for
  gListed = InTwoCharsets({Face("Gx Known Alias", "Gx Known Alias"), Face("Gx Broken", "Gx Broken"),
                           Face("Gx Other Form", "Gx Other Form", 400, 0x20000), Face("Gx Nowhere", "Gx Nowhere")});

  {
    SyscallWatch first(kDiscoveryCalls);
    Refresh();
    EXPECT_GT(Lookups(first), 0) << "the first refresh discovers";
    EXPECT_EQ(OpensOf(broken), 1) << "the refused file is read";
    EXPECT_EQ(OpensOf(known), 0) << "the file of a stored record is not read";
  }
  ASSERT_EQ(Records().size(), 1u);
  EXPECT_EQ(Records()[0].Installed, 1);
  EXPECT_EQ(Records()[0].SystemListed, 0);

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    gAskingThread = 0;
    SyscallOverride<decltype(Sys.WaitForSingleObject)> noted(Sys.WaitForSingleObject, &NoteAskingThread);
    SyscallWatch again(kDiscoveryCalls);
    Refresh();
    EXPECT_EQ(gAskingThread, GetCurrentThreadId()) << "checked inline, on the refresh's own thread";
    EXPECT_EQ(again.Count(Call::RegQueryValueExA), 0);
    EXPECT_EQ(again.Count(Call::GetProfileStringA), 0);
    EXPECT_EQ(again.Count(Call::SearchPathA), 0);
    EXPECT_EQ(again.Count(Call::FindFirstFileA), 0);
    EXPECT_EQ(again.Count(Call::CreateFileA), 0);
    EXPECT_EQ(again.Count(Call::LoadStringA), 0) << "the Fonts key's name is the process's, loaded once";
    // The check asks the watch of both Fonts keys once (the user's does not exist), and
    // neither key is opened again.
    EXPECT_EQ(again.Count(Call::WaitForSingleObject), 1);
    EXPECT_EQ(again.Count(Call::RegOpenKeyExA), 0);
    EXPECT_EQ(again.Count(Call::RegNotifyChangeKeyValue), 0);
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(Records()[0].Installed, 1) << "the stored record of the file is marked again";
    EXPECT_EQ(Records()[0].SystemListed, 0);
  }
  EXPECT_FALSE(DatabaseWritten());
  // Each walk lists on the one memory DC the process keeps: no DC is taken per refresh.
  EXPECT_EQ(gDCsMade, 1);
  EXPECT_EQ(gDCsTaken, 0);
}

// The check serves the faces the catalogue lacks: with none, a refresh asks nothing of the
// registry, the profile or the files.
TEST_F(RefreshMemory, ARefreshThatRecognisesEveryFaceAsksNothing) {
  Register("Gx Any (TrueType)", "ANY.TTF");
  Hold({{"GxOne", 32}, {"GxTwo", 66}, {"GxThree", 65}});
  gListed = InTwoCharsets({Face("GxOne", "GxOne"), Face("GxTwo", "GxTwo", 400, 0x20000),
                           Face("GxThree", "GxThree", 400, 0x40040)});
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    SyscallWatch watch(kDiscoveryCalls);
    Refresh();
    EXPECT_EQ(watch.Count(Call::RegOpenKeyExA) + watch.Count(Call::WaitForSingleObject) + Lookups(watch), 0);
    EXPECT_EQ(watch.Count(Call::GetFileAttributesExA), 0);
    for (const FontRecord& r : Records()) EXPECT_EQ(r.SystemListed, 1) << r.FamilyName;
  }
}

TEST_F(RefreshMemory, EachKindOfChangeMakesALeftOutFaceLookedAtAgain) {
  const std::string fontsCopy = fonts_ + "GXMEMBARE.TTF";
  struct Case {
    const char* what;
    ScriptedFace face;
    std::function<void()> before, change;
    bool entered;  // the face has a record afterwards
  };
  const std::string libSans = folder_ + "\\LIBSANS.TTF", mono = folder_ + "\\MONO.TTF", serif = folder_ + "\\SERIF.TTF",
                    refused = folder_ + "\\REFUSED.TTF";
  Case cases[] = {
      {"an entry of the machine's Fonts key appears", Face("Liberation Sans", "Liberation Sans"),
       [&] { Copy(kLiberation, libSans); },
       [&] { Register("Liberation Sans (TrueType)", libSans); }, true},
      {"an entry of the user's Fonts key appears", Face("DejaVu Sans Mono", "DejaVu Sans Mono"),
       [&] { Copy(WinePath("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"), mono); },
       [&] { RegisterIn(HKEY_CURRENT_USER, "DejaVu Sans Mono (TrueType)", mono); }, true},
      {"an entry of the profile's [fonts] appears", Face("DejaVu Serif", "DejaVu Serif"),
       [&] { Copy(kDejaVuSerif, serif); },
       [&] { WriteProfileEntry("DejaVu Serif (TrueType)", serif.c_str()); }, true},
      {"the refused file is replaced", Face("DejaVu Sans", "DejaVu Sans Bold", 700),
       [&] {
         Copy(kDejaVuBold, refused, 300);
         Register("DejaVu Sans Bold (TrueType)", refused);
       },
       [&] { Copy(kDejaVuBold, refused); }, true},
      // A bare name found in the Fonts folder, the file of a stored record: gone from the
      // folder, the record is no longer marked installed.
      {"the Fonts folder changes", Face("Gx Bare", "Gx Bare"),
       [&] {
         Copy(kDejaVu, fontsCopy);
         Register("Gx Bare (TrueType)", "GXMEMBARE.TTF");
       },
       [&] {
         ASSERT_TRUE(DeleteFileA(fontsCopy.c_str()));
         Restamp(fonts_);
       },
       false},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool bare = c.face.family == "Gx Bare";
    Hold(bare ? std::vector<TestFace>{{"Gx Stored", 32, 400, 0, 0, "Gx Stored\tRegular", fontsCopy}}
              : std::vector<TestFace>{},
         [&](DatabaseImage& image) {
           if (bare) image.records[0].FilePathKey = FamilyKey(fontsCopy.c_str());
         });
    c.before();
    AgeEverything();
    gListed = InTwoCharsets({c.face});
    Refresh();
    EXPECT_EQ(Records().size(), bare ? 1u : 0u) << "left out at first";
    if (bare) {
      EXPECT_EQ(Records()[0].Installed, 1);
    }
    {
      SyscallWatch quiet(kDiscoveryCalls);
      Refresh();
      EXPECT_EQ(Lookups(quiet), 0) << "nothing changed: nothing looked up";
      EXPECT_EQ(quiet.Count(Call::CreateFileA), 0);
    }
    c.change();
    AgeEverything();
    {
      SyscallWatch after(kDiscoveryCalls);
      Refresh();
      EXPECT_GT(Lookups(after) + after.Count(Call::CreateFileA), 0) << "looked at again";
    }
    if (c.entered) {
      const FontRecord* r = Stored(c.face.family.c_str(), 32);
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->SystemListed, 1);
      EXPECT_EQ(r->Installed, 1);
    } else {
      ASSERT_EQ(Records().size(), 1u);
      EXPECT_EQ(Records()[0].Installed, 0);
    }
  }
}

// What a stub holds, and what the search path finds, no check sees: such faces are
// discovered at every refresh, so that a stub that names another file, or a file put on
// the search path, is entered at the next refresh while every place checked stays as it was.
TEST_F(RefreshMemory, FacesFoundThroughAStubOrTheSearchPathAreNotRemembered) {
  const std::string refused = Copy(kDejaVuSerif, folder_ + "\\STUBBED.TTF", 300);
  const std::string good = Copy(kDejaVuSerif, folder_ + "\\GOOD.TTF");
  const std::string stubPath = folder_ + "\\GXMEMSTUB.FOT";  // outside every stamped place
  auto writeStub = [&](const std::string& target) {
    std::string stub(1300, '\0');
    stub.replace(1024, target.size(), target);
    ASSERT_TRUE(WriteBytes(stubPath, stub.data(), stub.size()));
  };
  writeStub(refused);
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, sizeof windows);
  const std::string searched = std::string(windows) + "\\GXMEMSEARCHED.TTF";  // on the search path
  DeleteFileA(searched.c_str());
  Register("Gx Stubbed (TrueType)", stubPath);
  Register("Gx Searched (TrueType)", "GXMEMSEARCHED.TTF");
  gListed = {Face("Gx Stubbed", "Gx Stubbed"), Face("Gx Searched", "Gx Searched")};
  Refresh();
  Refresh();
  EXPECT_TRUE(Records().empty());
  writeStub(good);
  Copy(kLiberation, searched);
  Refresh();
  EXPECT_NE(Stored("DejaVu Serif", 32), nullptr) << "the stub's new file";
  EXPECT_NE(Stored("Liberation Sans", 32), nullptr) << "the file found along the search path";
  EXPECT_TRUE(DeleteFileA(searched.c_str()));
}

// A file keeps a coarse last-write time: a change made within the same stamp as the check
// before it would not show. A check is trusted only once the stamps it saw have settled.
TEST_F(RefreshMemory, ACheckSoonAfterAChangeIsNotTrusted) {
  gListed = {Face("Gx Nowhere", "Gx Nowhere")};
  WriteProfileStringA("fonts", "Gx Unread (TrueType)", "NOWHERE.TTF");  // the profile's stamp: now
  const FILETIME changed = RealNow();
  gClock = ShiftedTime(changed, 1);  // a second after the change: a change may still hide under its stamp
  Refresh();
  struct Step {
    long long secondsAfterChange;
    bool looksUp;
  } steps[] = {
      {1, true},    // the last check was not settled
      {3, true},    // nor this one's basis, taken a second after the change
      {4, false},   // the basis taken at 3 s had settled
      {60, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.secondsAfterChange);
    gClock = ShiftedTime(changed, s.secondsAfterChange);
    SyscallWatch watch(kDiscoveryCalls);
    Refresh();
    EXPECT_EQ(Lookups(watch) > 0, s.looksUp);
  }
  // A stamp ahead of the clock never settles.
  WriteProfileStringA("fonts", "Gx Unread Too (TrueType)", "NOWHERE.TTF");
  gClock = ShiftedTime(RealNow(), -60);
  for (int round = 0; round < 2; ++round) {
    SyscallWatch watch(kDiscoveryCalls);
    Refresh();
    EXPECT_GT(Lookups(watch), 0) << round;
  }
  WriteProfileStringA("fonts", "Gx Unread (TrueType)", nullptr);
  WriteProfileStringA("fonts", "Gx Unread Too (TrueType)", nullptr);
}

// Before Windows 8 a watch cannot outlive the thread that set it, and the system refuses
// the flag that asks for it: the watch is set without.
TEST_F(RefreshMemory, AWatchIsSetWhereTheSystemRefusesThreadAgnosticWatches) {
  Register("Gx Other (TrueType)", "OTHER.TTF");
  gListed = {Face("Gx Nowhere", "Gx Nowhere")};
  SyscallWatch older(fault::Fault({Call::RegNotifyChangeKeyValue})
                         .Error(ERROR_INVALID_PARAMETER)
                         .When([](const fault::CallInfo& c) { return (c.flags & 0x10000000) != 0; })
                         .FromThenOn(),
                     kDiscoveryCalls);
  Refresh();
  EXPECT_GT(older.Succeeded(Call::RegNotifyChangeKeyValue), 0);
  older.ResetCounts();
  Refresh();
  EXPECT_EQ(Lookups(older), 0);
}

// The keys' watch tells at once: a registration a moment after a check shows at the next.
TEST_F(RefreshMemory, ARegistrationRightAfterACheckShowsAtTheNextRefresh) {
  const std::string good = Copy(kLiberation, folder_ + "\\LIBSANS.TTF");
  gListed = {Face("Liberation Sans", "Liberation Sans")};
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    SCOPED_TRACE(root == HKEY_LOCAL_MACHINE ? "machine" : "user");
    Hold({});
    Unregister(HKEY_LOCAL_MACHINE, "Liberation Sans (TrueType)");
    Unregister(HKEY_CURRENT_USER, "Liberation Sans (TrueType)");
    Refresh();
    Refresh();
    ASSERT_TRUE(Records().empty());
    RegisterIn(root, "Liberation Sans (TrueType)", good);
    Refresh();
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(Records()[0].SystemListed, 1);
  }
  Unregister(HKEY_CURRENT_USER, "Liberation Sans (TrueType)");
}

// A watch that cannot be set costs the memory, never a change missed: the faces are
// discovered at every refresh until one can be set.
TEST_F(RefreshMemory, AWatchThatCannotBeSetKeepsNothing) {
  Register("Gx Other (TrueType)", "OTHER.TTF");
  gListed = {Face("Gx Nowhere", "Gx Nowhere")};
  {
    SyscallWatch refused(fault::Fault({Call::RegNotifyChangeKeyValue}).Error(ERROR_ACCESS_DENIED).FromThenOn(),
                         kDiscoveryCalls);
    for (int round = 0; round < 3; ++round) {
      refused.ResetCounts();
      Refresh();
      EXPECT_GT(Lookups(refused), 0) << round;
    }
  }
  Refresh();
  SyscallWatch watch(kDiscoveryCalls);
  Refresh();
  EXPECT_EQ(Lookups(watch), 0);
}

TEST_F(RefreshMemory, AFontsKeyDeletedAndMadeAgainIsOpenedAgain) {
  const std::string good = Copy(kLiberation, folder_ + "\\LIBSANS.TTF");
  Register("Gx Placeholder (TrueType)", "NOTHERE.TTF");
  gListed = {Face("Liberation Sans", "Liberation Sans")};
  Refresh();
  Refresh();
  EXPECT_TRUE(Records().empty());
  ASSERT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, kFontsKey), ERROR_SUCCESS);
  Register("Liberation Sans (TrueType)", good);
  AgeEverything();
  Refresh();
  ASSERT_EQ(Records().size(), 1u);
  EXPECT_EQ(Records()[0].SystemListed, 1);
}

TEST_F(RefreshMemory, ACheckThatRunsOutOfMemoryKeepsNothing) {
  Register("Gx Other (TrueType)", "OTHER.TTF");  // a machine's key to be asked
  gListed = {Face("Gx Nowhere", "Gx Nowhere")};
  {
    SyscallWatch shortage(fault::Fault({Call::RegNotifyChangeKeyValue}).Throw().FromThenOn(), kDiscoveryCalls);
    Refresh();
    EXPECT_GT(Lookups(shortage), 0) << "the faces are discovered as without the memory";
    shortage.ResetCounts();
    Refresh();
    EXPECT_GT(Lookups(shortage), 0) << "and nothing was kept";
  }
  Refresh();
  SyscallWatch watch(kDiscoveryCalls);
  Refresh();
  EXPECT_EQ(Lookups(watch), 0);
}

// A face that a refresh enters is recognised at its next visit (its next character set)
// in the same refresh, not taken for a face without a record: in the shared mode only
// the file match of a face without a record sets Installed.
TEST_F(RefreshMemory, AFaceEnteredIsRecognisedAtItsNextVisit) {
  const std::string path = Copy(kLiberation, folder_ + "\\LIBSANS.TTF");
  Register("Liberation Sans (TrueType)", path);
  gListed = InTwoCharsets({Face("Liberation Sans", "Liberation Sans")});
  RefreshInstalledState(database_mode::Shared);
  ASSERT_EQ(Records().size(), 1u);
  EXPECT_EQ(Records()[0].SystemListed, 1);
  EXPECT_EQ(Records()[0].Installed, 0);
}

// A face that Windows flags NTM_TT_OPENTYPE alone (a signed TrueType font) is stored as 65;
// the refresh finds it by the OpenType mask once the TrueType mask finds nothing.
TEST_F(RefreshMemory, SignedTrueTypeFacesAreRecognisedAsOpenType) {
  struct Case {
    const char* what;
    std::vector<TestFace> faces;
    DWORD ntmFlags;
    const char* listed;  // SystemListed by record
  } cases[] = {
      {"signed, stored as 65", {{"GxSigned", 65}}, 0x40040, "1"},
      {"a TrueType record comes first", {{"GxSigned", 65}, {"GxSigned", 32}}, 0x40040, "01"},
      {"PostScript OpenType stored as 65", {{"GxSigned", 65}}, 0x20000, "1"},
      {"both OpenType bits: the PostScript rule", {{"GxSigned", 66}, {"GxSigned", 65}}, 0x60000, "10"},
      {"plain TrueType never takes an OpenType record", {{"GxSigned", 65}}, 0x40, "0"},
      {"another weight is another face", {{"GxSigned", 65, 700}}, 0x40040, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int32_t mode : {database_mode::Own, database_mode::Shared}) {
      SCOPED_TRACE(mode);
      Hold(c.faces);
      gListed = {Face("GxSigned", "GxSigned", 400, c.ntmFlags)};
      RefreshInstalledState(mode);
      ASSERT_EQ(Records().size(), c.faces.size()) << "nothing entered";
      for (const FontRecord& r : Records()) {
        int listed = c.listed[r.RecordIndex] - '0';
        EXPECT_EQ(r.SystemListed, listed) << r.RecordIndex;
        EXPECT_EQ(r.Installed, mode == database_mode::Own ? listed : 0) << r.RecordIndex;
      }
    }
  }
}

// The same scenario twice: with the memory, and with the memory forgotten before every
// refresh (each face recognised and discovered again, as without the memory). After each
// refresh the records, their strings and the database file must be the same.
TEST_F(RefreshMemory, WithAndWithoutTheMemoryTheRecordsAndTheFileAreTheSame) {
  const std::string dir = "C:\\gxsame";
  const std::string keep = dir + "\\KEEP.TTF", broken = dir + "\\BROKEN.TTF", mono = dir + "\\MONO.TTF",
                    lib = dir + "\\LIBSANS.TTF", serif = dir + "\\SERIF.TTF", cond = fonts_ + "GXSAMECOND.TTF",
                    serifBold = dir + "\\SERIFB.TTF";
  const std::vector<std::string> valueNames = {"Gx Alias (TrueType)", "DejaVu Sans Bold (TrueType)",
                                               "DejaVu Sans Mono (TrueType)", "Liberation Sans (TrueType)",
                                               "DejaVu Sans Condensed (TrueType)"};
  auto arrange = [&] {
    for (const std::string& name : valueNames) {
      Unregister(HKEY_LOCAL_MACHINE, name);
      Unregister(HKEY_CURRENT_USER, name);
    }
    WriteProfileEntry("DejaVu Serif (TrueType)", nullptr);
    CreateDirectoryA(dir.c_str(), nullptr);
    Copy(kDejaVu, keep);
    Copy(kDejaVuBold, broken, 300);
    Copy(WinePath("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"), mono);
    Copy(kLiberation, lib);
    Copy(kDejaVuSerif, serif);
    Copy(WinePath("/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf"), cond);
    Copy(WinePath("/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf"), serifBold);
    Hold({{"Gx Keep", 32, 400, 0, 0, "Gx Keep\tRegular", keep}},
         [&](DatabaseImage& image) { image.records[0].FilePathKey = FamilyKey(keep.c_str()); });
    Register("Gx Alias (TrueType)", keep);
    Register("DejaVu Sans Bold (TrueType)", broken);
    Register("DejaVu Sans Condensed (TrueType)", "GXSAMECOND.TTF");
    ScriptedFace mono = Face("DejaVu Sans Mono", "DejaVu Sans Mono"), serifFace = Face("DejaVu Serif", "DejaVu Serif"),
               condensed = Face("DejaVu Sans Condensed", "DejaVu Sans Condensed");
    mono.style = serifFace.style = condensed.style = "Book";
    ScriptedFace serifBoldFace = Face("DejaVu Serif", "DejaVu Serif Bold", 700);  // registered nowhere
    serifBoldFace.style = "Bold";
    gListed = InTwoCharsets({Face("Gx Alias", "Gx Alias"), Face("DejaVu Sans", "DejaVu Sans Bold", 700), mono,
                             Face("Liberation Sans", "Liberation Sans"), serifFace, condensed, serifBoldFace});
  };
  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"the first refresh", [] {}},
      {"nothing changes", [] {}},
      {"an entry of the machine's key", [&] { Register("DejaVu Sans Mono (TrueType)", mono); }},
      {"an entry of the user's key", [&] { RegisterIn(HKEY_CURRENT_USER, "Liberation Sans (TrueType)", lib); }},
      {"an entry of the profile", [&] { WriteProfileEntry("DejaVu Serif (TrueType)", serif.c_str()); }},
      {"the refused file repaired", [&] { Copy(kDejaVuBold, broken); }},
      {"a record entered by the application",
       [&] {
         FontFileRecord record = {};
         CopyText(record.FilePath, serifBold.c_str(), sizeof record.FilePath - 1);
         ASSERT_TRUE(ReadTrueTypeFile(&record));
         ASSERT_EQ(EnterFontRecord(&record), result::Ok);
       }},
      {"the alias unregistered", [&] { Unregister(HKEY_LOCAL_MACHINE, "Gx Alias (TrueType)"); }},
      {"the alias back, its record deleted",
       [&] {
         Register("Gx Alias (TrueType)", keep);
         DeleteRecord(FindFace("Gx Keep", 32, 400, 0));
       }},
      {"nothing changes", [] {}},
  };
  struct Snapshot {
    std::string records, strings, file;
    int lookups;
  };
  auto run = [&](bool remembering) {
    arrange();
    std::vector<Snapshot> shots;
    for (const auto& step : steps) {
      step.second();
      AgeEverything();
      if (!remembering) ForgetRememberedFaces();
      SyscallWatch watch(kDiscoveryCalls);
      Refresh();
      Snapshot s;
      const DatabaseImage& image = HeldImage();
      s.records.assign(reinterpret_cast<const char*>(image.records.data()), image.records.size() * sizeof(FontRecord));
      s.strings.assign(image.strings.begin(), image.strings.end());
      ReadBytes(databasePath_, &s.file);
      s.lookups = Lookups(watch);
      shots.push_back(s);
    }
    return shots;
  };
  SyscallOverride<decltype(Sys._time64)> writeTime(Sys._time64, &FixedWriteTime);
  const std::vector<Snapshot> with = run(true), without = run(false);
  ASSERT_EQ(with.size(), without.size());
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(steps[i].first);
    EXPECT_TRUE(with[i].records == without[i].records) << "records";
    EXPECT_TRUE(with[i].strings == without[i].strings) << "strings";
    EXPECT_TRUE(with[i].file == without[i].file) << "file";
    EXPECT_GT(without[i].lookups, 0);
  }
  EXPECT_EQ(with[1].lookups, 0) << "the memory was used";
  EXPECT_EQ(with.back().lookups, 0);
  // The scenario did what it says: every face ended entered or marked.
  EXPECT_EQ(HeldImage().records.size(), 7u);
}
