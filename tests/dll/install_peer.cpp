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
//   install_peer churn GO FIRST COUNT STEP FOLDER REPORT
//                                     waits for event GO, then adds FOLDER's gxmany_<FIRST +
//                                     STEP*i>.ttf for i < COUNT, one call each, and after
//                                     every third add deletes the face added before it.
//                                     REPORT gets a line per call: "entered N", "deleted N",
//                                     or "failed add|delete N CODE". Exit code: failed calls.
//   install_peer pause READY GO FILE  adds FILE through the real DLL (entered only) with a
//                                     progress callback that signals event READY and waits
//                                     for event GO. Exit code: the add's result.
//   install_peer add FILE             adds FILE (entered only) as the first call of a fresh
//                                     process. Exit code: the add's result.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/listed_count.h"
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

int CountFaces(const char* family) { return CountListedFaces(family); }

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
int32_t GX_API NoteResult(const char*, int32_t result, uint32_t, uint32_t out) {
  *reinterpret_cast<int32_t*>(out) = result;
  return 1;
}

int Churn(const char* go, int first, int count, int step, const std::string& folder, const char* report) {
  HANDLE start = OpenEventA(SYNCHRONIZE, FALSE, go);
  if (!start || WaitForSingleObject(start, 60000) != WAIT_OBJECT_0) return 1000;
  HMODULE library = LoadLibraryA("DA3ZOR.dll");
  if (!library) return 1001;
  auto add = reinterpret_cast<gxAddFontFilesFn>(reinterpret_cast<void*>(GetProcAddress(library, "gxAddFontFiles")));
  auto remove = reinterpret_cast<gxDeletePartialDBFontFn>(
      reinterpret_cast<void*>(GetProcAddress(library, "gxDeletePartialDBFont")));
  FILE* out = std::fopen(report, "wb");
  if (!add || !remove || !out) return 1002;
  int failed = 0;
  for (int i = 0; i < count; ++i) {
    int n = first + step * i;
    char path[MAX_PATH + 1] = {0};
    std::snprintf(path, MAX_PATH, "%s\\gxmany_%03d.ttf", folder.c_str(), n);
    int32_t seen = -9999;
    int32_t code = add(path, nullptr, 0, 1, NoteResult, reinterpret_cast<uint32_t>(&seen));
    if (code == 0 && seen == 0) {
      std::fprintf(out, "entered %d\n", n);
    } else {
      std::fprintf(out, "failed add %d %d/%d\n", n, code, seen);
      ++failed;
    }
    if (i % 3 == 2) {
      int gone = n - step;
      char family[32];
      std::snprintf(family, sizeof family, "Gxmany %03d", gone);
      code = remove(family, 255, 400, 0);
      if (code == 0) {
        std::fprintf(out, "deleted %d\n", gone);
      } else {
        std::fprintf(out, "failed delete %d %d\n", gone, code);
        ++failed;
      }
    }
    std::fflush(out);
  }
  std::fclose(out);
  FreeLibrary(library);
  return failed;
}

HANDLE gReady = nullptr, gGo = nullptr;
int32_t GX_API PauseInCallback(const char*, int32_t, uint32_t, uint32_t) {
  SetEvent(gReady);
  WaitForSingleObject(gGo, 120000);
  return 1;
}

gxAddFontFilesFn LoadAdd() {
  HMODULE library = LoadLibraryA("DA3ZOR.dll");
  if (!library) return nullptr;
  return reinterpret_cast<gxAddFontFilesFn>(reinterpret_cast<void*>(GetProcAddress(library, "gxAddFontFiles")));
}

int Pause(const char* ready, const char* go, const char* file) {
  gReady = OpenEventA(EVENT_MODIFY_STATE, FALSE, ready);
  gGo = OpenEventA(SYNCHRONIZE, FALSE, go);
  gxAddFontFilesFn add = LoadAdd();
  if (!gReady || !gGo || !add) return 1000;
  std::string list = std::string(file) + '\0';
  return add(list.c_str(), nullptr, 0, 1, PauseInCallback, 0);
}

int AddOne(const char* file) {
  gxAddFontFilesFn add = LoadAdd();
  if (!add) return 1000;
  std::string list = std::string(file) + '\0';
  return add(list.c_str(), nullptr, 0, 1, nullptr, 0);
}
}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "listen" && argc == 4) return RunListener(argv[2], argv[3]);
  if (mode == "faces" && argc == 3) return CountFaces(argv[2]);
  if (mode == "add-loop" && argc == 7)
    return AddLoop(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]), argv[6]);
  if (mode == "churn" && argc == 8)
    return Churn(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), argv[6], argv[7]);
  if (mode == "pause" && argc == 5) return Pause(argv[2], argv[3], argv[4]);
  if (mode == "add" && argc == 3) return AddOne(argv[2]);
  std::fprintf(stderr, "usage: install_peer listen READY COUNTS | faces FAMILY | add-loop ... | churn ... | pause ... | add FILE\n");
  return 100;
}
