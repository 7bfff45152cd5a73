// What the installation tests observe from outside the library: the registry's list of
// installed fonts, the faces GDI lists here and in a second process, the broadcasts a
// window of another process receives, and the library's database file.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "dll/fdb_bytes.h"

// The data of a value of HKLM\...\Fonts, or "<none>".
std::string FontsValue(const std::string& name);
// Faces GDI lists for the family in this process, and in a freshly started one.
int FacesHere(const std::string& family);
int FacesElsewhere(const std::string& family);

// Runs the peer program with arguments; its exit code (-1 when it could not run or hung).
int RunPeer(const std::string& arguments, DWORD timeoutMs = 60000);
PROCESS_INFORMATION StartPeer(const std::string& arguments);

// A window of another process that counts WM_FONTCHANGE, and a hidden "Glyphex32" window.
class PeerListener {
 public:
  PeerListener();
  ~PeerListener();
  // Waits until every message posted before this call arrived, then stops the peer.
  void Finish();
  int fontChanges = -1, glyphexPosts = -1;

 private:
  PROCESS_INFORMATION process_{};
  std::string counts_;
};

// A copy of a fixture in a fresh folder of drive C: (or the given folder); its path.
std::string CopyFixture(const std::string& name, const std::string& folder = "");
// The paths joined into one list for gxAddFontFiles.
std::string PathList(const std::vector<std::string>& paths);
// The library's own database file, parsed.
ParsedDatabase ReadOwnDatabaseFile();
// Full names of the faces of a parsed database, sorted.
std::vector<std::string> FullNames(const ParsedDatabase& db);
