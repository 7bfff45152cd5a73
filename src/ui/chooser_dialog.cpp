// The chooser dialog (resource 101): its procedure, initialisation, OK, Cancel and
// destruction. Every handler runs under its own guard: a fault inside one leaves the
// dialog running.
#include <algorithm>
#include <cstring>

#include "base/fault.h"
#include "db/font_database.h"
#include "resources/chooser_ids.h"
#include "sys/module.h"
#include "sys/syscalls.h"
#include "ui/chooser_internal.h"

ChooserWindowState Chooser;

namespace {
constexpr char kSampleText[] = "AaBbCyXxYyZz123";

ChooserAnswer* Answer(HWND dialog) {
  return reinterpret_cast<ChooserAnswer*>(Sys.GetWindowLongA(Control(dialog, IDOK), GWL_USERDATA));
}

// Centres the dialog on its parent's window (or the screen), kept on the screen.
void PlaceDialog(HWND dialog, HWND parent) {
  RECT own{};
  if (!Sys.GetWindowRect(dialog, &own)) return;
  int width = own.right - own.left, height = own.bottom - own.top;
  int screenWidth = Sys.GetSystemMetrics(SM_CXSCREEN), screenHeight = Sys.GetSystemMetrics(SM_CYSCREEN);
  RECT area{0, 0, screenWidth, screenHeight};
  if (parent) Sys.GetWindowRect(parent, &area);
  int x = area.left + (area.right - area.left - width) / 2;
  int y = area.top + (area.bottom - area.top - height) / 2;
  if (x + width > screenWidth) x = screenWidth - width;
  if (y + height > screenHeight) y = screenHeight - height;
  Sys.MoveWindow(dialog, std::max(x, 0), std::max(y, 0), width, height, FALSE);
}

// The family list's selection field and items as high as the style list's, so both
// lists read alike; the items never lower than the format icons.
void MatchItemHeights(HWND dialog) {
  LRESULT field = SendTo(dialog, IDC_STYLE_LIST, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1));
  LRESULT items = SendTo(dialog, IDC_STYLE_LIST, CB_GETITEMHEIGHT, 0);
  if (field > 0) SendTo(dialog, IDC_FAMILY_LIST, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field);
  if (items > 0) SendTo(dialog, IDC_FAMILY_LIST, CB_SETITEMHEIGHT, 0, std::max<LRESULT>(items, kIconSize));
}

void Initialise(HWND dialog, ChooserAnswer* answer) {
  // Known first, so that a fault further on leaves nothing for the teardown to undo.
  SetPendingFace(dialog, kNoPendingFace);
  HWND sample = Control(dialog, IDC_SAMPLE);
  Sys.SetWindowLongA(sample, GWL_USERDATA, static_cast<LONG>(Sys.SendMessageA(sample, WM_GETFONT, 0, 0)));

  Sys.InitCommonControls();
  Sys.SetWindowLongA(Control(dialog, IDOK), GWL_USERDATA, reinterpret_cast<LONG>(answer));
  BuildImageList();
  HWND parent = Sys.GetParent(dialog);
  PlaceDialog(dialog, parent);
  MatchItemHeights(dialog);
  FillFilters(dialog);
  Sys.SetWindowTextA(sample, kSampleText);
  FillFamilyList(dialog);
  ShowNameTips(dialog);
  HoldParentFontChanges(parent);
}

void Confirm(HWND dialog) {
  InstallPendingForGood(dialog);
  if (ChooserAnswer* answer = Answer(dialog)) {
    FontRequest& chosen = answer->chosen;
    std::memset(&chosen, 0, sizeof chosen);
    LRESULT index = SelectedItemData(dialog, IDC_STYLE_LIST);
    const FontRecord* record = index >= 0 ? RecordAt(static_cast<long>(index)) : nullptr;
    if (record) {
      CopyFamilyName(chosen.FamilyName, *record);
      chosen.FormatCode = record->FormatCode;
      chosen.Weight = record->Weight;
      chosen.Italic = record->Italic;
      chosen.Result = result::Ok;
    }
    answer->kind = ChooserAnswer::Kind::Chosen;
  }
  Sys.EndDialog(dialog, 1);
}

void Cancel(HWND dialog) {
  if (ChooserAnswer* answer = Answer(dialog)) answer->kind = ChooserAnswer::Kind::Cancelled;
  Sys.EndDialog(dialog, 0);
}

void OnCommand(HWND dialog, int id, int code) {
  if (code == BN_CLICKED && id == IDOK) return Confirm(dialog);
  if (code == BN_CLICKED && id == IDCANCEL) return Cancel(dialog);
  if (code != CBN_SELCHANGE) return;
  switch (id) {
    case IDC_FORMAT_FILTER:
    case IDC_CLASS_FILTER: return FillFamilyList(dialog);
    case IDC_FAMILY_LIST: return SelectFamily(dialog);
    case IDC_STYLE_LIST: return SelectStyle(dialog);
  }
}

// Each step on its own: whatever fails, the parent gets its own procedure back.
void TearDown(HWND dialog) {
  auto step = [](auto&& body) { FaultGuard<bool>(false, [&] { return body(), true; }); };
  bool removed = false;
  step([&] { RestoreSampleFont(dialog); });
  step([&] { removed = RemovePendingFace(dialog); });
  step([&] { DestroyImageList(); });
  Chooser.NameTip = nullptr;  // the dialog takes its tip away with it
  step([&] {
    HWND parent = Chooser.Parent;
    // The parent sees the font changes it was spared, unless the preview's own face
    // was just taken away again (then nothing changed for it).
    if (ReleaseParent() && !removed) Sys.SendMessageA(parent, WM_FONTCHANGE, 0, 0);
  });
  Chooser.Open = false;
}

INT_PTR CALLBACK ChooserProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      // 1: the system sets the focus.
      return FaultGuard<INT_PTR>(0, [&] { return Initialise(dialog, reinterpret_cast<ChooserAnswer*>(lParam)), 1; });
    case WM_COMMAND:
      FaultGuard<bool>(false, [&] { return OnCommand(dialog, LOWORD(wParam), HIWORD(wParam)), true; });
      return 1;
    case WM_MEASUREITEM: {
      auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      if (!measure || measure->CtlID != IDC_FAMILY_LIST) return 0;
      measure->itemHeight = kIconSize;
      return 1;
    }
    case WM_DRAWITEM: {
      auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (!draw || draw->CtlID != IDC_FAMILY_LIST) return 0;
      return FaultGuard<INT_PTR>(0, [&] { return DrawFamilyItem(dialog, *draw), 1; });
    }
    case WM_NOTIFY: {
      auto* note = reinterpret_cast<NMHDR*>(lParam);
      if (note && note->code == TTN_GETDISPINFOA && note->hwndFrom == Chooser.NameTip)
        Guarded<bool>(false, [&] { return FillNameTip(dialog, reinterpret_cast<NMTTDISPINFOA*>(note)), true; });
      return 0;
    }
    case WM_DESTROY:
      TearDown(dialog);
      return 0;
  }
  return 0;
}
}  // namespace

HWND Control(HWND dialog, int id) { return Sys.GetDlgItem(dialog, id); }

LRESULT SendTo(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  return Sys.SendMessageA(Control(dialog, id), message, wParam, lParam);
}

long PendingFace(HWND dialog) { return Sys.GetWindowLongA(Control(dialog, IDC_STYLE_LIST), GWL_USERDATA); }

void SetPendingFace(HWND dialog, long recordIndex) {
  Sys.SetWindowLongA(Control(dialog, IDC_STYLE_LIST), GWL_USERDATA, recordIndex);
}

LRESULT SelectedItemData(HWND dialog, int id) {
  LRESULT at = SendTo(dialog, id, CB_GETCURSEL);
  if (at < 0) return -1;
  return SendTo(dialog, id, CB_GETITEMDATA, static_cast<WPARAM>(at));
}

int32_t ShowChooser(HWND owner, ChooserAnswer* answer, const ChooserServices& services) {
  // One chooser at a time: the image list and the parent's subclass are process-wide.
  if (Chooser.Open) return result::RequestsFailed;
  // The system answers a stale owner with 0, as if the dialog had been cancelled.
  if (owner && !Sys.IsWindow(owner)) return result::RequestsFailed;
  Chooser.Services = services;
  Chooser.Open = true;
  INT_PTR ended = Sys.DialogBoxParamA(LibraryModule(), MAKEINTRESOURCEA(IDD_CHOOSER), owner, ChooserProcedure,
                                      reinterpret_cast<LPARAM>(answer));
  // Normally cleared by the teardown; also when the dialog never came up.
  Chooser.Open = false;
  return ended == -1 ? result::RequestsFailed : result::Ok;
}

void ForgetChooser() {
  if (!Chooser.Open) Chooser = ChooserWindowState();
}
