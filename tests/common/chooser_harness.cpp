/*
 * Runs a modal dialog on the calling thread while a second thread finds it, hands it to the test's
 * driver and waits for it to close. The driver thread starts first, because the opener blocks
 * until the dialog is gone. Control helpers work through sent messages, so each returns after the
 * dialog's thread has handled it. Failures on the driver thread are recorded as test failures, and
 * a dialog left open is cancelled so that the opener can return.
 */
#include "common/chooser_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

namespace {
constexpr char kTitle[] = "Install Font";
constexpr char kDialogClass[] = "#32770";
constexpr char kOwnerClass[] = "DA3ZORChooserTestOwner";
// Shared by every owner window of the process, since the window procedure has no object to count
// in; constructing an owner sets it back to 0.
std::atomic<int> gFontChanges{0};

LRESULT CALLBACK OwnerProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_FONTCHANGE) ++gFontChanges;
  return DefWindowProcA(window, message, wParam, lParam);
}

// The dialog of this process once it is up (visible: its initialisation has ended).
HWND FindOpenDialog() {
  // Only the first match is looked at. When that belongs to another process or is still hidden,
  // the result is null and the caller's polling tries again.
  HWND window = FindWindowA(kDialogClass, kTitle);
  DWORD process = 0;
  if (!window) return nullptr;
  GetWindowThreadProcessId(window, &process);
  return process == GetCurrentProcessId() && IsWindowVisible(window) ? window : nullptr;
}

bool WaitFor(const std::function<bool()>& condition, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  while (!condition()) {
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms. The condition is tested before the clock, so even a timeout of 0 gives it one try.
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(20);
  }
  return true;
}

// Lives on the stack of RunChooser and points at its driver argument, so that function may not
// return before the thread has ended.
struct DriverContext {
  const std::function<void(const ChooserDialog&)>* driver;
  DWORD timeoutMs;
};

DWORD WINAPI DriverThread(void* parameter) {
  auto* context = static_cast<DriverContext*>(parameter);
  HWND dialog = nullptr;
  if (!WaitFor([&] { return (dialog = FindOpenDialog()) != nullptr; }, context->timeoutMs)) {
    ADD_FAILURE() << "the chooser did not come up within " << context->timeoutMs << " ms";
    return 1;
  }
  // A std::exception leaving the thread function would end the whole test program, so it becomes a
  // test failure here.
  try {
    (*context->driver)(ChooserDialog(dialog));
  } catch (const std::exception& e) {
    ADD_FAILURE() << "driver: " << e.what();
  }
  // A driver that stopped at a failed assertion left the dialog open: no use waiting.
  DWORD wait = ::testing::Test::HasFatalFailure() ? 1000 : context->timeoutMs;
  if (WaitFor([&] { return !IsWindow(dialog); }, wait)) return 0;
  ADD_FAILURE() << "the chooser was left open; the harness cancels it";
  // Posted, not sent, so that this thread cannot block on a dialog that no longer answers.
  // WM_CLOSE follows if the cancel has no effect within 5 seconds.
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  if (!WaitFor([&] { return !IsWindow(dialog); }, 5000)) PostMessageA(dialog, WM_CLOSE, 0, 0);
  return 1;
}
}  // namespace

std::vector<std::string> ChooserDialog::Items(int id) const {
  std::vector<std::string> items;
  LRESULT count = SendDlgItemMessageA(window_, id, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    LRESULT length = SendDlgItemMessageA(window_, id, CB_GETLBTEXTLEN, i, 0);
    // The reported length leaves out the NUL: "Arial" gives 5 and needs 6 bytes. An error (-1) or
    // an empty text still gets one zero byte, which the cut below finds.
    std::string text(length > 0 ? size_t(length) + 1 : 1, '\0');
    SendDlgItemMessageA(window_, id, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(&text[0]));
    text.resize(text.find('\0'));
    items.push_back(text);
  }
  return items;
}

std::vector<LRESULT> ChooserDialog::ItemData(int id) const {
  std::vector<LRESULT> data;
  LRESULT count = SendDlgItemMessageA(window_, id, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) data.push_back(SendDlgItemMessageA(window_, id, CB_GETITEMDATA, i, 0));
  return data;
}

int ChooserDialog::Selected(int id) const { return int(SendDlgItemMessageA(window_, id, CB_GETCURSEL, 0, 0)); }

void ChooserDialog::Select(int id, int index) const {
  SendDlgItemMessageA(window_, id, CB_SETCURSEL, index, 0);
  // CB_SETCURSEL does not notify the parent, so without this message the dialog would not react to
  // the new choice.
  SendMessageA(window_, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(Control(id)));
}

bool ChooserDialog::SelectText(int id, const std::string& text) const {
  std::vector<std::string> items = Items(id);
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i] == text) {
      Select(id, int(i));
      return true;
    }
  return false;
}

void ChooserDialog::Click(int id) const { SendMessageA(Control(id), BM_CLICK, 0, 0); }

bool ChooserDialog::SampleFont(LOGFONTA* font) const {
  HFONT handle = reinterpret_cast<HFONT>(SendMessageA(Control(chooser_control::Sample), WM_GETFONT, 0, 0));
  return handle && GetObjectA(handle, sizeof *font, font) == sizeof *font;
}

namespace {
BOOL CALLBACK NoteUnpainted(HWND window, LPARAM value) {
  // The flag is only ever raised, so one unpainted window among the children is enough, whatever
  // the later ones report.
  if (IsWindowVisible(window) && GetUpdateRect(window, nullptr, FALSE)) *reinterpret_cast<bool*>(value) = true;
  return TRUE;
}
}  // namespace

bool Picture::DarkIn(int left, int top, int right, int bottom, int level) const {
  // The rectangle is clipped to the picture, because At does not check its arguments. At level 128
  // the limit is 384, so pure blue (255) counts as dark; at level 48 the limit is 144 and it does
  // not.
  for (int y = std::max(top, 0); y < std::min(bottom, height); ++y)
    for (int x = std::max(left, 0); x < std::min(right, width); ++x) {
      COLORREF p = At(x, y);
      if (GetRValue(p) + GetGValue(p) + GetBValue(p) < 3 * level) return true;
    }
  return false;
}

Picture Photograph(HWND window) {
  // The window's thread paints while it runs its message loop.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  // The outcome is not checked: after 5 seconds the picture is taken of whatever has been painted.
  WaitFor(
      [&] {
        bool unpainted = GetUpdateRect(window, nullptr, FALSE) != 0;
        EnumChildWindows(window, NoteUnpainted, reinterpret_cast<LPARAM>(&unpainted));
        return !unpainted;
      },
      5000);
  Picture picture;
  RECT client{};
  GetClientRect(window, &client);
  picture.width = client.right;
  picture.height = client.bottom;
  HDC dc = GetDC(window);
  HDC memory = CreateCompatibleDC(dc);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = picture.width;
  // A negative height makes the bitmap top-down, so that row 0 is the top row, as At expects. With
  // 32 bits per pixel the rows have no padding and can be read as one run.
  info.bmiHeader.biHeight = -picture.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, picture.width, picture.height, dc, 0, 0, SRCCOPY);
  // GDI may batch its calls; the copy has to be finished before the bits are read directly.
  GdiFlush();
  const auto* pixel = static_cast<const uint8_t*>(bits);
  for (int i = 0; i < picture.width * picture.height; ++i)
    picture.pixels.push_back(RGB(pixel[4 * i + 2], pixel[4 * i + 1], pixel[4 * i]));
  // A bitmap cannot be deleted while it is selected into a device context.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, dc);
  return picture;
}

HWND ListBoxOf(HWND combo) {
  COMBOBOXINFO parts{};
  parts.cbSize = sizeof parts;
  return GetComboBoxInfo(combo, &parts) ? parts.hwndList : nullptr;
}

OwnerWindow::OwnerWindow(int x, int y, int width, int height) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = OwnerProcedure;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = kOwnerClass;
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
  RegisterClassA(&windowClass);  // fails harmlessly when already registered
  window_ = CreateWindowExA(0, kOwnerClass, "Chooser test owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, width,
                            height, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  Pump(50);
  // Reset after the pump, so that font changes delivered while the window came up are not counted.
  gFontChanges = 0;
}

OwnerWindow::~OwnerWindow() {
  if (window_) DestroyWindow(window_);
}

int OwnerWindow::FontChanges() const { return gFontChanges; }

void OwnerWindow::Pump(DWORD milliseconds) const {
  DWORD start = GetTickCount();
  do {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    Sleep(10);
  } while (GetTickCount() - start < milliseconds);
}

WNDPROC OwnerWindow::Procedure() { return OwnerProcedure; }

int RunChooser(const std::function<int()>& open, const std::function<void(const ChooserDialog&)>& driver,
               DWORD timeoutMs) {
  DriverContext context{&driver, timeoutMs};
  // Started before open(), which does not return until the dialog closes; the thread polls until
  // the dialog appears.
  HANDLE thread = CreateThread(nullptr, 0, DriverThread, &context, 0, nullptr);
  int result = open();
  // The driver ends on its own timeouts; this wait only bounds a driver that hangs.
  if (WaitForSingleObject(thread, 2 * timeoutMs + 10000) != WAIT_OBJECT_0) {
    ADD_FAILURE() << "the driver thread did not end";
    TerminateThread(thread, 1);
  }
  CloseHandle(thread);
  return result;
}

int RunChooser(gxChooseFontFn choose, HWND owner, FontRequest* request,
               const std::function<void(const ChooserDialog&)>& driver, DWORD timeoutMs) {
  return RunChooser([&] { return choose(owner, request); }, driver, timeoutMs);
}
