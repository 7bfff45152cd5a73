// Parts of the chooser dialog shared by its source files.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <cstdint>

#include "da3zor_fdb.h"
#include "sys/handles.h"
#include "ui/chooser.h"

// Process-wide: only one chooser can be open at a time.
struct ChooserWindowState {
  ChooserServices Services{};
  UniqueImageList Images;       // the 16 x 16 format icons of bitmap 102
  UniqueGdiObject PreviewFont;  // the sample's font while a face is previewed
  WNDPROC SampleProcedure = nullptr;  // the sample's own procedure while it draws previews
  HWND NameTip = nullptr;             // the tooltip with a cut family name (owned by the dialog)
  HWND FamilyListBox = nullptr;       // the family list's list box, which shows the tip
  WNDPROC ListBoxProcedure = nullptr;  // its own procedure
  int TipItem = -1;                   // the item the pointer is on
  HWND Parent = nullptr;        // the subclassed parent window, null when none
  WNDPROC ParentProcedure = nullptr;
  bool Open = false;  // a chooser is showing
};
extern ChooserWindowState Chooser;

constexpr long kNoPendingFace = -1;
constexpr int kIconSize = 16;

// --- controls and the state kept in their user data (chooser_dialog.cpp) ---------
HWND Control(HWND dialog, int id);
LRESULT SendTo(HWND dialog, int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
// RecordIndex of the face installed for the preview only, or kNoPendingFace.
long PendingFace(HWND dialog);
void SetPendingFace(HWND dialog, long recordIndex);
// Item data of the selected item of a combo box, or -1 when nothing is selected.
LRESULT SelectedItemData(HWND dialog, int id);

// --- lists, filters and the preview (chooser_lists.cpp) ---------------------------
void FillFilters(HWND dialog);
void FillFamilyList(HWND dialog);  // then selects item 0 and runs SelectFamily
void SelectFamily(HWND dialog);    // temporary installation, style list, SelectStyle
void SelectStyle(HWND dialog);     // the preview font
// Gives the sample back its initial font and deletes the preview font.
void RestoreSampleFont(HWND dialog);
// Removes the pending temporary face (unregistered); true when there was one.
bool RemovePendingFace(HWND dialog);
// Installs the pending temporary face for good (registered); nothing pending afterwards.
void InstallPendingForGood(HWND dialog);
// A stored family name, at most 31 characters (a record without a NUL gives its first 31).
void CopyFamilyName(char (&out)[32], const FontRecord& record);
// Whether the system lists the family of the record at position in the record's format, by
// what the record tells of its face (its outlines included).
bool IsRecordFamilyListed(long position);

// --- family list items (family_item.cpp) --------------------------------------------
bool BuildImageList();
void DestroyImageList();
void DrawFamilyItem(HWND dialog, const DRAWITEMSTRUCT& item);
// A tooltip over the family list that shows a name cut at the list's edge in full.
void ShowNameTips(HWND dialog);
// TTN_GETDISPINFOA of the tip: the name of the item under the pointer, when it is cut.
void FillNameTip(HWND dialog, NMTTDISPINFOA* info);
void EndNameTips();

// --- the parent's subclass (parent_hold.cpp) -----------------------------------------
// Subclasses parent so that it does not see WM_FONTCHANGE while the dialog is open.
void HoldParentFontChanges(HWND parent);
// Restores the parent's own procedure; true when a parent was subclassed.
bool ReleaseParent();
