// gxAddFontFiles through the real DLL: per-path results, copies, the database file
// written once, the main application told, and two processes adding in turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "common/wine_paths.h"
#include "da3zor.h"
#include "dll/install_support.h"
#include "dll/library.h"
#include "dll/machine.h"

namespace {
// One callback report, kept so that a test can check the results after the call has returned.
struct Seen {
  std::string path;
  int32_t result;
  uint32_t size;
};
// Shared by the tests through Record, which only appends, so each test clears it before a call
// whose reports it counts.
std::vector<Seen> Calls;
// A negative value means never stop. It outlives a test, so whoever sets it must put it back to
// -1.
int32_t StopAfter = -1;

int32_t WINAPI Record(const char* path, int32_t result, uint32_t size, uint32_t value) {
  Calls.push_back({path, result, size});
  EXPECT_EQ(value, 77u);
  // A zero return asks the library to stop. With StopAfter = 1 the first report makes the size 1,
  // 1 < 1 is false, and the call ends there.
  return StopAfter < 0 || int32_t(Calls.size()) < StopAfter;
}

uint32_t FileSize(const std::string& path) {
  std::string bytes;
  EXPECT_TRUE(ReadBytes(path, &bytes)) << path;
  return uint32_t(bytes.size());
}

// A copy of the fixture at a path of exactly 259 characters.
std::string LongPathCopy(const std::string& fixture) {
  std::string folder = MakeTempFolder("long");
  const std::string name = "\\alpha.ttf";
  // The name takes 10 characters, so the folder has to reach 249. Each round adds a backslash and
  // up to 100 letters: from a folder of 30 characters it grows to 131, then 232, then gets a last
  // piece of 16 and stands at 249.
  while (folder.size() + name.size() < 259) {
    size_t piece = std::min<size_t>(100, 259 - name.size() - folder.size() - 1);
    // Happens when just one character is left, which the backslash alone would use up. The length
    // check below then fails the test.
    if (piece == 0) break;
    folder += "\\" + std::string(piece, 'd');
    // CreateDirectoryA makes only the last level of a path, so each piece is created as soon as it
    // is appended.
    CreateDirectoryA(folder.c_str(), nullptr);
  }
  std::string path = folder + name;
  // 259 characters plus the terminator fill a MAX_PATH buffer exactly.
  EXPECT_EQ(path.size(), 259u);
  EXPECT_TRUE(CopyFileA(FixturePath(fixture).c_str(), path.c_str(), FALSE));
  return path;
}
}  // namespace

TEST(AddFontFiles, ReportsEveryPathAndEntersExactlyTheGoodOnes) {
  PeerListener listener;
  Library lib;
  auto add = lib.Get<gxAddFontFilesFn>("gxAddFontFiles");
  std::string longPath = LongPathCopy("install/alpha.ttf");
  std::string folder = MakeTempFolder("mixed");
  std::vector<std::string> paths = {longPath,
                                    folder + "\\missing.ttf",
                                    folder,
                                    CopyFixture("install/damaged.ttf", folder),
                                    CopyFixture("install/README.TXT", folder),
                                    CopyFixture("install/beta.ttf", folder)};
  // Neither Sub nor Deep exists yet, so the copies can only succeed if the call creates both
  // levels.
  std::string dest = MakeTempFolder("dest") + "\\Sub\\Deep";
  // Must be a writable buffer with room to spare, because the call appends a backslash to the
  // caller's text.
  char destination[260] = {0};
  std::strcpy(destination, dest.c_str());
  Calls.clear();
  ASSERT_EQ(add(PathList(paths).c_str(), destination, 0, 1, Record, 77), 0);
  EXPECT_EQ(std::string(destination), dest + "\\") << "the caller's buffer gets the backslash";
  ASSERT_EQ(Calls.size(), paths.size());
  // A missing ".ttf" is recognised by its name; its copy is what fails.
  int32_t expected[] = {0, -103, -13, -302, -13, 0};
  for (size_t i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(Calls[i].path, paths[i]);
    EXPECT_EQ(Calls[i].result, expected[i]) << paths[i];
  }
  EXPECT_EQ(Calls[0].size, FileSize(longPath));
  EXPECT_EQ(Calls[5].size, FileSize(paths[5]));
  EXPECT_EQ(Calls[1].size, 0u);
  EXPECT_NE(GetFileAttributesA((dest + "\\beta.ttf").c_str()), INVALID_FILE_ATTRIBUTES) << "copied";

  ParsedDatabase db = ReadOwnDatabaseFile();
  ASSERT_TRUE(db.ok);
  // Only the two good files are entered; the four failures leave no record behind.
  EXPECT_EQ(FullNames(db), (std::vector<std::string>{"Gxinst Alpha Regular", "Gxinst Beta Regular"}));
  for (const ParsedFace& f : db.faces) EXPECT_EQ(f.path.substr(0, dest.size() + 1), dest + "\\") << "the copies";
  // The listener's counters are read only after Finish.
  listener.Finish();
  // One post covers the whole call, although two fonts were entered. No font change is announced,
  // as this call adds without installing.
  EXPECT_EQ(listener.glyphexPosts, 1);
  EXPECT_EQ(listener.fontChanges, 0);
}

TEST(AddFontFiles, StoppedCallWritesNothingAndTellsNobody) {
  PeerListener listener;
  Library lib;
  auto add = lib.Get<gxAddFontFilesFn>("gxAddFontFiles");
  // The database has to exist before its bytes are saved, otherwise there would be nothing to
  // compare with after the stopped call.
  ASSERT_EQ(lib.Get<gxGetCapabilitiesFn>("gxGetCapabilities")(nullptr), 2) << "the own database is made";
  std::string before;
  ASSERT_TRUE(ReadBytes(OwnDatabasePath(), &before));
  Calls.clear();
  StopAfter = 1;
  // Two good files, so the stop after the first report really leaves work undone.
  std::string list = PathList({CopyFixture("install/alpha.ttf"), CopyFixture("install/beta.ttf")});
  EXPECT_EQ(add(list.c_str(), nullptr, 0, 1, Record, 77), -401);
  // Reset at once, because the next call uses the same callback.
  StopAfter = -1;
  EXPECT_EQ(Calls.size(), 1u);
  std::string after;
  ASSERT_TRUE(ReadBytes(OwnDatabasePath(), &after));
  EXPECT_EQ(after, before) << "no write-back";

  std::string file = CopyFixture("install/README.TXT");
  char blocked[260] = {0};
  std::strcpy(blocked, file.c_str());
  Calls.clear();
  // The bad destination fails the call as a whole: -103 is the return value and not a per-path
  // result, and the callback is never reached.
  EXPECT_EQ(add(list.c_str(), blocked, 0, 1, Record, 77), -103) << "a file stands where the folder should";
  EXPECT_TRUE(Calls.empty());
  listener.Finish();
  // Covers both calls above, the stopped one and the refused one.
  EXPECT_EQ(listener.glyphexPosts, 0);
}

TEST(AddFontFiles, FontsFolderFilesAddedIntoTheFontsFolderCountAsCopied) {
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, MAX_PATH);
  std::string fonts = std::string(windows) + "\\Fonts";
  std::string own = CopyFixture("install/alpha.ttf", fonts);
  std::string shouted = own;
  // The source is named in capitals while the destination keeps its own case, so a case-sensitive
  // comparison would take source and target for different files.
  std::transform(shouted.begin(), shouted.end(), shouted.begin(), ::toupper);
  Library lib;
  auto add = lib.Get<gxAddFontFilesFn>("gxAddFontFiles");
  char destination[260] = {0};
  std::strcpy(destination, fonts.c_str());
  Calls.clear();
  ASSERT_EQ(add(PathList({shouted}).c_str(), destination, 0, 1, Record, 77), 0);
  ASSERT_EQ(Calls.size(), 1u);
  EXPECT_EQ(Calls[0].result, 0) << "a file standing at its target is not copied onto itself";
  EXPECT_EQ(Calls[0].size, FileSize(own));
  EXPECT_EQ(FullNames(ReadOwnDatabaseFile()), std::vector<std::string>{"Gxinst Alpha Regular"});
}

// The two fixtures are separate files that register under the same value name, so installing the
// second has to replace the first and not add beside it.
TEST(AddFontFiles, InstallingReplacesTheListedFaceOfTheSameStyle) {
  Library lib;
  auto add = lib.Get<gxAddFontFilesFn>("gxAddFontFiles");
  std::string first = CopyFixture("install/alpha.ttf"), second = CopyFixture("install/alpha_other.ttf");
  // With a null destination nothing is copied, and the registry value below is the fixture copy's
  // own path.
  ASSERT_EQ(add(PathList({first}).c_str(), nullptr, 1, 0, nullptr, 0), 0);
  EXPECT_EQ(FontsValue("Gxinst Alpha Regular (TrueType)"), first);
  EXPECT_EQ(FacesHere("Gxinst Alpha"), 1);
  ASSERT_EQ(add(PathList({second}).c_str(), nullptr, 1, 1, nullptr, 0), 0);
  EXPECT_EQ(FontsValue("Gxinst Alpha Regular (TrueType)"), second) << "the old entry gave way to the new file";
  // A count of 2 here would mean that the old file was still loaded next to the new one.
  EXPECT_EQ(FacesHere("Gxinst Alpha"), 1) << "the old file was unloaded";
  EXPECT_GT(FacesElsewhere("Gxinst Alpha"), 0);
}

// A face installed from the Fonts folder, which Wine cannot unload (nor can Windows a font in
// use): installing a copy from elsewhere in its place still registers the face, now with the
// copy, rather than leaving it registered nowhere.
TEST(AddFontFiles, InstallingInPlaceOfAFaceThatCannotBeUnloadedRegistersTheNewFile) {
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, MAX_PATH);
  const std::string fonts = std::string(windows) + "\\Fonts";
  const std::string old = CopyFixture("install/alpha.ttf", fonts);
  // The old face is loaded and registered by hand, before the library is loaded, so the library
  // meets it as something already on the system.
  ASSERT_GT(AddFontResourceA(old.c_str()), 0);
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts", 0, nullptr,
                            0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const char value[] = "alpha.ttf";  // as Windows registers a file of the Fonts folder
  // sizeof counts the terminating NUL, which REG_SZ data has to include.
  RegSetValueExA(key, "Gxinst Alpha Regular (TrueType)", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof value);
  RegCloseKey(key);
  const std::string copy = CopyFixture("install/alpha_other.ttf");
  {
    // The block unloads the library before the final checks, so they look at what is left in the
    // registry and not at anything it holds in memory.
    Library lib;
    auto add = lib.Get<gxAddFontFilesFn>("gxAddFontFiles");
    Calls.clear();
    ASSERT_EQ(add(PathList({copy}).c_str(), nullptr, 1, 0, Record, 77), 0);
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0].result, 0);
  }
  EXPECT_EQ(FontsValue("Gxinst Alpha Regular (TrueType)"), copy) << "registered with the copy";
  EXPECT_GT(FacesElsewhere("Gxinst Alpha"), 0) << "a process started now lists it";
}

TEST(AddFontFiles, TwoProcessesAddingInTurnLoseNoRecord) {
  const int perProcess = 200;
  std::string many = FixturePath("install/many");
  // Both events reset themselves when a wait succeeds, so a signal lets one turn through. Only the
  // first starts out signalled; were both signalled, the two processes would begin together.
  HANDLE first = CreateEventA(nullptr, FALSE, TRUE, "GxAddTurnA");  // A begins
  HANDLE second = CreateEventA(nullptr, FALSE, FALSE, "GxAddTurnB");
  PROCESS_INFORMATION a = StartPeer("add-loop GxAddTurnA GxAddTurnB 0 " + std::to_string(perProcess) + " \"" + many + "\"");
  // Takes the same events in the opposite order, so that each process waits for what the other
  // signals.
  PROCESS_INFORMATION b = StartPeer("add-loop GxAddTurnB GxAddTurnA 1 " + std::to_string(perProcess) + " \"" + many + "\"");
  HANDLE both[2] = {a.hProcess, b.hProcess};
  // Waits for both processes, for at most 100 seconds, so a lost signal fails the test instead of
  // hanging it.
  ASSERT_EQ(WaitForMultipleObjects(2, both, TRUE, 100000), WAIT_OBJECT_0);
  // Starting from 1 makes a failed query count as a failed peer.
  DWORD codeA = 1, codeB = 1;
  GetExitCodeProcess(a.hProcess, &codeA);
  GetExitCodeProcess(b.hProcess, &codeB);
  EXPECT_EQ(codeA, 0u);
  EXPECT_EQ(codeB, 0u);
  for (HANDLE h : {a.hProcess, a.hThread, b.hProcess, b.hThread, first, second}) CloseHandle(h);
  std::vector<std::string> names = FullNames(ReadOwnDatabaseFile());
  // 2 * 200 = 400 records. If one process overwrote the other's additions, the count would fall
  // short.
  ASSERT_EQ(names.size(), size_t(2 * perProcess));
  for (int i = 0; i < 2 * perProcess; ++i) {
    char expected[40];
    // The number is padded to three digits, so index 7 expects "Gxmany 007 Regular". Checking each
    // index also catches a duplicate standing in for a lost record.
    std::snprintf(expected, sizeof expected, "Gxmany %03d Regular", i);
    EXPECT_EQ(names[i], expected);
  }
}

TEST(AddFontFiles, KilledDuringWriteBackLeavesAWholeCatalogue) {
  std::string many = FixturePath("install/many");
  // Four rounds kill the peer after 300, 450, 600 and 750 ms, to hit different moments of its
  // work.
  for (int round = 0; round < 4; ++round) {
    // The peer signals its own turn, so it adds without pause until it is killed.
    std::string turn = "GxSelf" + std::to_string(round);
    HANDLE self = CreateEventA(nullptr, FALSE, TRUE, turn.c_str());
    PROCESS_INFORMATION p = StartPeer("add-loop " + turn + " " + turn + " " + std::to_string(round % 2) + " 200 \"" + many + "\"");
    Sleep(300 + 150 * round);
    TerminateProcess(p.hProcess, 9);
    // TerminateProcess only starts the termination, so the wait is needed before the library opens
    // the files the peer was using.
    WaitForSingleObject(p.hProcess, 10000);
    for (HANDLE h : {p.hProcess, p.hThread, self}) CloseHandle(h);
    Library lib;  // its check restores a database that only its backup holds
    unsigned mode = 0;
    EXPECT_EQ(lib.Get<gxGetCapabilitiesFn>("gxGetCapabilities")(&mode), 2) << "round " << round;
    ParsedDatabase db = ReadOwnDatabaseFile();
    // Asks only that the file parses. How many faces it holds depends on when the kill landed, so
    // the number is not checked.
    EXPECT_TRUE(db.ok) << "round " << round;
  }
}
