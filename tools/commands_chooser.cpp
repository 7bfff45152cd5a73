// choose: the library's font chooser dialog, to pick a face or to photograph.
#include "commands.h"
#include "png.h"

#include <commctrl.h>

namespace gxfont {
namespace {

// Identifiers of the chooser dialog: its title, the family list and the format filter.
const wchar_t kChooserTitle[] = L"Install Font";
constexpr int kFamilyList = 1136;
constexpr int kFormatFilter = 1139;

// An empty string or a zero timeout means that the option was not given; Choose and the helper
// thread test for just that.
struct ChooseArguments {
  std::string format;
  std::string family;
  std::string screenshot;  // UTF-8 path of the picture
  std::string pointAt;     // a family whose list item the pointer is put on
  unsigned timeout = 0;    // seconds; 0: wait for the user
};

// What the helper thread does to the dialog while the library runs it, and what it found.
struct Helper {
  // Borrowed from Choose, which waits for the thread before it returns, so the arguments outlive
  // their use.
  const ChooseArguments* arguments = nullptr;
  // The thread that runs the dialog, not the helper's own; WaitForDialog searches only its
  // windows.
  DWORD thread = 0;
  uint8_t mask = format_code::Any;
  std::string problem;  // a preset that could not be made, or a picture that failed
  bool pictureSaved = false;
  bool timedOut = false;
};

// Returning FALSE ends the enumeration at the first match. The title is compared exactly, case
// included, and hidden windows are passed over, so the dialog is found only once it is on show.
BOOL CALLBACK FindChooser(HWND window, LPARAM value) {
  wchar_t title[64];
  if (IsWindowVisible(window) && GetWindowTextW(window, title, 64) && lstrcmpW(title, kChooserTitle) == 0) {
    *reinterpret_cast<HWND*>(value) = window;
    return FALSE;
  }
  return TRUE;
}

HWND WaitForDialog(DWORD thread) {
  // 1000 rounds with a pause of 10 ms give the dialog about ten seconds to appear. Searching by
  // thread keeps a window of the same title in another program out of it.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    HWND dialog = nullptr;
    EnumThreadWindows(thread, FindChooser, reinterpret_cast<LPARAM>(&dialog));
    if (dialog) return dialog;
    Sleep(10);
  }
  return nullptr;
}

// Selects the item of a combo box as a click would: the dialog hears of the change.
bool SelectItem(HWND dialog, int id, LRESULT index) {
  HWND box = GetDlgItem(dialog, id);
  // A negative index must not reach CB_SETCURSEL, where -1 clears the selection instead of
  // selecting an item.
  if (index < 0 || SendMessageW(box, CB_SETCURSEL, index, 0) < 0) return false;
  // CB_SETCURSEL does not notify the parent, so the notice is sent by hand. SendMessageW returns
  // only after the dialog has handled it, so whatever the dialog does on the change is done before
  // the next preset.
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(box));
  return true;
}

bool PresetFormat(HWND dialog, uint8_t mask) {
  HWND filter = GetDlgItem(dialog, kFormatFilter);
  LRESULT count = SendMessageW(filter, CB_GETCOUNT, 0, 0);
  // Finds the entry by the mask stored as its item data, not by its wording. The data is cut to a
  // byte to compare with the mask. If the count fails it is -1, the loop does not run and the
  // preset is reported as not made.
  for (LRESULT i = 0; i < count; ++i)
    if (static_cast<uint8_t>(SendMessageW(filter, CB_GETITEMDATA, i, 0)) == mask)
      return SelectItem(dialog, kFormatFilter, i);
  return false;
}

bool PresetFamily(HWND dialog, const std::string& family) {
  std::string ansi;
  // A name without an exact ANSI form cannot be asked for through the ANSI message below, so it
  // counts as not listed.
  if (!Utf8ToAnsiExact(family, &ansi)) return false;
  // The start index -1 searches from the first item. The whole name has to match, but case does
  // not matter.
  LRESULT at = SendMessageA(GetDlgItem(dialog, kFamilyList), CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                            reinterpret_cast<LPARAM>(ansi.c_str()));
  return at != CB_ERR && SelectItem(dialog, kFamilyList, at);
}

// Puts the pointer on the family's item in the list, as a user would.
bool PointAt(HWND dialog, const std::string& family) {
  std::string ansi;
  if (!Utf8ToAnsiExact(family, &ansi)) return false;
  HWND box = GetDlgItem(dialog, kFamilyList);
  COMBOBOXINFO parts{};
  // GetComboBoxInfo fails unless the size is filled in beforehand.
  parts.cbSize = sizeof parts;
  LRESULT at = SendMessageA(box, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(ansi.c_str()));
  if (at == CB_ERR || !GetComboBoxInfo(box, &parts)) return false;
  // Scrolls first, because the rectangle asked for next depends on the scroll position and would
  // lie outside the visible list for an item further down.
  SendMessageA(parts.hwndList, LB_SETTOPINDEX, at, 0);
  RECT item{};
  if (SendMessageA(parts.hwndList, LB_GETITEMRECT, at, reinterpret_cast<LPARAM>(&item)) == LB_ERR) return false;
  // The middle of the item in the list's own coordinates: left 0, right 200, top 32 and bottom 48
  // give (100, 40). SetCursorPos wants screen coordinates, hence the conversion that follows.
  POINT point{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
  ClientToScreen(parts.hwndList, &point);
  // Two moves: the first one onto the list, the second one within the item.
  SetCursorPos(point.x - 1, point.y);
  // Windows merges mouse moves that have not been read yet; the pause gives the list time to take
  // the first one by itself.
  Sleep(50);
  return SetCursorPos(point.x, point.y) != 0;
}

// Carries the dialog into FindTip and the window found back out. TipSearch{dialog} fills the owner
// and leaves tip null, which means none found.
struct TipSearch {
  HWND owner;
  HWND tip = nullptr;
};
BOOL CALLBACK FindTip(HWND window, LPARAM value) {
  TipSearch& search = *reinterpret_cast<TipSearch*>(value);
  char kind[32] = {0};
  GetClassNameA(window, kind, sizeof kind);
  // A tooltip can exist hidden, and other programs have tooltips too, so the window must be
  // visible and owned by this dialog besides being of the tooltip class.
  if (IsWindowVisible(window) && GetWindow(window, GW_OWNER) == search.owner && lstrcmpiA(kind, TOOLTIPS_CLASSA) == 0) {
    search.tip = window;
    return FALSE;
  }
  return TRUE;
}

// The dialog's tooltip once it shows (it comes after the pointer rested a moment).
HWND WaitForTip(HWND dialog) {
  // About three seconds in all. Each round starts a fresh search, since the tip may be created or
  // shown at any time between two rounds.
  for (int attempt = 0; attempt < 300; ++attempt) {
    TipSearch search{dialog};
    EnumWindows(FindTip, reinterpret_cast<LPARAM>(&search));
    if (search.tip) return search.tip;
    Sleep(10);
  }
  return nullptr;
}

// Only ever sets the flag and goes on to the next window, so what DrawAfresh found for the dialog
// itself is not undone by a control that has finished painting.
BOOL CALLBACK NoteUnpainted(HWND window, LPARAM value) {
  if (IsWindowVisible(window) && GetUpdateRect(window, nullptr, FALSE)) *reinterpret_cast<bool*>(value) = true;
  return TRUE;
}

// Has the dialog drawn everything afresh, and waits until neither it nor a control has
// anything left to paint (its thread paints while it runs the dialog's message loop).
void DrawAfresh(HWND dialog) {
  RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  // Gives up after about five seconds and returns just the same; Photograph then takes what has
  // been drawn so far.
  for (int attempt = 0; attempt < 500; ++attempt) {
    bool unpainted = GetUpdateRect(dialog, nullptr, FALSE) != 0;
    EnumChildWindows(dialog, NoteUnpainted, reinterpret_cast<LPARAM>(&unpainted));
    if (!unpainted) return;
    Sleep(10);
  }
}

// The dialog's client area as it is drawn, as RGB rows. Its device context holds what it
// and its controls painted, whatever covers it on the screen; the frame is left out, as a
// window manager may draw it outside the program.
bool Photograph(HWND dialog, int* width, int* height, std::vector<uint8_t>* rgb) {
  DrawAfresh(dialog);
  RECT area;
  if (!GetClientRect(dialog, &area)) return false;
  *width = area.right - area.left;
  *height = area.bottom - area.top;
  // The returns up to here come before any device context is taken, so they have nothing to
  // release.
  if (*width <= 0 || *height <= 0) return false;
  HDC window = GetDC(dialog);
  HDC memory = CreateCompatibleDC(window);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = *width;
  info.bmiHeader.biHeight = -*height;  // top row first
  info.bmiHeader.biPlanes = 1;
  // At 32 bits a pixel the rows need no padding, so the copying loop below can run over the
  // picture as one unbroken array.
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(window, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = bitmap != nullptr;
  if (ok) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    ok = BitBlt(memory, 0, 0, *width, *height, window, 0, 0, SRCCOPY) != 0;
    // A tooltip of the dialog is a window of its own, over the dialog.
    TipSearch search{dialog};
    EnumWindows(FindTip, reinterpret_cast<LPARAM>(&search));
    if (search.tip) {
      RECT tip{};
      POINT origin{0, 0};
      // The tip's place is known on the screen, the picture starts at the client area's corner.
      // With the tip at 340 and that corner at 300, it is drawn at x = 40. Parts beyond the
      // picture are clipped.
      GetWindowRect(search.tip, &tip);
      ClientToScreen(dialog, &origin);
      HDC tipDc = GetWindowDC(search.tip);
      BitBlt(memory, tip.left - origin.x, tip.top - origin.y, tip.right - tip.left, tip.bottom - tip.top, tipDc, 0, 0,
             SRCCOPY);
      ReleaseDC(search.tip, tipDc);
    }
    // GDI may hold drawing calls back in a batch; they must be carried out before the bitmap's
    // memory is read directly.
    GdiFlush();
    const uint8_t* pixel = static_cast<const uint8_t*>(bits);
    rgb->resize(static_cast<size_t>(*width) * *height * 3);
    // The bitmap stores blue, green, red and an unused byte, the result red, green, blue. Pixel 1
    // lies at bytes 4 to 7, so its red comes from byte 6 and goes to byte 3.
    for (size_t i = 0, n = static_cast<size_t>(*width) * *height; i < n; ++i) {
      (*rgb)[3 * i] = pixel[4 * i + 2];
      (*rgb)[3 * i + 1] = pixel[4 * i + 1];
      (*rgb)[3 * i + 2] = pixel[4 * i];
    }
    // A bitmap cannot be deleted while it is selected into a device context. Deleting it also
    // frees `bits`, so the pixels have to be copied out before.
    SelectObject(memory, old);
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
  ReleaseDC(dialog, window);
  return ok;
}

// Replaces a file that is already there. A write that stores fewer bytes than asked counts as a
// failure, even if WriteFile itself reports success.
bool WriteFileBytes(const std::string& utf8Path, const std::vector<uint8_t>& bytes) {
  HANDLE file = CreateFileW(Utf8ToWide(utf8Path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
            written == bytes.size();
  CloseHandle(file);
  return ok;
}

// Sends what a click on the Cancel button would. It is posted, so the helper goes on at once and
// does not wait for the dialog to close.
void Cancel(HWND dialog) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
}

// Runs beside gxChooseFont, which keeps the calling thread busy until the dialog closes. The
// format is preset before the family, because the filter decides which families are listed. A
// failed preset does not end the work; `problem` keeps the last one noted.
DWORD WINAPI HelpDialog(void* value) {
  Helper& helper = *static_cast<Helper*>(value);
  const ChooseArguments& a = *helper.arguments;
  HWND dialog = WaitForDialog(helper.thread);
  if (!dialog) {
    helper.problem = "the chooser did not come up";
    return 0;
  }
  if (helper.mask != format_code::Any && !PresetFormat(dialog, helper.mask))
    helper.problem = "the chooser offers no " + a.format + " filter here (no Type 1 manager?)";
  if (!a.family.empty() && !PresetFamily(dialog, a.family))
    helper.problem = "the chooser lists no family '" + a.family + "' under this filter";
  if (!a.pointAt.empty()) {
    if (!PointAt(dialog, a.pointAt)) helper.problem = "the chooser lists no family '" + a.pointAt + "' to point at";
    else if (!WaitForTip(dialog)) helper.problem = "no name tip for '" + a.pointAt + "' (its name fits the list)";
  }
  if (!a.screenshot.empty()) {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    if (!Photograph(dialog, &width, &height, &rgb))
      helper.problem = "the dialog could not be photographed";
    else if (!WriteFileBytes(a.screenshot, EncodePng(width, height, rgb)))
      helper.problem = a.screenshot + ": the picture cannot be written";
    else
      helper.pictureSaved = true;
    // Done whether or not the picture succeeded: nobody may be there to close the dialog, and
    // Choose waits until it is gone. The timeout plays no part with a screenshot.
    Cancel(dialog);
    return 0;
  }
  // The time is counted in steps of 50 ms. The longest timeout the option takes, 86400 s, is
  // 86400000 ms and fits in a DWORD.
  if (a.timeout) {
    // Until the dialog is gone or the time is up.
    for (DWORD waited = 0; IsWindow(dialog) && waited < a.timeout * 1000u; waited += 50) Sleep(50);
    // A window that is gone was closed before the time ran out, so only one that still stands is
    // marked as timed out.
    if (IsWindow(dialog)) {
      helper.timedOut = true;
      Cancel(dialog);
    }
  }
  return 0;
}

bool HasDisplay() {
  // Style 0 lacks WS_VISIBLE, so the probe never shows; all that counts is whether it can be
  // created.
  HWND probe = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  if (!probe) return false;
  DestroyWindow(probe);
  return true;
}

int Choose(const ChooseArguments& a) {
  uint8_t mask = format_code::Any;
  if (!a.format.empty()) {
    FormatFilter filter = ParseFormatFilter(a.format);
    mask = filter.mask;
    if (filter.exact || (mask != format_code::Any && mask != format_code::Type1Group &&
                         mask != format_code::TrueTypeGroup && mask != format_code::OpenTypeGroup))
      Refuse("--format " + a.format + ": the chooser filters by type1, truetype, opentype or any");
  }
  // The lower-case copy is only for this test, so FILE.PNG passes and the file keeps the name as
  // typed. The least length of 5 refuses a bare ".png".
  std::string picture = Lower(a.screenshot);
  if (!picture.empty() && (picture.size() < 5 || picture.compare(picture.size() - 4, 4, ".png") != 0))
    Refuse("--screenshot " + a.screenshot + ": the picture is written as PNG; name it FILE.png");
  auto choose = GX_EXPORT(gxChooseFont, "choose");
  if (!HasDisplay())
    Refuse("no display: the chooser needs a desktop (under Wine: an X server in DISPLAY; to photograph the dialog, "
           "gxfont choose --screenshot FILE.png runs one of its own)",
           exit_code::Failed);
  FontRequest request = {};
  request.FormatCode = mask;
  Helper helper;
  helper.arguments = &a;
  // Has to be taken here, on the thread that will run the dialog; asked inside HelpDialog it would
  // name the helper.
  helper.thread = GetCurrentThreadId();
  helper.mask = mask;
  bool helped = mask != format_code::Any || !a.family.empty() || !a.screenshot.empty() || !a.pointAt.empty() || a.timeout;
  // Must start before the library is called, since that call returns only when the dialog is
  // closed. Without presets, picture or timeout there is no thread and the dialog is left to the
  // user.
  HANDLE thread = helped ? CreateThread(nullptr, 0, HelpDialog, &helper, 0, nullptr) : nullptr;
  int r = choose(nullptr, &request);
  if (thread) {
    // The helper works on locals of this function, so it must have ended before any way out. Its
    // results are read without a lock, which is right only after this wait.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }
  if (r != result::Ok) LibraryFailure("the chooser cannot be shown", r);
  // With a screenshot the helper cancels the dialog itself, so request.Result says nothing of
  // interest and the command ends here.
  if (!a.screenshot.empty()) {
    if (!helper.pictureSaved) Refuse(helper.problem, exit_code::Failed);
    if (Out().json)
      Out().JsonLine({{"ok", true}, {"screenshot", a.screenshot}, {"warning", helper.problem.empty() ? Json() : Json(helper.problem)}});
    else
      Out().Line("saved the chooser's picture as " + a.screenshot);
    // A picture can be saved although a preset failed. It is then reported as saved with a
    // warning, but the command still exits with Failed, so a script notices that it shows
    // something else than asked.
    if (!helper.problem.empty()) Out().Error(helper.problem);
    return helper.problem.empty() ? exit_code::Ok : exit_code::Failed;
  }
  if (!helper.problem.empty()) Out().Error(helper.problem);
  if (request.Result == result::ChooserCancelled) {
    std::string why = helper.timedOut ? "cancelled after " + std::to_string(a.timeout) + " s" : "cancelled";
    if (Out().json)
      Out().JsonLine({{"ok", false}, {"exitCode", exit_code::Failed}, {"error", why}, {"result", request.Result},
                      {"cancelled", true}});
    if (Out().json) Out().Error(why);
    else Out().Line(why);
    return exit_code::Failed;
  }
  std::string family = AnsiToUtf8(request.FamilyName, sizeof request.FamilyName);
  if (Out().json) {
    Out().JsonLine({{"ok", true}, {"familyName", family}, {"formatCode", +request.FormatCode},
                    {"format", FormatName(request.FormatCode)}, {"weight", +request.Weight},
                    {"italic", request.Italic != 0}});
  } else if (family.empty()) {
    Out().Line("no face chosen (the list was empty)");
  } else {
    Out().Line(family + ", " + FormatName(request.FormatCode) + ", weight " + std::to_string(request.Weight) +
               (request.Italic ? ", italic" : ""));
  }
  return exit_code::Ok;
}

}  // namespace

void AddChooserCommands(CLI::App& app, CommandSet& set) {
  ChooseArguments& choose = set.Keep<ChooseArguments>();
  CLI::App* c = app.add_subcommand("choose", "open the font chooser and print the chosen face (exit 1: cancelled)");
  c->add_option("--format", choose.format, "start with the format filter on type1, truetype or opentype");
  c->add_option("--family", choose.family, "start on this family");
  c->add_option("--screenshot", choose.screenshot,
                "draw the dialog, save it as this PNG file and cancel (needs no one at the screen)");
  c->add_option("--point-at", choose.pointAt, "put the pointer on this family in the list (a cut name shows in full)");
  // The check refuses 0 on the command line, which leaves the default 0 free to mean no limit.
  c->add_option("--timeout", choose.timeout, "cancel the dialog after this many seconds")
      ->check(WholeNumber("--timeout", 1, 86400, "seconds"));
  c->footer(
      "The chooser needs a desktop. Under Wine, scripts/gxfont hands DISPLAY to this command alone and starts\n"
      "an X server of its own for --screenshot when there is none.");
  set.Add(c, [&choose] { return Choose(choose); });
}

}  // namespace gxfont
