// The chooser's lists: the two filters, the family list, the style list, and the
// preview font of the sample.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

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
constexpr uint8_t kNotListed = record_flags::Discarded | record_flags::Hidden;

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
    if (r->FormatCode != format || (r->Flags & kNotListed)) continue;
    char text[64];
    StyleText(*r, text, sizeof text);
    AddItem(dialog, IDC_STYLE_LIST, text, r->RecordIndex);
  }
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
    if (r->Flags & kNotListed) continue;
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
  if (!IsFamilyFormatInstalled(face.FamilyName, face.FormatCode)) {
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
  font.lfHeight = client.bottom - client.top - 10;
  font.lfCharSet = DEFAULT_CHARSET;
  UniqueGdiObject preview(Sys.CreateFontIndirectA(&font));
  if (!preview) return;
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
