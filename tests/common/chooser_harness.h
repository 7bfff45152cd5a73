// Driving the chooser dialog from a second thread, with the messages
// a user's clicks produce, while gxChooseFont runs its modal loop on the test's thread.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "da3zor.h"

// Control ids of dialog 101.
namespace chooser_control {
constexpr int FamilyList = 1136;
constexpr int StyleList = 1137;
constexpr int FormatFilter = 1139;
constexpr int ClassFilter = 1140;
constexpr int Sample = 1000;
}  // namespace chooser_control

// The open dialog, seen from the driver thread.
class ChooserDialog {
 public:
  explicit ChooserDialog(HWND window) : window_(window) {}
  HWND Window() const { return window_; }
  HWND Control(int id) const { return GetDlgItem(window_, id); }

  std::vector<std::string> Items(int id) const;  // CB_GETCOUNT, CB_GETLBTEXT
  std::vector<LRESULT> ItemData(int id) const;   // CB_GETITEMDATA
  int Selected(int id) const;                    // CB_GETCURSEL
  // CB_SETCURSEL followed by the CBN_SELCHANGE notification, as a click makes them.
  void Select(int id, int index) const;
  // Selects the item with this text; false when there is none.
  bool SelectText(int id, const std::string& text) const;
  void Click(int id) const;  // BM_CLICK
  // The sample's font as a LOGFONT; false when it has none.
  bool SampleFont(LOGFONTA* font) const;

 private:
  HWND window_;
};

// What a window shows, pixel by pixel (its client area), once neither it nor a child
// has anything left to paint.
struct Picture {
  int width = 0, height = 0;
  std::vector<COLORREF> pixels;
  COLORREF At(int x, int y) const { return pixels[size_t(y) * width + x]; }
  // Whether columns [left, right) of rows [top, bottom) hold a pixel whose red, green and
  // blue add up to less than 3 * level (128: darker than half grey; 48: near black).
  bool DarkIn(int left, int top, int right, int bottom, int level = 128) const;
};
Picture Photograph(HWND window);
// The list box of a combo box (the family list's items live in it).
HWND ListBoxOf(HWND combo);

// A top-level window that counts the WM_FONTCHANGE messages it receives.
class OwnerWindow {
 public:
  OwnerWindow(int x = 200, int y = 150, int width = 500, int height = 400);
  ~OwnerWindow();
  OwnerWindow(const OwnerWindow&) = delete;
  OwnerWindow& operator=(const OwnerWindow&) = delete;
  HWND Get() const { return window_; }
  int FontChanges() const;
  // Delivers what was posted to the window (broadcasts arrive by post).
  void Pump(DWORD milliseconds = 150) const;
  static WNDPROC Procedure();

 private:
  HWND window_;
};

// Runs open() (which shows the dialog and returns when it is closed) on this thread
// while driver works on the dialog from a second thread. The dialog is found by its
// title; when it does not come up within timeoutMs, or is still open timeoutMs after
// the driver returned, the harness closes it and the test fails. Returns open()'s result.
int RunChooser(const std::function<int()>& open, const std::function<void(const ChooserDialog&)>& driver,
               DWORD timeoutMs = 20000);
// The same with gxChooseFont(owner, request) as the opener.
int RunChooser(gxChooseFontFn choose, HWND owner, FontRequest* request,
               const std::function<void(const ChooserDialog&)>& driver, DWORD timeoutMs = 20000);
