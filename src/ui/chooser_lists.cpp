// The chooser's lists: the two filters, the family list, the style list, and the
// preview font of the sample.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

#include "base/fault.h"
#include "base/record_rules.h"
#include "base/text.h"
#include "base/weight.h"
#include "db/font_database.h"
#include "resources/chooser_ids.h"
#include "resources/string_ids.h"
#include "sys/listed_faces.h"
#include "sys/module.h"
#include "sys/syscalls.h"
#include "sys/type1_bridge.h"
#include "ui/chooser_internal.h"

namespace {
struct FilterEntry {
  unsigned stringId;
  LPARAM data;
};
constexpr FilterEntry kClassFilter[] = {
    {IDS_STYLE_DECORATIVE, style_class::Decorative}, {IDS_STYLE_MONOSPACED, style_class::Monospaced},
    {IDS_STYLE_SERIF, style_class::Serif},           {IDS_STYLE_SCRIPT, style_class::Script},
    {IDS_STYLE_SANS_SERIF, style_class::SansSerif},  {IDS_STYLE_SYMBOL, style_class::Symbol},
    {IDS_STYLE_ALL, 0xFF},
};
// The first entry, PostScript Type 1, only when the Type 1 font manager is there.
constexpr FilterEntry kFormatFilter[] = {
    {IDS_FORMAT_TYPE1, format_code::Type1Group},
    {IDS_FORMAT_TRUETYPE, format_code::TrueTypeGroup},
    {IDS_FORMAT_OPENTYPE, format_code::OpenTypeGroup},
    {IDS_FORMAT_ALL, format_code::Any},
};

// The family and format of a record, copied out: the installers run the whole export
// frame, whose database check may reload the database and move its records.
struct FaceKey {
  char FamilyName[32];
  uint8_t FormatCode;
};

bool CopyFace(long recordIndex, FaceKey* out) {
  const FontRecord* record = RecordAt(recordIndex);
  if (!record) return false;
  CopyFamilyName(out->FamilyName, *record);
  out->FormatCode = record->FormatCode;
  return true;
}

void AddItem(HWND dialog, int id, const char* text, LPARAM data) {
  LRESULT at = SendTo(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  if (at >= 0) SendTo(dialog, id, CB_SETITEMDATA, static_cast<WPARAM>(at), data);
}

void AddFilterEntries(HWND dialog, int id, const FilterEntry* first, const FilterEntry* end) {
  for (const FilterEntry* entry = first; entry != end; ++entry) {
    char text[64] = {0};
    if (LoadLibraryString(entry->stringId, text, sizeof text) > 0) AddItem(dialog, id, text, entry->data);
  }
  SendTo(dialog, id, CB_SETCURSEL, 0);
}

// The style list's text of a face: TrueType faces have their own style names, the
// others are named by weight class and slant.
void StyleText(const FontRecord& record, char* out, size_t size) {
  out[0] = 0;
  if (record.FormatCode == format_code::TrueType) {
    FontFileRecord expanded;
    if (ExpandRecord(record.RecordIndex, &expanded)) CopyText(out, expanded.StyleName, size - 1);
    if (out[0]) return;
  }
  unsigned id = IDS_STYLE_NAME_REGULAR + (IsBoldWhenListed(record.Weight) ? 2 : 0) + (record.Italic ? 1 : 0);
  LoadLibraryString(id, out, static_cast<int>(size));
}

// The faces of the family of record recordIndex in its format, from that record on.
void FillStyleList(HWND dialog, long recordIndex) {
  const FontRecord* start = RecordAt(recordIndex);
  if (!start) return;
  uint32_t key = start->FamilyKey;
  uint8_t format = start->FormatCode;
  for (long i = recordIndex;; ++i) {
    const FontRecord* r = RecordAt(i);
    if (!r || r->FamilyKey != key) return;
    if (r->FormatCode != format || IsShelved(*r)) continue;
    char text[64];
    StyleText(*r, text, sizeof text);
    AddItem(dialog, IDC_STYLE_LIST, text, r->RecordIndex);
  }
}

// ---- The preview ------------------------------------------------------------------
// The sample is a single-line edit, which draws its line from the top of the font's cell:
// a font whose cell is several em tall (a math font's) would put its letters below the
// box. While a face is previewed, the sample draws the text itself, with the letters'
// ink centred in the box.
constexpr int kSampleMargin = 4;  // pixels left of the text

// Heights at the font's size, in pixels.
struct InkMetrics {
  int cellAscent = 0;  // from the top of the cell to the baseline
  int ascent = 0;      // the letters above the baseline (the typographic ascender)
  int descent = 0;     // and below it
};

InkMetrics MeasureInk(HDC dc) {
  InkMetrics ink;
  TEXTMETRICA text{};
  if (!Sys.GetTextMetricsA(dc, &text)) return ink;
  ink.cellAscent = text.tmAscent;
  ink.ascent = text.tmAscent - text.tmInternalLeading;
  ink.descent = text.tmDescent;
  // The outline metrics and the names that follow them.
  alignas(OUTLINETEXTMETRICA) char buffer[1024];
  auto* outline = reinterpret_cast<OUTLINETEXTMETRICA*>(buffer);
  if (Sys.GetOutlineTextMetricsA(dc, sizeof buffer, outline) && outline->otmAscent > 0) {
    ink.ascent = outline->otmAscent;
    ink.descent = -outline->otmDescent;
  }
  if (ink.ascent <= 0) ink.ascent = text.tmAscent;
  if (ink.descent < 0) ink.descent = 0;
  return ink;
}

void SampleText(HWND sample, char (&text)[64]) {
  text[0] = 0;
  Sys.SendMessageA(sample, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
}

// The ink heights of the font, and the width of the sample's text in it.
InkMetrics MeasureSample(HWND sample, HFONT font, int* textWidth) {
  *textWidth = 0;
  HDC dc = Sys.GetDC(sample);
  if (!dc) return InkMetrics{};
  HGDIOBJ old = Sys.SelectObject(dc, font);
  InkMetrics ink = MeasureInk(dc);
  char text[64];
  SampleText(sample, text);
  RECT needed{0, 0, 0, 0};
  if (Sys.DrawTextA(dc, text, -1, &needed, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT)) *textWidth = needed.right;
  Sys.SelectObject(dc, old);
  Sys.ReleaseDC(sample, dc);
  return ink;
}

void PaintPreview(HWND sample) {
  PAINTSTRUCT paint;
  HDC dc = Sys.BeginPaint(sample, &paint);
  if (!dc) return;
  RECT client{};
  Sys.GetClientRect(sample, &client);
  char text[64];
  SampleText(sample, text);
  HGDIOBJ old = Sys.SelectObject(dc, Chooser.PreviewFont.Get());
  InkMetrics ink = MeasureInk(dc);
  int baseline = client.top + (client.bottom - client.top - ink.ascent - ink.descent) / 2 + ink.ascent;
  // The colours of a read-only edit.
  Sys.SetBkColor(dc, Sys.GetSysColor(COLOR_3DFACE));
  Sys.SetTextColor(dc, Sys.GetSysColor(COLOR_WINDOWTEXT));
  Sys.ExtTextOutA(dc, client.left + kSampleMargin, baseline - ink.cellAscent, ETO_OPAQUE | ETO_CLIPPED, &client, text,
                  static_cast<UINT>(std::strlen(text)), nullptr);
  Sys.SelectObject(dc, old);
  Sys.EndPaint(sample, &paint);
}

LRESULT CALLBACK SampleProcedure(HWND sample, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC own = Chooser.SampleProcedure;
  if (message == WM_NCDESTROY && own) {
    Sys.SetWindowLongA(sample, GWL_WNDPROC, reinterpret_cast<LONG>(own));
    Chooser.SampleProcedure = nullptr;
  } else if (Chooser.PreviewFont && message == WM_ERASEBKGND) {
    return 1;  // the preview paints the whole box
  } else if (Chooser.PreviewFont && message == WM_PAINT) {
    Guarded<bool>(false, [&] { return PaintPreview(sample), true; });
    return 0;
  }
  if (!own) return Sys.DefWindowProcA(sample, message, wParam, lParam);
  return Sys.CallWindowProcA(own, sample, message, wParam, lParam);
}

// The sample draws previews from now on, until it is destroyed.
void DrawPreviewsIn(HWND sample) {
  if (Chooser.SampleProcedure) return;
  WNDPROC own = reinterpret_cast<WNDPROC>(Sys.GetWindowLongA(sample, GWL_WNDPROC));
  if (!own) return;
  Chooser.SampleProcedure = own;
  if (!Sys.SetWindowLongA(sample, GWL_WNDPROC, reinterpret_cast<LONG>(&SampleProcedure)))
    Chooser.SampleProcedure = nullptr;
}
}  // namespace

void CopyFamilyName(char (&out)[32], const FontRecord& record) {
  CopyText(out, record.FamilyName, std::min<size_t>(FieldLength(record.FamilyName, sizeof record.FamilyName), 31));
}

void FillFilters(HWND dialog) {
  AddFilterEntries(dialog, IDC_CLASS_FILTER, std::begin(kClassFilter), std::end(kClassFilter));
  const FilterEntry* firstFormat = std::begin(kFormatFilter) + (Type1ManagerPresent() ? 0 : 1);
  AddFilterEntries(dialog, IDC_FORMAT_FILTER, firstFormat, std::end(kFormatFilter));
}

void FillFamilyList(HWND dialog) {
  // No selection gives -1: every bit set, so nothing is filtered out.
  LRESULT formats = SelectedItemData(dialog, IDC_FORMAT_FILTER);
  LRESULT classes = SelectedItemData(dialog, IDC_CLASS_FILTER);
  SendTo(dialog, IDC_FAMILY_LIST, CB_RESETCONTENT);
  SendTo(dialog, IDC_STYLE_LIST, CB_RESETCONTENT);
  const FontRecord* previous = nullptr;
  for (long i = 0; const FontRecord* r = RecordAt(i); ++i) {
    if (IsShelved(*r)) continue;
    // A run of records of one family in one format stands for that family once.
    if (previous && previous->FamilyKey == r->FamilyKey && previous->FormatCode == r->FormatCode) continue;
    previous = r;
    if ((formats & r->FormatCode) && (classes & r->StyleClass)) {
      char name[32];
      CopyFamilyName(name, *r);
      AddItem(dialog, IDC_FAMILY_LIST, name, r->RecordIndex);
    }
  }
  SendTo(dialog, IDC_FAMILY_LIST, CB_SETCURSEL, 0);
  SelectFamily(dialog);
}

void SelectFamily(HWND dialog) {
  RestoreSampleFont(dialog);
  RemovePendingFace(dialog);
  SendTo(dialog, IDC_STYLE_LIST, CB_RESETCONTENT);
  LRESULT index = SelectedItemData(dialog, IDC_FAMILY_LIST);
  FaceKey face;
  if (index < 0 || !CopyFace(static_cast<long>(index), &face)) return;
  if (!IsRecordFamilyListed(static_cast<long>(index))) {
    // For this process only, and without a broadcast: it is a preview.
    Chooser.Services.InstallFamily(face.FamilyName, face.FormatCode, 1, nullptr);
    SetPendingFace(dialog, static_cast<long>(index));
  }
  FillStyleList(dialog, static_cast<long>(index));
  SendTo(dialog, IDC_STYLE_LIST, CB_SETCURSEL, 0);
  SelectStyle(dialog);
}

void SelectStyle(HWND dialog) {
  RestoreSampleFont(dialog);
  LRESULT index = SelectedItemData(dialog, IDC_STYLE_LIST);
  const FontRecord* record = index >= 0 ? RecordAt(static_cast<long>(index)) : nullptr;
  if (!record) return;
  HWND sample = Control(dialog, IDC_SAMPLE);
  RECT client{};
  Sys.GetClientRect(sample, &client);
  LOGFONTA font{};
  CopyFamilyName(font.lfFaceName, *record);
  font.lfWeight = record->Weight;
  font.lfItalic = record->Italic;
  font.lfCharSet = DEFAULT_CHARSET;
  // Sized by the em (a negative height), not the cell: a font whose cell is several em
  // tall would otherwise preview as small letters.
  int letters = client.bottom - client.top - 10;
  font.lfHeight = -letters;
  UniqueGdiObject preview(Sys.CreateFontIndirectA(&font));
  if (!preview) return;
  // Smaller when the letters' ascender and descender together pass the em, or when the
  // text is wider than the box: the whole sample shows.
  int width = 0;
  InkMetrics ink = MeasureSample(sample, static_cast<HFONT>(preview.Get()), &width);
  double scale = 1.0;
  if (ink.ascent + ink.descent > letters) scale = double(letters) / (ink.ascent + ink.descent);
  int room = client.right - client.left - 2 * kSampleMargin;
  if (width > room) scale = std::min(scale, double(room) / width);
  if (scale < 1.0) {
    font.lfHeight = -std::max(1, static_cast<int>(letters * scale));
    UniqueGdiObject smaller(Sys.CreateFontIndirectA(&font));
    if (smaller) preview = std::move(smaller);
  }
  DrawPreviewsIn(sample);
  Sys.SendMessageA(sample, WM_SETFONT, reinterpret_cast<WPARAM>(preview.Get()), TRUE);
  Chooser.PreviewFont = std::move(preview);
  Sys.InvalidateRect(sample, nullptr, TRUE);
}

void RestoreSampleFont(HWND dialog) {
  HWND sample = Control(dialog, IDC_SAMPLE);
  if (!sample || !Chooser.PreviewFont) return;
  HFONT initial = reinterpret_cast<HFONT>(Sys.GetWindowLongA(sample, GWL_USERDATA));
  Sys.SendMessageA(sample, WM_SETFONT, reinterpret_cast<WPARAM>(initial), TRUE);
  // The sample no longer uses the preview font.
  Chooser.PreviewFont.Reset();
}

bool RemovePendingFace(HWND dialog) {
  long pending = PendingFace(dialog);
  if (pending == kNoPendingFace) return false;
  SetPendingFace(dialog, kNoPendingFace);
  FaceKey face;
  if (CopyFace(pending, &face)) Chooser.Services.RemoveFamily(face.FamilyName, face.FormatCode, 1);
  return true;
}

void InstallPendingForGood(HWND dialog) {
  long pending = PendingFace(dialog);
  if (pending == kNoPendingFace) return;
  FaceKey face;
  if (CopyFace(pending, &face)) {
    Chooser.Services.RemoveFamily(face.FamilyName, face.FormatCode, 1);
    Chooser.Services.InstallFamily(face.FamilyName, face.FormatCode, 0, nullptr);
  }
  SetPendingFace(dialog, kNoPendingFace);
}
