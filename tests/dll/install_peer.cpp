// A second process for the installation tests, run from inside a test's Wine session:
//   install_peer listen READY COUNTS  top-level window counting WM_FONTCHANGE and a hidden
//                                     "Glyphex32" window counting message 9002; READY is
//                                     written once both exist; WM_APP to either window
//                                     writes "fontchange=N glyphex=M" to COUNTS and ends.
//   install_peer faces FAMILY         exit code: the number of faces GDI lists for FAMILY.
//   install_peer add-loop TURN NEXT FIRST COUNT FOLDER
//                                     COUNT times: wait for event TURN, add FOLDER's
//                                     gxmany_<FIRST + 2i>.ttf through the real DLL (entered
//                                     only), signal event NEXT. Exit code: failed adds.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "da3zor.h"

namespace {
HWND Counter = nullptr;  // WM_FONTCHANGE is counted by this window only (both hear broadcasts)
int FontChanges = 0;
int GlyphexPosts = 0;
std::string CountsPath;

void WriteCounts() {
  if (FILE* f = std::fopen(CountsPath.c_str(), "wb")) {
    std::fprintf(f, "fontchange=%d glyphex=%d\n", FontChanges, GlyphexPosts);
    std::fclose(f);
  }
}

LRESULT CALLBACK Listen(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_FONTCHANGE && window == Counter) ++FontChanges;
  if (message == 9002) ++GlyphexPosts;
  if (message == WM_APP) {
    WriteCounts();
    PostQuitMessage(0);
  }
  return DefWindowProcA(window, message, w, l);
}

HWND MakeWindow(const char* className) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = Listen;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = className;
  RegisterClassA(&wc);
  return CreateWindowA(className, className, WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance,
                       nullptr);
}

int RunListener(const char* ready, const char* counts) {
  CountsPath = counts;
  Counter = MakeWindow("GxFontChangeCounter");
  if (!Counter || !MakeWindow("Glyphex32")) return 2;
  if (FILE* f = std::fopen(ready, "wb")) std::fclose(f);
  SetTimer(nullptr, 0, 60000, nullptr);  // never outlive a test that forgot this process
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_TIMER && !msg.hwnd) break;
    DispatchMessageA(&msg);
  }
  return 0;
}

int CALLBACK CountFace(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM count) {
  ++*reinterpret_cast<int*>(count);
  return 1;
}

int CountFaces(const char* family) {
  LOGFONTA font = {};
  font.lfCharSet = DEFAULT_CHARSET;
  lstrcpynA(font.lfFaceName, family, LF_FACESIZE);
  HDC dc = CreateCompatibleDC(nullptr);
  int count = 0;
  EnumFontFamiliesExA(dc, &font, CountFace, reinterpret_cast<LPARAM>(&count), 0);
  DeleteDC(dc);
  return count;
}

int AddLoop(const char* turn, const char* next, int first, int count, const std::string& folder) {
  HANDLE mine = CreateEventA(nullptr, FALSE, FALSE, turn);
  HANDLE theirs = CreateEventA(nullptr, FALSE, FALSE, next);
  HMODULE library = LoadLibraryA("DA3ZOR.dll");
  if (!mine || !theirs || !library) return 1000;
  auto add = reinterpret_cast<gxAddFontFilesFn>(reinterpret_cast<void*>(GetProcAddress(library, "gxAddFontFiles")));
  int failed = 0;
  for (int i = 0; i < count; ++i) {
    if (WaitForSingleObject(mine, 30000) != WAIT_OBJECT_0) return 2000 + i;
    char path[MAX_PATH + 1] = {0};
    std::snprintf(path, MAX_PATH, "%s\\gxmany_%03d.ttf", folder.c_str(), first + 2 * i);
    if (add(path, nullptr, 0, 1, nullptr, 0) != 0) ++failed;
    SetEvent(theirs);
  }
  FreeLibrary(library);
  return failed;
}
}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "listen" && argc == 4) return RunListener(argv[2], argv[3]);
  if (mode == "faces" && argc == 3) return CountFaces(argv[2]);
  if (mode == "add-loop" && argc == 7)
    return AddLoop(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]), argv[6]);
  std::fprintf(stderr, "usage: install_peer listen READY COUNTS | faces FAMILY | add-loop ...\n");
  return 100;
}
