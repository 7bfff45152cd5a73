// The library's own database file through the real DLL when several processes use it at
// once, when one of them waits in its callback or leaves a temporary file behind, and when
// the file is damaged or laid out by another writer. Observed from outside: the files in the
// Windows folder, read byte by byte, and what each call of each process reported.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/wine_paths.h"
#include "da3zor.h"
#include "dll/fdb_bytes.h"
#include "dll/install_support.h"
#include "dll/library.h"

namespace {
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string WindowsFolder() {
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, MAX_PATH);
  return windows;
}

std::string ManyName(int n) {
  char name[32];
  std::snprintf(name, sizeof name, "Gxmany %03d Regular", n);
  return name;
}

// What one churning peer reported, line by line.
struct Report {
  std::vector<int> entered, deleted;
  std::vector<std::string> failed;
};
Report ReadReport(const std::string& path) {
  Report report;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string what;
    int n = -1;
    words >> what >> n;
    if (what == "entered") report.entered.push_back(n);
    else if (what == "deleted") report.deleted.push_back(n);
    else report.failed.push_back(line);
  }
  return report;
}

struct Churning {
  int processes, rounds, perProcess;
};
}  // namespace

// Two and then four processes add fonts, one call each, and delete some of their own, all
// at once, round after round (the first without any database file), while this process
// loads the file again whenever it changed (the loads take no lock). No process ever
// misses the file, not even in the middle of another's write-back. After every round a
// database stands, and it holds exactly the faces that calls reported entered and that no
// call reported deleted since.
TEST(DatabaseFile, ProcessesAddingAndDeletingAtOnceLoseNothing) {
  const std::string many = FixturePath("install/many");
  Library reader;
  auto totalSize = reader.Get<gxGetTotalFileSizeFn>("gxGetTotalFileSize");
  const std::string folder = MakeTempFolder("churn");
  std::set<std::string> expected;
  int next = 0;
  int round = 0;
  for (const Churning& c : {Churning{2, 3, 18}, Churning{4, 3, 12}}) {
    for (int r = 0; r < c.rounds; ++r, ++round) {
      SCOPED_TRACE(std::to_string(c.processes) + " processes, round " + std::to_string(r));
      const std::string go = "GxChurnGo" + std::to_string(round);
      HANDLE start = CreateEventA(nullptr, TRUE, FALSE, go.c_str());
      std::vector<PROCESS_INFORMATION> peers;
      std::vector<std::string> reports;
      for (int p = 0; p < c.processes; ++p) {
        reports.push_back(folder + "\\report" + std::to_string(round) + "_" + std::to_string(p) + ".txt");
        peers.push_back(StartPeer("churn " + go + " " + std::to_string(next + p) + " " + std::to_string(c.perProcess) +
                                  " " + std::to_string(c.processes) + " \"" + many + "\" \"" + reports.back() + "\""));
      }
      next += c.processes * c.perProcess;
      SetEvent(start);
      std::vector<HANDLE> running;
      for (const PROCESS_INFORMATION& p : peers) running.push_back(p.hProcess);
      // Each call checks the file and loads it anew when a write-back replaced it, even
      // when it meets the file in the middle of a replacement.
      const DWORD until = GetTickCount() + 180000;
      while (WaitForMultipleObjects(DWORD(running.size()), running.data(), TRUE, 0) == WAIT_TIMEOUT) {
        ASSERT_LT(int32_t(GetTickCount() - until), 0) << "the peers did not finish";
        uint32_t total = 0;
        int32_t code = totalSize("", &total);
        EXPECT_EQ(code, 0);  // its first call makes the database when no peer made it yet
      }
      for (size_t p = 0; p < peers.size(); ++p) {
        DWORD code = 1;
        GetExitCodeProcess(peers[p].hProcess, &code);
        Report report = ReadReport(reports[p]);
        EXPECT_EQ(code, 0u) << "process " << p << (report.failed.empty() ? "" : ": " + report.failed[0]);
        EXPECT_EQ(report.entered.size(), size_t(c.perProcess)) << "process " << p;
        for (int n : report.entered) expected.insert(ManyName(n));
        for (int n : report.deleted) expected.erase(ManyName(n));
        CloseHandle(peers[p].hProcess);
        CloseHandle(peers[p].hThread);
      }
      CloseHandle(start);
      ASSERT_TRUE(Exists(OwnDatabasePath())) << "a round ended without a database";
      ParsedDatabase db = ReadOwnDatabaseFile();
      ASSERT_TRUE(db.ok);
      EXPECT_EQ(FullNames(db), std::vector<std::string>(expected.begin(), expected.end()));
    }
  }
}

namespace {
DWORD ExitCodeOf(const PROCESS_INFORMATION& p, DWORD waitMs) {
  DWORD code = 9999;
  if (WaitForSingleObject(p.hProcess, waitMs) == WAIT_OBJECT_0) GetExitCodeProcess(p.hProcess, &code);
  return code;
}
}  // namespace

// A peer's add waits inside its progress callback (as a dialog would). Meanwhile this
// process adds a face and a new process starts and adds one: neither waits for the peer
// (a wait for the lock would end in -5). When the peer's callback returns, its write-back
// finds the file written by the others, loads it again and adds its own face to it.
TEST(DatabaseFile, ACallbackThatWaitsHoldsNoOtherProcessUp) {
  const std::string alpha = CopyFixture("install/alpha.ttf"), beta = CopyFixture("install/beta.ttf"),
                    bold = CopyFixture("install/alpha_bold.ttf");
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, "GxPauseReady");
  HANDLE go = CreateEventA(nullptr, TRUE, FALSE, "GxPauseGo");
  PROCESS_INFORMATION paused = StartPeer("pause GxPauseReady GxPauseGo \"" + alpha + "\"");
  ASSERT_EQ(WaitForSingleObject(ready, 60000), WAIT_OBJECT_0) << "the peer never got inside its add";
  {
    Library lib;
    auto add = lib.Get<gxAddFontFilesFn>("gxAddFontFiles");
    EXPECT_EQ(add(PathList({beta}).c_str(), nullptr, 0, 1, nullptr, 0), 0);
  }
  PROCESS_INFORMATION fresh = StartPeer("add \"" + bold + "\"");
  EXPECT_EQ(ExitCodeOf(fresh, 60000), 0u) << "a new process's first call and add";
  EXPECT_EQ(WaitForSingleObject(paused.hProcess, 0), WAIT_TIMEOUT) << "the peer still waits in its callback";
  EXPECT_EQ(FullNames(ReadOwnDatabaseFile()), (std::vector<std::string>{"Gxinst Alpha Bold", "Gxinst Beta Regular"}));
  SetEvent(go);
  EXPECT_EQ(ExitCodeOf(paused, 60000), 0u) << "the peer's add";
  for (HANDLE h : {ready, go, paused.hProcess, paused.hThread, fresh.hProcess, fresh.hThread}) CloseHandle(h);
  EXPECT_EQ(FullNames(ReadOwnDatabaseFile()),
            (std::vector<std::string>{"Gxinst Alpha Bold", "Gxinst Alpha Regular", "Gxinst Beta Regular"}));
}

namespace {
// A peer that runs until it is terminated (its windows wait for messages), and its id.
PROCESS_INFORMATION StartListener() {
  const std::string folder = MakeTempFolder("listener");
  const std::string ready = folder + "\\ready";
  PROCESS_INFORMATION p = StartPeer("listen \"" + ready + "\" \"" + folder + "\\counts\"");
  for (int i = 0; i < 400 && !Exists(ready); ++i) Sleep(25);
  EXPECT_TRUE(Exists(ready)) << "the listener did not start";
  return p;
}

std::string TemporaryOf(DWORD processId) {
  return WindowsFolder() + "\\FontData." + std::to_string(processId) + ".tmp";
}
}  // namespace

// The temporary file a killed write-back left is removed by the first write-back of any
// process that starts after it, once its own process no longer runs, and only then.
TEST(DatabaseFile, TheTemporaryFileOfAProcessThatEndedIsRemovedByTheNextProcessThatWrites) {
  auto addInAFreshLibrary = [](const std::string& fixture) {
    Library lib;
    return lib.Get<gxAddFontFilesFn>("gxAddFontFiles")(PathList({CopyFixture(fixture)}).c_str(), nullptr, 0, 1,
                                                       nullptr, 0);
  };
  ASSERT_EQ(addInAFreshLibrary("install/alpha.ttf"), 0);
  // The running peer first, so that the ended one's id cannot come back for it.
  PROCESS_INFORMATION running = StartListener();
  PROCESS_INFORMATION ended = StartPeer("faces Nothing");
  ASSERT_EQ(WaitForSingleObject(ended.hProcess, 30000), WAIT_OBJECT_0);
  const std::string endedFile = TemporaryOf(ended.dwProcessId), runningFile = TemporaryOf(running.dwProcessId);
  ASSERT_TRUE(WriteBytes(endedFile, "partial", 7));
  ASSERT_TRUE(WriteBytes(runningFile, "partial", 7));

  ASSERT_EQ(addInAFreshLibrary("install/beta.ttf"), 0);
  EXPECT_FALSE(Exists(endedFile));
  EXPECT_TRUE(Exists(runningFile)) << "its process may be writing it";
  TerminateProcess(running.hProcess, 0);
  WaitForSingleObject(running.hProcess, 10000);
  ASSERT_EQ(addInAFreshLibrary("install/alpha_bold.ttf"), 0);
  EXPECT_FALSE(Exists(runningFile));
  for (HANDLE h : {running.hProcess, running.hThread, ended.hProcess, ended.hThread}) CloseHandle(h);
  EXPECT_EQ(FullNames(ReadOwnDatabaseFile()),
            (std::vector<std::string>{"Gxinst Alpha Bold", "Gxinst Alpha Regular", "Gxinst Beta Regular"}));
}

namespace {
void Put32(std::string* b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*b)[at + i] = char(v >> (8 * i));
}
uint32_t Get32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}
void AddTo(std::string* b, size_t at, int32_t delta) { Put32(b, at, Get32(*b, at) + uint32_t(delta)); }

// A face that every refresh of a library that lacks it enters: listed and registered.
void ListAFaceTheDatabaseLacks() {
  const std::string file = WindowsFolder() + "\\Fonts\\DejaVuSans-Bold.ttf";
  ASSERT_TRUE(CopyFileA(WinePath("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf").c_str(), file.c_str(), FALSE));
  ASSERT_GT(AddFontResourceA(file.c_str()), 0);
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts", 0, nullptr,
                            0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const char value[] = "DejaVuSans-Bold.ttf";
  RegSetValueExA(key, "DejaVu Sans Bold (TrueType)", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof value);
  RegCloseKey(key);
}

struct Damage {
  const char* what;
  void (*apply)(std::string*);
};
}  // namespace

// Files the load accepts, each met by the first call of a process whose refresh enters a
// face and writes the database back. A file whose records break what the format demands of
// them is kept beside the database first, once per content, and only the newest few copies
// stay; a file whose records are sound is rewritten without a copy whatever its layout. The
// file written holds the face entered.
TEST(DatabaseFile, DamagedFilesAreKeptOncePerContentAndOtherLayoutsNotAtAll) {
  ListAFaceTheDatabaseLacks();
  const std::string sound = BuildDatabase({
      {"Alpha", 32, 400, 0, "Alpha Full\tRegular", "C:\\fonts\\Alpha400.ttf"},
      {"Beta", 32, 400, 0, "Beta Full\tRegular", "C:\\fonts\\Beta400.ttf"},
      {"Gamma", 32, 400, 0, "Gamma Full\tRegular", "C:\\fonts\\Gamma400.ttf"},
      {"Kept", 32, 400, 0, "Kept Full\tRegular", "C:\\fonts\\Kept400.ttf"},
      {"Zorbat", 32, 400, 0, "Zorbat Full\tRegular", "C:\\fonts\\Zorbat400.ttf"},
  });
  struct Case {
    Damage change;
    bool damaged;
  };
  const Case cases[] = {
      {{"a sound file", [](std::string*) {}}, false},
      {{"bytes after the string block", [](std::string* b) { b->append(3, 'x'); }}, false},
      {{"a gap before the record block",
        [](std::string* b) {
          b->insert(24, 6, '\xEE');
          AddTo(b, 4, 6);
          AddTo(b, 12, 6);
        }},
       false},
      {{"the string block first, then the records",
        [](std::string* b) {
          const std::string records = b->substr(24, 5 * 98), strings = b->substr(24 + 5 * 98);
          *b = b->substr(0, 24) + strings + records;
          Put32(b, 4, 24 + uint32_t(strings.size()));
          Put32(b, 12, 24);
        }},
       false},
      {{"record block of a partial record", [](std::string* b) { AddTo(b, 8, -40); }}, true},
      {{"a record's strings outside the block", [](std::string* b) { Put32(b, 24 + 2 * 98 + 56, 0x7FFFFF); }}, true},
      {{"a family key that is not its name's", [](std::string* b) { AddTo(b, 24 + 98 + 42, 1); }}, true},
      {{"a record's strings running over the block's end",
        [](std::string* b) { Put32(b, 24 + 3 * 98 + 56, Get32(*b, 16) - 4); }},
       true},
      {{"the same again", [](std::string* b) { Put32(b, 24 + 3 * 98 + 56, Get32(*b, 16) - 4); }}, true},
  };
  const std::string database = OwnDatabasePath();
  std::vector<std::string> damagedContents;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change.what);
    std::string bytes = sound;
    c.change.apply(&bytes);
    ASSERT_TRUE(WriteBytes(database, bytes.data(), bytes.size()));
    {
      Library lib;
      unsigned version = 0;
      ASSERT_EQ(lib.Get<gxGetCapabilitiesFn>("gxGetCapabilities")(&version), 2) << "the file loads";
    }
    if (c.damaged && std::find(damagedContents.begin(), damagedContents.end(), bytes) == damagedContents.end())
      damagedContents.push_back(bytes);
    // The copies that stand: the newest three contents, each once.
    std::vector<std::string> kept;
    for (int n = 1; n <= 5; ++n) {
      std::string copy;
      if (ReadBytes(database + ".damaged" + (n > 1 ? "." + std::to_string(n) : ""), &copy)) kept.push_back(copy);
    }
    std::vector<std::string> expected(damagedContents.size() > 3 ? damagedContents.end() - 3 : damagedContents.begin(),
                                      damagedContents.end());
    std::sort(kept.begin(), kept.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(kept, expected);
    ParsedDatabase written = ReadOwnDatabaseFile();
    ASSERT_TRUE(written.ok);
    std::vector<std::string> names = FullNames(written);
    EXPECT_NE(std::find(names.begin(), names.end(), "DejaVu Sans Bold"), names.end()) << "the refresh wrote back";
    if (!c.damaged) EXPECT_NE(std::find(names.begin(), names.end(), "Zorbat Full"), names.end()) << "records kept";
  }
  EXPECT_EQ(damagedContents.size(), 4u);
}
