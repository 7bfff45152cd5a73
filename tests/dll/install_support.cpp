/*
 * Lets tests see font state from both sides of a process boundary: registry values and GDI face
 * counts read here, and counts obtained by running install_peer.exe. StartPeer launches that
 * program and leaves its handles to the caller; RunPeer waits for the exit code, while
 * PeerListener keeps the peer running and learns its state through two files in a temporary
 * folder. The other helpers prepare font files and path lists and read back the library's
 * database.
 */
#include "dll/install_support.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/listed_count.h"
#include "common/wine_paths.h"
#include "dll/library.h"

namespace {
const char* kFontsKey = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";

std::string PeerPath() { return WinePath(std::string(DA3ZOR_BIN_DIR) + "/install_peer.exe"); }
}  // namespace

std::string FontsValue(const std::string& name) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kFontsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return "<none>";
  char data[600] = {0};
  DWORD size = sizeof data - 1;
  LONG r = RegQueryValueExA(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(key);
  return r == ERROR_SUCCESS ? std::string(data) : "<none>";
}

int FacesHere(const std::string& family) { return CountListedFaces(family.c_str()); }

int FacesElsewhere(const std::string& family) { return RunPeer("faces \"" + family + "\""); }

// The caller must close both handles. If the launch fails, the structure stays zeroed, so a null
// hProcess is the sign callers test.
PROCESS_INFORMATION StartPeer(const std::string& arguments) {
  std::string line = "\"" + PeerPath() + "\" " + arguments;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  std::vector<char> buffer(line.begin(), line.end());
  buffer.push_back(0);
  EXPECT_TRUE(CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                             &process))
      << line;
  return process;
}

int RunPeer(const std::string& arguments, DWORD timeoutMs) {
  PROCESS_INFORMATION process = StartPeer(arguments);
  if (!process.hProcess) return -1;
  DWORD code = DWORD(-1);
  // On a timeout code keeps its initial -1; the 99 goes only to the killed process.
  if (WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0) GetExitCodeProcess(process.hProcess, &code);
  else TerminateProcess(process.hProcess, 99);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return int(code);
}

PeerListener::PeerListener() {
  std::string folder = MakeTempFolder("listen");
  std::string ready = folder + "\\ready";
  counts_ = folder + "\\counts";
  process_ = StartPeer("listen \"" + ready + "\" \"" + counts_ + "\"");
  // Polls for the ready file for about 10 seconds (400 times 25 ms), so messages are not posted
  // before the peer is listening.
  for (int i = 0; i < 400 && GetFileAttributesA(ready.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(25);
  EXPECT_NE(GetFileAttributesA(ready.c_str()), INVALID_FILE_ATTRIBUTES) << "the listener did not start";
}

PeerListener::~PeerListener() {
  if (!process_.hProcess) return;
  TerminateProcess(process_.hProcess, 0);
  CloseHandle(process_.hProcess);
  CloseHandle(process_.hThread);
}

void PeerListener::Finish() {
  // Posted after the library's own posts, so it arrives after them.
  HWND window = FindWindowA("GxFontChangeCounter", nullptr);
  ASSERT_NE(window, nullptr);
  PostMessageA(window, WM_APP, 0, 0);
  ASSERT_EQ(WaitForSingleObject(process_.hProcess, 20000), WAIT_OBJECT_0);
  CloseHandle(process_.hProcess);
  CloseHandle(process_.hThread);
  // Cleared so that the destructor does not terminate or close the same handles again.
  process_ = {};
  std::string text;
  ASSERT_TRUE(ReadBytes(counts_, &text));
  ASSERT_EQ(std::sscanf(text.c_str(), "fontchange=%d glyphex=%d", &fontChanges, &glyphexPosts), 2) << text;
}

std::string CopyFixture(const std::string& name, const std::string& folder) {
  std::string dir = folder.empty() ? MakeTempFolder("fix") : folder;
  std::string base = name.substr(name.find_last_of('/') + 1);
  std::string target = dir + "\\" + base;
  EXPECT_TRUE(CopyFileA(FixturePath(name).c_str(), target.c_str(), FALSE)) << name << " -> " << target;
  return target;
}

// Each path ends in a null and one more closes the list: "a" and "bc" give the six bytes a, 0, b,
// c, 0, 0.
std::string PathList(const std::vector<std::string>& paths) {
  std::string list;
  for (const std::string& p : paths) list += p + std::string(1, '\0');
  return list + std::string(1, '\0');
}

ParsedDatabase ReadOwnDatabaseFile() {
  std::string bytes;
  EXPECT_TRUE(ReadBytes(OwnDatabasePath(), &bytes));
  return ParseDatabaseBytes(bytes);
}

std::vector<std::string> FullNames(const ParsedDatabase& db) {
  std::vector<std::string> names;
  // Keeps the part before the tab, "DejaVu Sans" of "DejaVu Sans\tBook", or the whole text if
  // there is no tab.
  for (const ParsedFace& f : db.faces) names.push_back(f.names.substr(0, f.names.find('\t')));
  std::sort(names.begin(), names.end());
  return names;
}
