// The library's own database file through the real DLL when several processes use it at
// once, when one of them is killed while it holds the file's lock or leaves a temporary
// file behind, and when the file is damaged. Observed from outside: the files in the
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
struct Killer {
  HANDLE process;
  volatile LONG killed = 0;
};
DWORD WINAPI KillSoon(void* context) {
  auto* killer = static_cast<Killer*>(context);
  Sleep(500);
  InterlockedExchange(&killer->killed, 1);
  TerminateProcess(killer->process, 9);
  return 0;
}
}  // namespace

// A peer holds the lock inside its add (its progress callback never returns) and is killed
// while this process waits for the lock: this process gets it and writes its face.
TEST(DatabaseFile, AProcessKilledWhileItHoldsTheLockHoldsNobodyUp) {
  const std::string alpha = CopyFixture("install/alpha.ttf"), beta = CopyFixture("install/beta.ttf");
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, "GxHoldReady");
  PROCESS_INFORMATION peer = StartPeer("hold GxHoldReady \"" + alpha + "\"");
  ASSERT_EQ(WaitForSingleObject(ready, 60000), WAIT_OBJECT_0) << "the peer never got inside its add";
  Killer killer{peer.hProcess};
  HANDLE thread = CreateThread(nullptr, 0, KillSoon, &killer, 0, nullptr);
  {
    Library lib;
    auto add = lib.Get<gxAddFontFilesFn>("gxAddFontFiles");
    EXPECT_EQ(add(PathList({beta}).c_str(), nullptr, 0, 1, nullptr, 0), 0);
    EXPECT_EQ(killer.killed, 1) << "the add went on while the peer held the lock";
  }
  WaitForSingleObject(thread, 10000);
  for (HANDLE h : {thread, ready, peer.hProcess, peer.hThread}) CloseHandle(h);
  EXPECT_EQ(FullNames(ReadOwnDatabaseFile()), std::vector<std::string>{"Gxinst Beta Regular"});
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

// The temporary file a killed write-back left is removed by the next write-back of any
// process once its own process no longer runs, and only then.
TEST(DatabaseFile, TheTemporaryFileOfAProcessThatEndedIsRemovedByTheNextWriteBack) {
  Library lib;
  auto add = lib.Get<gxAddFontFilesFn>("gxAddFontFiles");
  ASSERT_EQ(add(PathList({CopyFixture("install/alpha.ttf")}).c_str(), nullptr, 0, 1, nullptr, 0), 0);
  // The running peer first, so that the ended one's id cannot come back for it.
  PROCESS_INFORMATION running = StartListener();
  PROCESS_INFORMATION ended = StartPeer("faces Nothing");
  ASSERT_EQ(WaitForSingleObject(ended.hProcess, 30000), WAIT_OBJECT_0);
  const std::string endedFile = TemporaryOf(ended.dwProcessId), runningFile = TemporaryOf(running.dwProcessId);
  ASSERT_TRUE(WriteBytes(endedFile, "partial", 7));
  ASSERT_TRUE(WriteBytes(runningFile, "partial", 7));

  ASSERT_EQ(add(PathList({CopyFixture("install/beta.ttf")}).c_str(), nullptr, 0, 1, nullptr, 0), 0);
  EXPECT_FALSE(Exists(endedFile));
  EXPECT_TRUE(Exists(runningFile)) << "its process may be writing it";
  TerminateProcess(running.hProcess, 0);
  WaitForSingleObject(running.hProcess, 10000);
  ASSERT_EQ(add(PathList({CopyFixture("install/alpha_bold.ttf")}).c_str(), nullptr, 0, 1, nullptr, 0), 0);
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

// Damaged files that the load accepts, each met by the first call of a process, whose
// refresh enters a face and writes the database back: the file's bytes are kept beside it
// first, each under a name of its own, and the file written holds the face entered.
TEST(DatabaseFile, DamagedFilesKeepTheirBytesBesideThemThroughARefreshThatWritesBack) {
  ListAFaceTheDatabaseLacks();
  const std::string sound = BuildDatabase({
      {"Alpha", 32, 400, 0, "Alpha Full\tRegular", "C:\\fonts\\Alpha400.ttf"},
      {"Beta", 32, 400, 0, "Beta Full\tRegular", "C:\\fonts\\Beta400.ttf"},
      {"Gamma", 32, 400, 0, "Gamma Full\tRegular", "C:\\fonts\\Gamma400.ttf"},
      {"Kept", 32, 400, 0, "Kept Full\tRegular", "C:\\fonts\\Kept400.ttf"},
      {"Zorbat", 32, 400, 0, "Zorbat Full\tRegular", "C:\\fonts\\Zorbat400.ttf"},
  });
  const Damage damages[] = {
      {"a sound file", [](std::string*) {}},
      {"record block moved into the strings", [](std::string* b) { AddTo(b, 4, 98); }},
      {"string block moved into the records", [](std::string* b) { AddTo(b, 12, -98); }},
      {"record block a record short", [](std::string* b) { AddTo(b, 8, -98); }},
      {"record block of a partial record", [](std::string* b) { AddTo(b, 8, -40); }},
      {"bytes after the string block", [](std::string* b) { b->append(3, 'x'); }},
      {"a record's strings outside the block", [](std::string* b) { Put32(b, 24 + 2 * 98 + 56, 0x7FFFFF); }},
  };
  const std::string database = OwnDatabasePath();
  int copies = 0;
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    std::string bytes = sound;
    d.apply(&bytes);
    ASSERT_TRUE(WriteBytes(database, bytes.data(), bytes.size()));
    {
      Library lib;
      unsigned version = 0;
      ASSERT_EQ(lib.Get<gxGetCapabilitiesFn>("gxGetCapabilities")(&version), 2) << "the file loads";
    }
    const bool damaged = bytes != sound;
    if (damaged) ++copies;
    const std::string copy = database + ".damaged" + (copies > 1 ? "." + std::to_string(copies) : "");
    std::string kept;
    if (damaged) {
      ASSERT_TRUE(ReadBytes(copy, &kept)) << copy;
      EXPECT_EQ(kept, bytes);
    }
    EXPECT_FALSE(Exists(database + ".damaged." + std::to_string(copies + 1)));
    ParsedDatabase written = ReadOwnDatabaseFile();
    ASSERT_TRUE(written.ok);
    std::vector<std::string> names = FullNames(written);
    EXPECT_NE(std::find(names.begin(), names.end(), "DejaVu Sans Bold"), names.end()) << "the refresh wrote back";
  }
  EXPECT_EQ(copies, 6);
}
