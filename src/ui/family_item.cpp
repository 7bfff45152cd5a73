// The family list's items: drawn by the dialog with the format icon of the face and, for
// installed families, the check mark beside it. A name too long for the list ends in an
// ellipsis, and a tooltip shows it in full while the pointer is on it.
#include <utility>

#include <windowsx.h>

#include "base/text.h"
#include "db/font_database.h"
#include "fontfile/installed_files.h"
#include "resources/chooser_ids.h"
#include "sys/handles.h"
#include "sys/listed_faces.h"
#include "sys/module.h"
#include "sys/syscalls.h"
#include "ui/chooser_internal.h"

namespace {
constexpr COLORREF kTransparent = RGB(0xFF, 0x00, 0xFF);
constexpr int kTrueTypeImage = 0, kType1Image = 1, kOpenTypeImage = 2, kInstalledMark = 3;
// Pixels right of the item's left edge. The mark's ink spans columns 1..14 of its cell,
// so its cell starts on the icon's last column; the highlight starts after it, so that
// neither image is ever drawn over the selection colour.
constexpr int kIconFrom = 2;
constexpr int kMarkFrom = kIconFrom + kIconSize - 1;
constexpr int kHighlightFrom = kMarkFrom + kIconSize;
constexpr int kTextFrom = kHighlightFrom + 2;
constexpr int kTextEndMargin = 4;

int ImageFor(uint8_t formatCode) {
  if (formatCode & format_code::TrueTypeGroup) return kTrueTypeImage;
  if (formatCode & format_code::Type1Group) return kType1Image;
  if (formatCode & format_code::OpenTypeGroup) return kOpenTypeImage;
  return kTrueTypeImage;
}

void Fill(HDC dc, const RECT& area, COLORREF colour) {
  Sys.SetBkColor(dc, colour);
  Sys.ExtTextOutA(dc, area.left, area.top, ETO_OPAQUE, &area, "", 0, nullptr);
}

// Restores the item DC's colours however the drawing ends.
class SavedColours {
 public:
  explicit SavedColours(HDC dc) : dc_(dc), text_(Sys.GetTextColor(dc)), back_(Sys.GetBkColor(dc)) {}
  ~SavedColours() {
    Sys.SetTextColor(dc_, text_);
    Sys.SetBkColor(dc_, back_);
  }
  SavedColours(const SavedColours&) = delete;
  SavedColours& operator=(const SavedColours&) = delete;

 private:
  HDC dc_;
  COLORREF text_, back_;
};

// The format icon, blended with the selection colour when the item is selected, and the
// installed mark beside it, always on the window colour.
void DrawIcons(HDC dc, const RECT& item, int image, bool installed, bool selected) {
  if (!Chooser.Images) return;
  int y = item.top + (item.bottom - item.top - kIconSize) / 2;
  Sys.ImageList_Draw(Chooser.Images.Get(), image, dc, item.left + kIconFrom, y,
                     ILD_TRANSPARENT | (selected ? ILD_BLEND50 : 0));
  if (installed) Sys.ImageList_Draw(Chooser.Images.Get(), kInstalledMark, dc, item.left + kMarkFrom, y, ILD_TRANSPARENT);
}

constexpr UINT kNameFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;

// The item's name and whether it is wider than the room the item gives it.
bool NameIsCut(HWND listBox, int item, char (&name)[32]) {
  const FontRecord* record = RecordAt(static_cast<long>(Sys.SendMessageA(listBox, LB_GETITEMDATA, item, 0)));
  RECT area{};
  if (!record || Sys.SendMessageA(listBox, LB_GETITEMRECT, item, reinterpret_cast<LPARAM>(&area)) == LB_ERR)
    return false;
  CopyFamilyName(name, *record);
  HDC dc = Sys.GetDC(listBox);
  if (!dc) return false;
  HGDIOBJ old = Sys.SelectObject(dc, reinterpret_cast<HGDIOBJ>(Sys.SendMessageA(listBox, WM_GETFONT, 0, 0)));
  RECT needed{0, 0, 0, 0};
  Sys.DrawTextA(dc, name, -1, &needed, kNameFormat | DT_CALCRECT);
  Sys.SelectObject(dc, old);
  Sys.ReleaseDC(listBox, dc);
  return needed.right > area.right - area.left - kTextFrom;
}

// The list box hands its pointer moves to the tip; a move onto another item takes the
// shown tip away, so that the next one asks for that item's name.
LRESULT CALLBACK ListBoxProcedure(HWND listBox, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC own = Chooser.ListBoxProcedure;
  if (message == WM_NCDESTROY && own) {
    Sys.SetWindowLongA(listBox, GWL_WNDPROC, reinterpret_cast<LONG>(own));
    EndNameTips();
  } else if (Chooser.NameTip && message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) {
    if (message == WM_MOUSEMOVE) {
      LRESULT at = Sys.SendMessageA(listBox, LB_ITEMFROMPOINT, 0, lParam);
      int item = HIWORD(at) ? -1 : LOWORD(at);
      if (item != Chooser.TipItem) {
        Chooser.TipItem = item;
        Sys.SendMessageA(Chooser.NameTip, TTM_POP, 0, 0);
      }
    }
    MSG relayed{listBox, message, wParam, lParam, 0, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}};
    Sys.SendMessageA(Chooser.NameTip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
  }
  if (!own) return Sys.DefWindowProcA(listBox, message, wParam, lParam);
  return Sys.CallWindowProcA(own, listBox, message, wParam, lParam);
}
}  // namespace

bool BuildImageList() {
  DestroyImageList();
  UniqueGdiObject bitmap(Sys.LoadBitmapA(LibraryModule(), MAKEINTRESOURCEA(IDB_CHOOSER_ICONS)));
  BITMAP shape{};
  if (!bitmap || !Sys.GetObjectA(bitmap.Get(), sizeof shape, &shape) || shape.bmWidth < kIconSize) return false;
  int count = shape.bmWidth / kIconSize;
  UniqueImageList images(Sys.ImageList_Create(kIconSize, kIconSize, ILC_COLOR4 | ILC_MASK, count, 0));
  if (!images) return false;
  Sys.ImageList_AddMasked(images.Get(), static_cast<HBITMAP>(bitmap.Get()), kTransparent);
  Chooser.Images = std::move(images);
  return true;
}

void DestroyImageList() { Chooser.Images.Reset(); }

void DrawFamilyItem(HWND dialog, const DRAWITEMSTRUCT& item) {
  if (item.itemID == static_cast<UINT>(-1) || !(item.itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return;
  HDC dc = item.hDC;
  SavedColours saved(dc);
  bool selected = (item.itemState & ODS_SELECTED) != 0;
  COLORREF window = Sys.GetSysColor(COLOR_WINDOW);
  COLORREF highlight = Sys.GetSysColor(COLOR_HIGHLIGHT);
  Fill(dc, item.rcItem, window);
  if (selected) {
    RECT band = item.rcItem;
    band.left += kHighlightFrom;
    Fill(dc, band, highlight);
  }
  const FontRecord* record = RecordAt(static_cast<long>(item.itemData));
  if (!record) return;
  char name[32];
  CopyFamilyName(name, *record);
  uint8_t formatCode = record->FormatCode;
  bool pending = record->RecordIndex == PendingFace(dialog);

  Sys.SetBkColor(dc, selected ? highlight : window);
  Sys.SetTextColor(dc, Sys.GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  RECT text = item.rcItem;
  text.left += kTextFrom;
  Sys.DrawTextA(dc, name, -1, &text, kNameFormat | DT_END_ELLIPSIS);

  // A face installed for the preview only does not count as installed.
  bool installed = !pending && IsRecordFamilyListed(record->RecordIndex);
  DrawIcons(dc, item.rcItem, ImageFor(formatCode), installed, selected);
}

bool IsRecordFamilyListed(long position) {
  FontFileRecord file;
  if (!ExpandRecord(position, &file)) {
    const FontRecord* record = RecordAt(position);
    if (!record) return false;
    file.Record = *record;
  }
  return IsFamilyFormatInstalled(RecordedFaceOf(file));
}

void ShowNameTips(HWND dialog) {
  COMBOBOXINFO parts{};
  parts.cbSize = sizeof parts;
  if (!SendTo(dialog, IDC_FAMILY_LIST, CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(&parts)) || !parts.hwndList)
    return;
  // Owned by the dialog, the tip goes with it.
  HWND tip = Sys.CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dialog, nullptr,
                                 LibraryModule(), nullptr);
  if (!tip) return;
  TOOLINFOA tool{};
  tool.cbSize = TTTOOLINFOA_V1_SIZE;
  tool.uFlags = TTF_IDISHWND;
  tool.hwnd = dialog;  // hears TTN_GETDISPINFOA
  tool.uId = reinterpret_cast<UINT_PTR>(parts.hwndList);
  tool.lpszText = LPSTR_TEXTCALLBACKA;
  if (!Sys.SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool))) return;
  WNDPROC own = reinterpret_cast<WNDPROC>(Sys.GetWindowLongA(parts.hwndList, GWL_WNDPROC));
  if (!own) return;
  Chooser.NameTip = tip;
  Chooser.FamilyListBox = parts.hwndList;
  Chooser.ListBoxProcedure = own;
  Chooser.TipItem = -1;
  if (!Sys.SetWindowLongA(parts.hwndList, GWL_WNDPROC, reinterpret_cast<LONG>(&ListBoxProcedure))) EndNameTips();
}

void FillNameTip(HWND dialog, NMTTDISPINFOA* info) {
  info->szText[0] = 0;
  info->lpszText = info->szText;
  char name[32];
  if (Chooser.FamilyListBox && Chooser.TipItem >= 0 && NameIsCut(Chooser.FamilyListBox, Chooser.TipItem, name))
    CopyText(info->szText, name, sizeof info->szText - 1);
}

void EndNameTips() {
  Chooser.NameTip = nullptr;
  Chooser.FamilyListBox = nullptr;
  Chooser.ListBoxProcedure = nullptr;
  Chooser.TipItem = -1;
}
