// gxChooseFont through the real DLL: the dialog template and icons compiled into it,
// and the dialog driven from a second thread as a user's clicks would drive it.
// Suites named Chooser* run on an X server of their own (xvfb), each test in a fresh
// prefix; the catalogue is the main application's database, which the library serves
// as it stands (no refresh, no write-back), so the record order is the test's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "common/wine_paths.h"
#include "common/chooser_harness.h"
#include "dll/fdb_bytes.h"
#include "dll/install_support.h"
#include "dll/library.h"
#include "dll/machine.h"

namespace {
namespace id = chooser_control;

const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Style class bits as the records store them; the class filter offers the same values as its item
// data.
constexpr uint8_t kSans = 0x20, kSerif = 0x08, kDecorative = 0x01;

// Format 32 packs the full name and the style around a tab. The other formats store the family
// alone, and the chooser makes up their style names from weight and italic.
StoredFace Face(const std::string& family, uint8_t format, uint16_t weight, uint8_t italic, uint8_t styleClass,
              const std::string& style = "", const std::string& path = "C:\\fonts\\none.ttf", uint8_t flags = 0) {
  StoredFace face{family, format, weight, italic, format == 32 ? family + " " + style + "\t" + style : family, path};
  face.styleClass = styleClass;
  face.flags = flags;
  return face;
}

// DejaVu Sans in two weights, installed on the machine by the test.
std::vector<StoredFace> DejaVuFamily() {
  return {Face("DejaVu Sans", 32, 400, 0, kSans, "Book", WinePath(kDejaVu)),
          Face("DejaVu Sans", 32, 700, 0, kSans, "Bold", WinePath(kDejaVuBold))};
}

// Has to run before a test's first call of the chooser, since the library looks for its database
// once, at initialisation.
void UseDatabase(const std::vector<StoredFace>& faces) {
  std::string folder = MakeTempFolder("chooser");
  std::string bytes = BuildDatabase(faces);
  ASSERT_TRUE(WriteBytes(folder + "\\Glyphex.fdb", bytes.data(), bytes.size()));
  SetDataPath(folder + "\\");
}

// AddFontResourceA answers the number of fonts added, so 0 is a failure. It makes the faces
// available without writing to the registry's Fonts key, which is why a test can later check that
// the chooser did not register them either.
void InstallDejaVu() {
  for (const std::string& file : {kDejaVu, kDejaVuBold})
    ASSERT_GT(AddFontResourceA(WinePath(file).c_str()), 0) << file;
}

bool RegistryHasFontsValue(const std::string& name) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts", 0, KEY_READ,
                    &key) != ERROR_SUCCESS)
    return false;
  // The null buffers ask only whether the value exists; its contents are not read.
  bool found = RegQueryValueExA(key, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  RegCloseKey(key);
  return found;
}

// A request the caller filled with recognisable values.
FontRequest MarkedRequest() {
  // The filler covers every byte, the tail of FamilyName after the copied text included, so a test
  // can tell bytes the chooser wrote from bytes it left.
  FontRequest request;
  std::memset(&request, 0x5A, sizeof request);
  std::strcpy(request.FamilyName, "Caller's own");
  return request;
}

// The vector is taken by value, so the caller's own keeps its order. This serves comparisons where
// the order of the entries is not fixed.
template <typename T>
std::vector<T> Sorted(std::vector<T> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// The library is loaded and the owner window made before the test body runs. UseDatabase in the
// body still takes effect because initialisation waits for the first exported call. The driver
// given to Run works on the dialog from a second thread while gxChooseFont is busy showing it.
class ChooserDialogTest : public ::testing::Test {
 protected:
  int Run(FontRequest* request, const std::function<void(const ChooserDialog&)>& driver) {
    return RunChooser(ChooseFont(), owner_.Get(), request, driver);
  }
  gxChooseFontFn ChooseFont() const { return library_.Get<gxChooseFontFn>("gxChooseFont"); }
  Library library_;
  OwnerWindow owner_;
};

using ChooserDialogWithType1ManagerTest = ChooserDialogTest;
}  // namespace

// --- the resources compiled into the DLL ---------------------------------------------

namespace {
// A classic dialog template (DLGTEMPLATE and its items) read back from its bytes.
struct TemplateReader {
  // at moves forward through the bytes, and ok turns false at the first read that would pass end.
  // A failed read answers 0 and does not move at, so the reads after it fail as well, a string
  // being read ends, and one check of ok after the last item is enough.
  const uint8_t* at;
  const uint8_t* end;
  bool ok = true;
  uint16_t Word() {
    if (end - at < 2) return ok = false, 0;
    uint16_t v = uint16_t(at[0] | at[1] << 8);
    at += 2;
    return v;
  }
  uint32_t Dword() {
    // The low word is stored first in the template and goes into a variable of its own because the
    // order in which the two sides of | are evaluated is unspecified.
    uint32_t low = Word();
    return low | uint32_t(Word()) << 16;
  }
  // A string or an ordinal (0xFFFF, then the number written as "#n").
  std::string Text() {
    // The first word decides the form: 0xFFFF announces an ordinal, 0 is an empty string, and
    // anything else is already the first character.
    uint16_t first = Word();
    if (first == 0xFFFF) return "#" + std::to_string(Word());
    std::string text;
    for (uint16_t c = first; ok && c != 0; c = Word()) text += char(c);
    return text;
  }
  // Alignment counts from the template's start, not from the address itself: an offset of 26 moves
  // on to 28, one of 28 stays.
  void AlignDword(const uint8_t* base) {
    while ((at - base) % 4) ++at;
  }
};

struct TemplateItem {
  uint32_t style;
  int16_t x, y, cx, cy;
  uint16_t id;
  std::string kind, text;
};

// A template may name a standard class by its ordinal or by its text, so both are brought to the
// same lower-case word: "#133" and "ComboBox" each become "combobox".
std::string ControlKind(std::string kind) {
  if (kind == "#128") return "button";
  if (kind == "#129") return "edit";
  if (kind == "#130") return "static";
  if (kind == "#133") return "combobox";
  std::transform(kind.begin(), kind.end(), kind.begin(), [](char c) { return char(std::tolower(c)); });
  return kind;
}
}  // namespace

TEST(Resources, ChooserDialogTemplateHoldsEveryControl) {
  Library library;
  HRSRC found = FindResourceA(library.Module(), MAKEINTRESOURCEA(101), MAKEINTRESOURCEA(5));  // RT_DIALOG
  ASSERT_TRUE(found);
  const auto* base = static_cast<const uint8_t*>(LockResource(LoadResource(library.Module(), found)));
  TemplateReader r{base, base + SizeofResource(library.Module(), found)};
  // The fields are read in the order they are stored. Each read moves the position, so even those
  // that are not checked have to be read.
  uint32_t style = r.Dword();
  r.Dword();  // extended style
  uint16_t count = r.Word();
  int16_t box[4];
  for (int16_t& v : box) v = int16_t(r.Word());
  EXPECT_EQ(r.Text(), "");  // no menu
  EXPECT_EQ(r.Text(), "");  // the standard dialog class
  EXPECT_EQ(r.Text(), "Install Font");
  // The point size and face name are present only with this style bit; without it the next two
  // reads would take other data for them.
  ASSERT_TRUE(style & DS_SETFONT);
  EXPECT_EQ(r.Word(), 8);
  EXPECT_EQ(r.Text(), "MS Sans Serif");
  EXPECT_EQ(box[2], 266);
  EXPECT_EQ(box[3], 171);
  EXPECT_TRUE((style & (WS_POPUP | WS_CAPTION)) == (WS_POPUP | WS_CAPTION));

  std::vector<TemplateItem> items;
  for (uint16_t i = 0; i < count && r.ok; ++i) {
    r.AlignDword(base);
    TemplateItem item;
    item.style = r.Dword();
    r.Dword();
    item.x = int16_t(r.Word()), item.y = int16_t(r.Word()), item.cx = int16_t(r.Word()), item.cy = int16_t(r.Word());
    item.id = r.Word();
    item.kind = ControlKind(r.Text());
    item.text = r.Text();
    // The right side is evaluated first under the C++17 rules, so the size word itself has been
    // passed before its value is added.
    r.at += r.Word();  // creation data
    items.push_back(item);
  }
  ASSERT_TRUE(r.ok);

  // Each row compares only the style bits in its mask, and a masked bit that is missing from bits
  // has to be clear. Control 1139 has mask 0x113 and bits 0x103: a sorted drop-down list that is
  // not owner-drawn. For 1137 the sort bit has to be clear too.
  constexpr uint32_t kComboKind = 0x3, kSimple = 0x1, kDropDownList = 0x3;
  constexpr uint32_t kOwnerDrawFixed = 0x10, kSort = 0x100, kHasStrings = 0x200;
  struct Expected {
    uint16_t id;
    const char* kind;
    const char* text;
    int16_t x, y, cx, cy;
    uint32_t mask, bits;  // style bits that must be as given
  } expected[] = {
      {1088, "static", "&Font:", 7, 7, 40, 9, 0, 0},
      {1136, "combobox", "", 7, 16, 108, 104, kComboKind | kOwnerDrawFixed | kSort | kHasStrings,
       kSimple | kOwnerDrawFixed | kSort | kHasStrings},
      {1089, "static", "Font st&yle:", 122, 7, 44, 9, 0, 0},
      {1137, "combobox", "", 122, 16, 78, 55, kComboKind | kOwnerDrawFixed | kSort, kSimple},
      {1091, "static", "F&ormat:", 122, 73, 30, 9, 0, 0},
      {1139, "combobox", "", 122, 83, 78, 100, kComboKind | kOwnerDrawFixed | kSort, kDropDownList | kSort},
      {1094, "static", "F&amily Style:", 122, 98, 75, 9, 0, 0},
      {1140, "combobox", "", 122, 108, 78, 100, kComboKind | kOwnerDrawFixed | kSort, kDropDownList | kSort},
      {1001, "static", "Font &Sample:", 7, 126, 52, 8, 0, 0},
      {1000, "edit", "", 7, 135, 193, 29, ES_READONLY, ES_READONLY},
      {IDOK, "button", "OK", 209, 7, 50, 14, 0xF, BS_DEFPUSHBUTTON},
      {IDCANCEL, "button", "Cancel", 209, 24, 50, 14, 0xF, BS_PUSHBUTTON},
  };
  // Equal counts, together with every expected id being found, mean that the template holds no
  // further control.
  ASSERT_EQ(items.size(), std::size(expected));
  for (const Expected& e : expected) {
    auto item = std::find_if(items.begin(), items.end(), [&](const TemplateItem& t) { return t.id == e.id; });
    ASSERT_NE(item, items.end()) << "control " << e.id;
    EXPECT_EQ(item->kind, e.kind) << e.id;
    EXPECT_EQ(item->text, e.text) << e.id;
    EXPECT_EQ(std::vector<int>({item->x, item->y, item->cx, item->cy}), std::vector<int>({e.x, e.y, e.cx, e.cy}))
        << e.id;
    EXPECT_EQ(item->style & e.mask, e.bits) << e.id;
    EXPECT_EQ(item->style & (WS_CHILD | WS_VISIBLE), DWORD(WS_CHILD | WS_VISIBLE)) << e.id;
  }
}

TEST(Resources, ChooserIconsAreFourSixteenColourCellsOverMagenta) {
  Library library;
  HRSRC found = FindResourceA(library.Module(), MAKEINTRESOURCEA(102), MAKEINTRESOURCEA(2));  // RT_BITMAP
  ASSERT_TRUE(found);
  const auto* info = static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(library.Module(), found)));
  ASSERT_EQ(info->biWidth, 64);
  ASSERT_EQ(info->biHeight, 16);
  ASSERT_EQ(info->biBitCount, 4);
  ASSERT_EQ(info->biCompression, DWORD(BI_RGB));
  // The palette follows the header directly, and the pixels follow its 16 entries, the full number
  // for 4 bits a pixel.
  const auto* palette = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(info) + info->biSize);
  const auto* bits = reinterpret_cast<const uint8_t*>(palette + 16);
  auto colour = [&](int x, int y) {  // top-down coordinates; rows are stored bottom-up
    // A row of 64 pixels at two to a byte takes 32 bytes. For x = 5, y = 0 the byte is 15 * 32 + 2
    // = 482, and as x is odd its low half holds the pixel; the high half belongs to the left one
    // of the pair.
    uint8_t pair = bits[(15 - y) * 32 + x / 2];
    const RGBQUAD& q = palette[x % 2 ? pair & 0xF : pair >> 4];
    return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
  };
  const COLORREF magenta = RGB(255, 0, 255), grey = RGB(128, 128, 128), navy = RGB(0, 0, 128);
  const COLORREF maroon = RGB(128, 0, 0), teal = RGB(0, 128, 128), black = RGB(0, 0, 0), white = RGB(255, 255, 255);
  struct Cell {
    std::vector<COLORREF> colours;  // exactly these besides magenta
  } cells[] = {{{grey, navy}}, {{grey, maroon}}, {{navy, teal}}, {{black, white}}};
  for (int c = 0; c < 4; ++c) {
    std::vector<COLORREF> seen;
    int transparent = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        COLORREF p = colour(16 * c + x, y);
        if (p == magenta) ++transparent;
        else if (std::find(seen.begin(), seen.end(), p) == seen.end()) seen.push_back(p);
        // The check mark keeps to the lower two thirds of its cell.
        if (c == 3 && y < 5) {
          EXPECT_EQ(p, magenta) << "mark at " << x << "," << y;
        }
      }
    // Both sides are sorted because seen collects the colours in the order the scan meets them.
    EXPECT_EQ(Sorted(seen), Sorted(cells[c].colours)) << "cell " << c;
    EXPECT_GT(transparent, 64) << "cell " << c << " is mostly transparent";
  }
}

// --- the dialog ------------------------------------------------------------------------

TEST_F(ChooserDialogTest, FiltersOfferTheirEntriesWithoutTheType1Manager) {
  UseDatabase({Face("Zorbat", 17, 400, 0, kDecorative, "", "C:\\psfonts\\zorbat.pfm"),
               Face("Quillon", 66, 400, 0, kSerif, "", "C:\\fonts\\quillon.otf")});
  FontRequest request = MarkedRequest();
  Run(&request, [](const ChooserDialog& dialog) {
    EXPECT_EQ(dialog.Items(id::ClassFilter), std::vector<std::string>({"All Styles", "Decorative", "Monospaced",
                                                                       "Sans Serif", "Script", "Serif", "Symbol"}));
    // Each entry's data is the mask it filters by: 0xFF lets every class through, and of the
    // formats below, 64 shares a bit with code 66 and 32 with code 32.
    EXPECT_EQ(dialog.ItemData(id::ClassFilter), std::vector<LRESULT>({0xFF, 0x01, 0x04, 0x20, 0x10, 0x08, 0x40}));
    EXPECT_EQ(dialog.Items(id::FormatFilter), std::vector<std::string>({"All Formats", "OpenType", "TrueType"}));
    EXPECT_EQ(dialog.ItemData(id::FormatFilter), std::vector<LRESULT>({255, 64, 32}));
    EXPECT_EQ(dialog.Selected(id::ClassFilter), 0);
    EXPECT_EQ(dialog.Selected(id::FormatFilter), 0);
    // "All Formats" still lists the Type 1 family.
    EXPECT_EQ(dialog.Items(id::FamilyList), std::vector<std::string>({"Quillon", "Zorbat"}));
    char sample[64] = {0};
    GetWindowTextA(dialog.Control(id::Sample), sample, sizeof sample);
    EXPECT_STREQ(sample, "AaBbCyXxYyZz123");
    dialog.Click(IDCANCEL);
  });
}

TEST_F(ChooserDialogWithType1ManagerTest, FormatFilterOffersType1) {
  UseDatabase({Face("Zorbat", 17, 400, 0, kDecorative, "", "C:\\psfonts\\zorbat.pfm"),
               Face("Quillon", 66, 400, 0, kSerif, "", "C:\\fonts\\quillon.otf")});
  FontRequest request = MarkedRequest();
  Run(&request, [](const ChooserDialog& dialog) {
    EXPECT_EQ(dialog.Items(id::FormatFilter),
              std::vector<std::string>({"All Formats", "OpenType", "PostScript Type 1", "TrueType"}));
    EXPECT_EQ(dialog.ItemData(id::FormatFilter), std::vector<LRESULT>({255, 64, 16, 32}));
    // Mask 16 meets Zorbat's format 17 (0x11) but not Quillon's 66 (0x42).
    ASSERT_TRUE(dialog.SelectText(id::FormatFilter, "PostScript Type 1"));
    EXPECT_EQ(dialog.Items(id::FamilyList), std::vector<std::string>({"Zorbat"}));
    dialog.Click(IDCANCEL);
  });
}

// An entry stands for a run, and its data is the run's first visible record: Beta has 4 because 3
// is hidden, Gamma has 7 because 6 is discarded. The filters do not join runs. Under "TrueType"
// and "Sans Serif" Beta no longer stands between them in the list, yet Alpha still appears twice,
// for records 0 and 5.
TEST_F(ChooserDialogTest, FamilyListTakesEachRunOfAFamilyInOneFormatOnceAndFollowsBothFilters) {
  UseDatabase({
      Face("Alpha", 32, 400, 0, kSans, "Regular"),                 // 0
      Face("Alpha", 32, 700, 0, kSans, "Bold"),                    // 1: same run as 0
      Face("Alpha", 66, 400, 0, kSans),                            // 2: another format, another run
      Face("Beta", 32, 400, 0, kSerif, "Regular", "C:\\b.ttf", 0x04),  // 3: hidden, not even a run
      Face("Beta", 32, 700, 0, kSerif, "Bold"),                    // 4
      Face("Alpha", 32, 400, 1, kSans, "Italic"),                  // 5: a run again after Beta
      Face("Gamma", 17, 400, 0, kDecorative, "", "C:\\g.pfm", 0x02),  // 6: discarded
      Face("Gamma", 17, 700, 0, kDecorative, "", "C:\\g.pfm"),     // 7
  });
  FontRequest request = MarkedRequest();
  Run(&request, [](const ChooserDialog& dialog) {
    struct Case {
      const char* format;
      const char* styleClass;
      std::vector<std::string> families;
      std::vector<LRESULT> records;  // in any order
    } cases[] = {
        {"All Formats", "All Styles", {"Alpha", "Alpha", "Alpha", "Beta", "Gamma"}, {0, 2, 4, 5, 7}},
        {"TrueType", "All Styles", {"Alpha", "Alpha", "Beta"}, {0, 4, 5}},
        {"OpenType", "All Styles", {"Alpha"}, {2}},
        {"All Formats", "Serif", {"Beta"}, {4}},
        {"All Formats", "Decorative", {"Gamma"}, {7}},
        {"TrueType", "Decorative", {}, {}},
        {"TrueType", "Sans Serif", {"Alpha", "Alpha"}, {0, 5}},
    };
    for (const Case& c : cases) {
      ASSERT_TRUE(dialog.SelectText(id::FormatFilter, c.format));
      ASSERT_TRUE(dialog.SelectText(id::ClassFilter, c.styleClass));
      EXPECT_EQ(dialog.Items(id::FamilyList), c.families) << c.format << " / " << c.styleClass;
      EXPECT_EQ(Sorted(dialog.ItemData(id::FamilyList)), Sorted(c.records)) << c.format << " / " << c.styleClass;
      // Filling the list selects its first entry; -1 is what a combo box answers when nothing is
      // selected.
      EXPECT_EQ(dialog.Selected(id::FamilyList), c.families.empty() ? -1 : 0);
    }
    dialog.Click(IDCANCEL);
  });
}

// The style list gathers the visible faces of the family and format from the whole database, not
// only from the selected run: choosing record 0 brings in 2, 3 and 4 although record 1 lies
// between. Type 1 faces are named by weight and italic: 549 italic is "Italic", 550 upright is
// "Bold", 700 italic is "Bold Italic".
TEST_F(ChooserDialogTest, StyleListNamesTheFacesOfTheFamilyInItsFormat) {
  UseDatabase({
      Face("Zorbat", 17, 400, 0, kSans, "", "C:\\z.pfm"),              // 0
      Face("Zorbat", 32, 400, 0, kSans, "Book"),                      // 1: TrueType, its own run
      Face("Zorbat", 17, 549, 1, kSans, "", "C:\\zi.pfm"),             // 2: below 550 counts as 400
      Face("Zorbat", 17, 550, 0, kSans, "", "C:\\zb.pfm"),             // 3: 550 counts as bold
      Face("Zorbat", 17, 700, 1, kSans, "", "C:\\zbi.pfm"),            // 4
      Face("Zorbat", 17, 300, 0, kSans, "", "C:\\zl.pfm", 0x04),       // 5: hidden
      Face("Zorbat", 32, 700, 0, kSans, "Heavy", "C:\\fonts\\zh.ttf"),  // 6
  });
  FontRequest request = MarkedRequest();
  Run(&request, [](const ChooserDialog& dialog) {
    // Several family entries read "Zorbat", so the text cannot pick one; the entry is found by its
    // record number in the item data.
    auto selectRecord = [&](LRESULT record) {
      std::vector<LRESULT> data = dialog.ItemData(id::FamilyList);
      auto at = std::find(data.begin(), data.end(), record);
      ASSERT_NE(at, data.end()) << "record " << record;
      dialog.Select(id::FamilyList, int(at - data.begin()));
    };
    selectRecord(0);
    EXPECT_EQ(dialog.Items(id::StyleList), std::vector<std::string>({"Regular", "Italic", "Bold", "Bold Italic"}));
    EXPECT_EQ(dialog.ItemData(id::StyleList), std::vector<LRESULT>({0, 2, 3, 4}));
    EXPECT_EQ(dialog.Selected(id::StyleList), 0);
    selectRecord(1);  // a TrueType face: its style names as stored, record 6 included
    EXPECT_EQ(dialog.Items(id::StyleList), std::vector<std::string>({"Book", "Heavy"}));
    EXPECT_EQ(dialog.ItemData(id::StyleList), std::vector<LRESULT>({1, 6}));
    dialog.Click(IDCANCEL);
  });
}

TEST_F(ChooserDialogTest, OkOnAnInstalledFaceReturnsItAndTheOwnerHearsOfFontChangesOnlyAtClose) {
  UseDatabase(DejaVuFamily());
  InstallDejaVu();
  FontRequest request = MarkedRequest();
  HWND owner = owner_.Get();
  int result = Run(&request, [&](const ChooserDialog& dialog) {
    ASSERT_EQ(dialog.Items(id::FamilyList), std::vector<std::string>({"DejaVu Sans"}));
    ASSERT_EQ(dialog.Items(id::StyleList), std::vector<std::string>({"Book", "Bold"}));
    ASSERT_TRUE(dialog.SelectText(id::StyleList, "Bold"));
    // The preview: the chosen face, its em at most as high as the sample's client area
    // less 10 pixels (less when the sample text would be wider than the box).
    LOGFONTA font{};
    ASSERT_TRUE(dialog.SampleFont(&font));
    RECT client;
    GetClientRect(dialog.Control(id::Sample), &client);
    EXPECT_STREQ(font.lfFaceName, "DejaVu Sans");
    EXPECT_EQ(font.lfWeight, 700);
    EXPECT_EQ(font.lfItalic, 0);
    EXPECT_LT(font.lfHeight, 0) << "a negative height: the em, not the cell";
    EXPECT_LE(-font.lfHeight, client.bottom - client.top - 10);
    EXPECT_EQ(font.lfCharSet, DEFAULT_CHARSET);
    // While the dialog is open the owner's subclass holds font changes back.
    SendMessageA(owner, WM_FONTCHANGE, 0, 0);
    EXPECT_EQ(owner_.FontChanges(), 0);
    dialog.Click(IDOK);
  });
  // The owner's messages are handled before the count is read, so a change still waiting for it is
  // not missed.
  owner_.Pump();
  EXPECT_EQ(result, 0);
  // The expected request starts zeroed and is compared byte for byte, so the test also fails when
  // filler of MarkedRequest is left, for example in FamilyName after the text or in Result.
  FontRequest expected{};
  std::strcpy(expected.FamilyName, "DejaVu Sans");
  expected.FormatCode = 32;
  expected.Weight = 700;
  EXPECT_EQ(std::memcmp(&request, &expected, sizeof request), 0)
      << request.FamilyName << " " << int(request.FormatCode) << " " << request.Weight << " " << request.Result;
  EXPECT_EQ(owner_.FontChanges(), 1) << "one WM_FONTCHANGE at close";
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongA(owner, GWL_WNDPROC)), OwnerWindow::Procedure())
      << "the owner has its own procedure back";
  // A lasting installation would have left a value named after the face with "(TrueType)" added,
  // as OkInstallsThePreviewedFamilyForGood expects for its family.
  EXPECT_FALSE(RegistryHasFontsValue("DejaVu Sans Bold (TrueType)")) << "an installed face is not installed again";
}

TEST_F(ChooserDialogTest, CancelWritesOnlyTheResult) {
  UseDatabase(DejaVuFamily());
  InstallDejaVu();
  FontRequest request = MarkedRequest();
  const FontRequest before = request;
  EXPECT_EQ(Run(&request, [](const ChooserDialog& dialog) { dialog.Click(IDCANCEL); }), 0);
  EXPECT_EQ(request.Result, -501);
  // The comparison stops at Result's offset, so it covers everything that lies before the one
  // field Cancel sets.
  EXPECT_EQ(std::memcmp(&request, &before, offsetof(FontRequest, Result)), 0);
  owner_.Pump();
  // Nothing was installed for the preview, so the owner is told of the changes it was spared.
  EXPECT_EQ(owner_.FontChanges(), 1);
  // The caption's close box cancels too.
  request = before;
  EXPECT_EQ(Run(&request, [](const ChooserDialog& dialog) { PostMessageA(dialog.Window(), WM_CLOSE, 0, 0); }), 0);
  EXPECT_EQ(request.Result, -501);
}

// No face here carries the Symbol bit 0x40, so both lists are empty. OK still completes the call:
// the marked request is replaced by zeros, Result included.
TEST_F(ChooserDialogTest, OkWithNoFamilyListedReturnsAZeroedRequest) {
  UseDatabase(DejaVuFamily());
  InstallDejaVu();
  FontRequest request = MarkedRequest();
  Run(&request, [](const ChooserDialog& dialog) {
    ASSERT_TRUE(dialog.SelectText(id::ClassFilter, "Symbol"));
    EXPECT_EQ(dialog.Items(id::FamilyList), std::vector<std::string>{});
    EXPECT_EQ(dialog.Items(id::StyleList), std::vector<std::string>{});
    dialog.Click(IDOK);
  });
  EXPECT_EQ(std::memcmp(&request, std::string(sizeof request, '\0').data(), sizeof request), 0);
}

TEST_F(ChooserDialogTest, RequestThatIsNullOrReadOnlyIsLeftAlone) {
  UseDatabase(DejaVuFamily());
  InstallDejaVu();
  EXPECT_EQ(Run(nullptr, [](const ChooserDialog& dialog) { dialog.Click(IDOK); }), 0);
  // Page protection works on whole pages, so the request gets a page of its own, where making it
  // read-only touches no other data.
  auto* page = static_cast<FontRequest*>(VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  ASSERT_TRUE(page);
  *page = MarkedRequest();
  const FontRequest before = *page;
  DWORD old;
  // VirtualProtect fails without a place to store the old protection, so old is needed although
  // nothing reads it.
  ASSERT_TRUE(VirtualProtect(page, 4096, PAGE_READONLY, &old));
  EXPECT_EQ(Run(page, [](const ChooserDialog& dialog) { dialog.Click(IDOK); }), 0);
  EXPECT_EQ(Run(page, [](const ChooserDialog& dialog) { dialog.Click(IDCANCEL); }), 0);
  EXPECT_EQ(std::memcmp(page, &before, sizeof before), 0);
  VirtualFree(page, 0, MEM_RELEASE);
}

TEST_F(ChooserDialogTest, PlacedOnItsOwnerAndKeptOnTheScreen) {
  UseDatabase(DejaVuFamily());
  // Runs the dialog once over the given owner, notes its rectangle while it is open and cancels. A
  // null request is enough, since only the position matters.
  auto placement = [&](HWND owner) {
    RECT dialogArea{};
    RunChooser(ChooseFont(), owner, nullptr, [&](const ChooserDialog& dialog) {
      GetWindowRect(dialog.Window(), &dialogArea);
      dialog.Click(IDCANCEL);
    });
    return dialogArea;
  };
  RECT ownerArea;
  GetWindowRect(owner_.Get(), &ownerArea);
  RECT centred = placement(owner_.Get());
  // Halving integer coordinates rounds, so the centres may differ by one pixel.
  EXPECT_NEAR((centred.left + centred.right) / 2, (ownerArea.left + ownerArea.right) / 2, 1);
  EXPECT_NEAR((centred.top + centred.bottom) / 2, (ownerArea.top + ownerArea.bottom) / 2, 1);

  int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
  // This owner's centre falls exactly on the screen's bottom right corner, at (screenWidth,
  // screenHeight). Centred there, the dialog would lie partly off the screen, so it has to be
  // moved back until its right and bottom edges meet the screen's.
  OwnerWindow corner(screenWidth - 150, screenHeight - 100, 300, 200);
  RECT clamped = placement(corner.Get());
  EXPECT_EQ(clamped.right, screenWidth);
  EXPECT_EQ(clamped.bottom, screenHeight);
  EXPECT_EQ(clamped.right - clamped.left, centred.right - centred.left) << "the size is not changed";

  // This owner lies wholly above and to the left of the screen, centred on (-450, -400), so both
  // coordinates are raised to 0.
  OwnerWindow farLeft(-600, -500, 300, 200);
  RECT topLeft = placement(farLeft.Get());
  EXPECT_EQ(topLeft.left, 0);
  EXPECT_EQ(topLeft.top, 0);
}

TEST(ChooserDialog, WithoutAnOwnerItIsCentredOnTheScreen) {
  UseDatabase(DejaVuFamily());
  Library library;
  RECT area{};
  EXPECT_EQ(RunChooser(library.Get<gxChooseFontFn>("gxChooseFont"), nullptr, nullptr,
                       [&](const ChooserDialog& dialog) {
                         GetWindowRect(dialog.Window(), &area);
                         EXPECT_EQ(GetParent(dialog.Window()), nullptr);
                         dialog.Click(IDCANCEL);
                       }),
            0);
  EXPECT_NEAR((area.left + area.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
  EXPECT_NEAR((area.top + area.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);
}

TEST(ChooserDialog, AnOwnerThatIsGoneCannotShowTheDialog) {
  UseDatabase(DejaVuFamily());
  Library library;
  HWND gone;
  {
    // The inner block ends the window's life, so gone is left as a handle that no longer names a
    // window.
    OwnerWindow owner;
    gone = owner.Get();
  }
  FontRequest request = MarkedRequest();
  const FontRequest before = request;
  // The export is called directly, not through RunChooser, because no dialog appears for a driver
  // to work on.
  EXPECT_EQ(library.Get<gxChooseFontFn>("gxChooseFont")(gone, &request), -3);
  EXPECT_EQ(std::memcmp(&request, &before, sizeof request), 0);
}

// --- the preview's temporary installation -------------------------------------------------

namespace {
// Gxinst Alpha (two TrueType faces) and Gxinst Beta, in files of drive C:, beside the
// installed DejaVu Sans that the list shows first.
struct PreviewFamilies {
  // The files are copied when the object is made, so it has to exist before the database that
  // records their paths is built.
  std::string alpha = CopyFixture("install/alpha.ttf"), alphaBold = CopyFixture("install/alpha_bold.ttf");
  std::string beta = CopyFixture("install/beta.ttf");
  std::vector<StoredFace> Faces() const {
    // DejaVu Sans sorts first and so is the family selected at opening. Being installed, it needs
    // no preview, so each test starts with none in place as long as InstallDejaVu has run.
    std::vector<StoredFace> faces = DejaVuFamily();
    faces.push_back(Face("Gxinst Alpha", 32, 400, 0, kSans, "Regular", alpha));
    faces.push_back(Face("Gxinst Alpha", 32, 700, 0, kSans, "Bold", alphaBold));
    faces.push_back(Face("Gxinst Beta", 32, 400, 0, kSans, "Regular", beta));
    return faces;
  }
};

// The Type 1 manager's add and remove calls in its log, each as "function flags".
std::vector<std::string> ManagerChanges() {
  std::string log;
  ReadBytes("C:\\atmlib.log", &log);
  std::vector<std::string> calls;
  size_t at = 0;
  // Only complete lines are taken; text after the last newline is not looked at.
  for (size_t end; (end = log.find('\n', at)) != std::string::npos; at = end + 1) {
    std::string line = log.substr(at, end - at);
    std::string function = line.substr(0, line.find(' '));
    size_t flags = line.find(" 0x");
    if ((function != "ATMAddFontA" && function != "ATMRemoveFontA") || flags == std::string::npos) continue;
    // The piece runs from the space before "0x" up to the next space, so a line starting
    // "ATMAddFontA 0x100 " yields "ATMAddFontA 0x100". With no further space the length reaches
    // past the end, and substr stops there.
    calls.push_back(function + line.substr(flags, line.find(' ', flags + 1) - flags));
  }
  return calls;
}
}  // namespace

TEST_F(ChooserDialogTest, PreviewInstallsForThisProcessOnlyAndCancelTakesItAway) {
  PreviewFamilies files;
  UseDatabase(files.Faces());
  InstallDejaVu();
  FontRequest request = MarkedRequest();
  Run(&request, [&](const ChooserDialog& dialog) {
    ASSERT_EQ(dialog.Items(id::FamilyList), std::vector<std::string>({"DejaVu Sans", "Gxinst Alpha", "Gxinst Beta"}));
    ASSERT_EQ(dialog.Selected(id::FamilyList), 0);
    EXPECT_EQ(FacesHere("Gxinst Alpha"), 0) << "nothing is installed for an installed family";
    dialog.Select(id::FamilyList, 1);
    // Both faces of the family are installed for the preview, though only one style is selected.
    EXPECT_EQ(FacesHere("Gxinst Alpha"), 2);
    EXPECT_EQ(FontsValue("Gxinst Alpha Regular (TrueType)"), "<none>") << "not registered";
    LOGFONTA font{};
    ASSERT_TRUE(dialog.SampleFont(&font));
    EXPECT_STREQ(font.lfFaceName, "Gxinst Alpha");
    // Another family: the previous preview goes, the new one comes.
    dialog.Select(id::FamilyList, 2);
    EXPECT_EQ(FacesHere("Gxinst Alpha"), 0);
    EXPECT_EQ(FacesHere("Gxinst Beta"), 1);
    dialog.Click(IDCANCEL);
  });
  owner_.Pump();
  EXPECT_EQ(request.Result, -501);
  EXPECT_EQ(FacesHere("Gxinst Beta"), 0) << "Cancel removes the preview's face";
  EXPECT_EQ(FontsValue("Gxinst Beta Regular (TrueType)"), "<none>");
  // A session without a preview ends with one message to the owner, as CancelWritesOnlyTheResult
  // expects; after a preview that was taken away there is none.
  EXPECT_EQ(owner_.FontChanges(), 0) << "no broadcast, and nothing to tell at close";
}

TEST_F(ChooserDialogTest, OkInstallsThePreviewedFamilyForGood) {
  PreviewFamilies files;
  UseDatabase(files.Faces());
  InstallDejaVu();
  FontRequest request = MarkedRequest();
  int result = Run(&request, [&](const ChooserDialog& dialog) {
    ASSERT_TRUE(dialog.SelectText(id::FamilyList, "Gxinst Alpha"));
    ASSERT_TRUE(dialog.SelectText(id::StyleList, "Bold"));
    dialog.Click(IDOK);
  });
  owner_.Pump();
  EXPECT_EQ(result, 0);
  EXPECT_STREQ(request.FamilyName, "Gxinst Alpha");
  EXPECT_EQ(request.FormatCode, 32);
  EXPECT_EQ(request.Weight, 700);
  EXPECT_EQ(request.Italic, 0);
  EXPECT_EQ(request.Result, 0);
  EXPECT_EQ(request.MetricsChecksum, 0u);
  // Both faces are registered although only Bold was chosen: OK installs the whole family, while
  // the request names the one selected face.
  EXPECT_EQ(FontsValue("Gxinst Alpha Regular (TrueType)"), files.alpha);
  EXPECT_EQ(FontsValue("Gxinst Alpha Bold (TrueType)"), files.alphaBold);
  EXPECT_EQ(FacesHere("Gxinst Alpha"), 2);
  EXPECT_GT(FacesElsewhere("Gxinst Alpha"), 0) << "registered: a process started now has it too";
  EXPECT_GE(owner_.FontChanges(), 1);
}

TEST_F(ChooserDialogWithType1ManagerTest, Type1PreviewGoesThroughTheManagerUnregistered) {
  SetEnvironmentVariableA("ATMLIB_TRACK", "1");
  std::string folder = MakeTempFolder("ps");
  std::string pfm = CopyFixture("install/type1/GXSERIF.PFM", folder);
  // The record names only the PFM. The PFB goes beside it under the same base name, since the font
  // file's path is derived from the metrics file's.
  CopyFixture("install/type1/GXSERIF.PFB", folder);
  std::vector<StoredFace> faces = DejaVuFamily();
  faces.push_back(Face("Gxinst Serif", 17, 400, 0, kSerif, "", pfm));
  UseDatabase(faces);
  InstallDejaVu();
  StartAtmLog();
  FontRequest request = MarkedRequest();
  Run(&request, [&](const ChooserDialog& dialog) {
    ASSERT_TRUE(dialog.SelectText(id::FamilyList, "Gxinst Serif"));
    EXPECT_EQ(dialog.Items(id::StyleList), std::vector<std::string>({"Regular"}));
    dialog.Click(IDCANCEL);
  });
  std::vector<std::string> calls = ManagerChanges();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls.front(), "ATMAddFontA 0x100") << "added for the preview, unregistered";
  // Every call after the first has to be a removal: how many there are may vary, but nothing may
  // be added again once the preview is in place.
  for (size_t i = 1; i < calls.size(); ++i) EXPECT_EQ(calls[i], "ATMRemoveFontA 0x0") << "removed unregistered";

  // The log is started again so that front and back below belong to the second run alone: first
  // the preview's 0x100, at the end the lasting installation, whose flags have 0x2000 added.
  StartAtmLog();
  Run(&request, [&](const ChooserDialog& dialog) {
    ASSERT_TRUE(dialog.SelectText(id::FamilyList, "Gxinst Serif"));
    dialog.Click(IDOK);
  });
  calls = ManagerChanges();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), "ATMAddFontA 0x100");
  EXPECT_EQ(calls.back(), "ATMAddFontA 0x2100") << "OK installs it registered";
  EXPECT_STREQ(request.FamilyName, "Gxinst Serif");
  EXPECT_EQ(request.FormatCode, 17);
}

// --- what the dialog draws ---------------------------------------------------------------

namespace {
const std::string kDejaVuMath = "/usr/share/fonts/truetype/dejavu/DejaVuMathTeXGyre.ttf";
const std::string kDejaVuCondensed = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf";

// The first and the last row of the picture with a pixel darker than half grey; -1 when none.
std::pair<int, int> InkRows(const Picture& picture) {
  // top is set once, at the first dark row, while bottom follows each later one, so blank rows in
  // between do not matter. Each row is tested as a strip one pixel high.
  int top = -1, bottom = -1;
  for (int y = 0; y < picture.height; ++y)
    if (picture.DarkIn(0, y, picture.width, y + 1)) {
      if (top < 0) top = y;
      bottom = y;
    }
  return {top, bottom};
}

RECT ItemRect(HWND listBox, int item) {
  RECT rect{};
  SendMessageA(listBox, LB_GETITEMRECT, item, reinterpret_cast<LPARAM>(&rect));
  return rect;
}

// Carries the owner to look for into the enumeration and the window found back out, as the
// callback has only one LPARAM.
struct TipSearch {
  HWND owner;
  HWND tip;
};
// A tooltip is a top-level window, so it is recognised by its owner and class and not searched for
// among the dialog's children. FALSE ends the enumeration at the first match.
BOOL CALLBACK FindTip(HWND window, LPARAM value) {
  auto& search = *reinterpret_cast<TipSearch*>(value);
  char kind[32] = {0};
  GetClassNameA(window, kind, sizeof kind);
  if (GetWindow(window, GW_OWNER) == search.owner && lstrcmpiA(kind, "tooltips_class32") == 0) {
    search.tip = window;
    return FALSE;
  }
  return TRUE;
}

// Puts the pointer on a list item as a user's hand would, and tells the list.
void PointAt(HWND listBox, int item) {
  RECT rect = ItemRect(listBox, item);
  POINT at{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  // The item's rectangle is in the list's client coordinates, which WM_MOUSEMOVE carries too;
  // SetCursorPos wants screen coordinates, hence the second point.
  POINT screen = at;
  ClientToScreen(listBox, &screen);
  SetCursorPos(screen.x, screen.y);
  SendMessageA(listBox, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
}
}  // namespace

TEST_F(ChooserDialogTest, PreviewLettersFillTheSampleWhateverTheCellOfTheFont) {
  // DejaVu Math TeX Gyre's cell is 4.27 em tall, DejaVu Sans's 1.16 em: sized by the cell,
  // the first would preview as small letters at the top, sized by the em alone below the box.
  UseDatabase({Face("DejaVu Math TeX Gyre", 32, 400, 0, kSerif, "Regular", WinePath(kDejaVuMath)),
               Face("DejaVu Sans", 32, 400, 0, kSans, "Book", WinePath(kDejaVu))});
  for (const std::string& file : {kDejaVuMath, kDejaVu}) ASSERT_GT(AddFontResourceA(WinePath(file).c_str()), 0);
  FontRequest request = MarkedRequest();
  Run(&request, [](const ChooserDialog& dialog) {
    for (const char* family : {"DejaVu Math TeX Gyre", "DejaVu Sans"}) {
      SCOPED_TRACE(family);
      ASSERT_TRUE(dialog.SelectText(id::FamilyList, family));
      Picture sample = Photograph(dialog.Control(id::Sample));
      // For a sample 40 rows high, the first and last dark rows have to be at least 20 apart and
      // their middle within 8 rows of row 20.
      auto [top, bottom] = InkRows(sample);
      ASSERT_GE(top, 0) << "no letters in the sample";
      EXPECT_GE(bottom - top, sample.height / 2) << "the letters fill the box: rows " << top << ".." << bottom
                                                 << " of " << sample.height;
      EXPECT_NEAR((top + bottom) / 2, sample.height / 2, sample.height / 5) << "and stand in its middle";
    }
    dialog.Click(IDCANCEL);
  });
}

TEST_F(ChooserDialogTest, InstalledMarkStandsBesideTheFormatIconAndOffTheHighlight) {
  UseDatabase({Face("Alpha", 32, 400, 0, kSans, "Regular"), Face("DejaVu Sans", 32, 400, 0, kSans, "Book", WinePath(kDejaVu)),
               Face("DejaVu Sans Condensed", 32, 400, 0, kSans, "Book", WinePath(kDejaVuCondensed))});
  for (const std::string& file : {kDejaVu, kDejaVuCondensed}) ASSERT_GT(AddFontResourceA(WinePath(file).c_str()), 0);
  FontRequest request = MarkedRequest();
  Run(&request, [](const ChooserDialog& dialog) {
    ASSERT_EQ(dialog.Items(id::FamilyList), std::vector<std::string>({"Alpha", "DejaVu Sans", "DejaVu Sans Condensed"}));
    // The third entry is selected so that the first two are both drawn unselected; their icons can
    // then be compared pixel by pixel.
    ASSERT_TRUE(dialog.SelectText(id::FamilyList, "DejaVu Sans Condensed"));
    HWND list = ListBoxOf(dialog.Control(id::FamilyList));
    ASSERT_TRUE(list);
    Picture items = Photograph(list);
    RECT alpha = ItemRect(list, 0), installed = ItemRect(list, 1), selected = ItemRect(list, 2);
    // The icon stands in columns 2..17, the mark's black ink in 18..31, the highlight from 33.
    constexpr int kIcon = 2, kMark = 18, kMarkEnd = 32, kHighlight = 33, kBlack = 48;
    EXPECT_FALSE(items.DarkIn(kMark, alpha.top, kMarkEnd, alpha.bottom, kBlack)) << "no mark: Alpha is not installed";
    EXPECT_TRUE(items.DarkIn(kMark, installed.top, kMarkEnd, installed.bottom, kBlack)) << "the mark beside the icon";
    EXPECT_TRUE(items.DarkIn(kMark, selected.top, kMarkEnd, selected.bottom, kBlack)) << "the mark, selected too";
    // The icon of an installed family is the icon alone, as the one of a family that is not.
    int differing = 0;
    // Pixels at the same offset within each item are compared: row y of the first item against row
    // y of the second.
    for (int y = 0; y < alpha.bottom - alpha.top; ++y)
      for (int x = kIcon; x < kMark; ++x) differing += items.At(x, alpha.top + y) != items.At(x, installed.top + y);
    EXPECT_EQ(differing, 0) << "the mark is not drawn over the icon";
    // The selection's colour starts after the mark (the icon itself is blended with it)
    // and holds no black of it.
    COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    int underMark = 0, band = 0;
    // The conditional picks the counter to raise: highlight pixels in columns 18 to 32 count as
    // underMark, those from 33 on as band. The scan starts at kMark because the icon's columns are
    // blended with the highlight.
    for (int y = selected.top; y < selected.bottom; ++y)
      for (int x = kMark; x < items.width; ++x)
        if (items.At(x, y) == highlight) (x < kHighlight ? underMark : band)++;
    EXPECT_EQ(underMark, 0) << "highlight under the mark";
    EXPECT_GT(band, 0) << "no highlight";
    EXPECT_FALSE(items.DarkIn(kHighlight, selected.top, items.width, selected.bottom, kBlack)) << "black on the highlight";
    dialog.Click(IDCANCEL);
  });
}

TEST_F(ChooserDialogTest, ANameTooLongForTheListShowsWholeInATip) {
  UseDatabase({Face("Alpha", 32, 400, 0, kSans, "Regular"),
               Face("Quillon Extra Condensed Display", 32, 400, 0, kSerif, "Regular")});
  FontRequest request = MarkedRequest();
  Run(&request, [](const ChooserDialog& dialog) {
    HWND list = ListBoxOf(dialog.Control(id::FamilyList));
    ASSERT_TRUE(list);
    TipSearch search{dialog.Window(), nullptr};
    EnumWindows(FindTip, reinterpret_cast<LPARAM>(&search));
    ASSERT_TRUE(search.tip) << "the dialog has no tooltip";
    PointAt(list, 1);
    // The tip comes after a delay, so it is looked for every 20 ms for up to 5 seconds. The
    // unsigned difference stays right even if the tick count wraps to zero meanwhile.
    DWORD start = GetTickCount();
    while (!IsWindowVisible(search.tip) && GetTickCount() - start < 5000) Sleep(20);
    ASSERT_TRUE(IsWindowVisible(search.tip)) << "no tip for the cut name";
    char text[64] = {0};
    SendMessageA(search.tip, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "Quillon Extra Condensed Display");
    // Onto a name that fits: the tip goes at once.
    PointAt(list, 0);
    // No waiting is needed: SendMessageA in PointAt returns only after the list has handled the
    // move, so the tip has to be hidden already.
    EXPECT_FALSE(IsWindowVisible(search.tip));
    dialog.Click(IDCANCEL);
  });
}
