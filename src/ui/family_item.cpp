// The family list's items: drawn by the dialog with the format icon of the face and,
// for installed families, the check mark over it.
#include <utility>

#include "db/font_database.h"
#include "resources/chooser_ids.h"
#include "sys/handles.h"
#include "sys/listed_faces.h"
#include "sys/module.h"
#include "sys/syscalls.h"
#include "ui/chooser_internal.h"

namespace {
constexpr COLORREF kTransparent = RGB(0xFF, 0x00, 0xFF);
constexpr int kTrueTypeImage = 0, kType1Image = 1, kOpenTypeImage = 2, kInstalledMark = 3;
constexpr int kHighlightFrom = 20;  // pixels right of the item's left edge
constexpr int kTextFrom = 22;
constexpr int kIconFrom = 2;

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

void DrawIcon(HDC dc, const RECT& item, int image, bool installed, bool selected) {
  if (!Chooser.Images) return;
  int x = item.left + kIconFrom;
  int y = item.top + (item.bottom - item.top - kIconSize) / 2;
  UINT style = ILD_TRANSPARENT | (selected ? ILD_BLEND50 : 0);
  if (installed) {
    UniqueImageList merged(
        Sys.ImageList_Merge(Chooser.Images.Get(), image, Chooser.Images.Get(), kInstalledMark, 0, 0));
    if (merged) {
      Sys.ImageList_Draw(merged.Get(), 0, dc, x, y, style);
      return;
    }
  }
  Sys.ImageList_Draw(Chooser.Images.Get(), image, dc, x, y, style);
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
  Sys.DrawTextA(dc, name, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);

  // A face installed for the preview only does not count as installed.
  bool installed = !pending && IsFamilyFormatInstalled(name, formatCode);
  DrawIcon(dc, item.rcItem, ImageFor(formatCode), installed, selected);
}
