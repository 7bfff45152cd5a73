// Which listed face a record is: the one rule that the refresh's recognition and the live
// check share, tried on the listings of both platforms (Windows flags signed TrueType faces
// NTM_TT_OPENTYPE and lists heavy weights at their own weight; Wine does neither), and on
// localized listings, whose faces are known by the English names of their own name table.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "catalogue/installed_state.h"
#include "fontfile/installed_files.h"
#include "unit/scripted_refresh.h"

namespace {
using namespace scripted_refresh;

const std::string kNimbusSansItalic = WinePath("/usr/share/fonts/opentype/urw-base35/NimbusSans-Italic.otf");

// --- the rule itself -------------------------------------------------------------------

struct Kind {
  const char* what;
  DWORD type;
  DWORD flags;
};
const Kind kKinds[] = {
    {"TrueType as both list it", TRUETYPE_FONTTYPE, 0x40},
    {"signed TrueType as Windows lists it", TRUETYPE_FONTTYPE, 0x40040},
    {"CFF OpenType", DEVICE_FONTTYPE, 0x20020},
    {"Type 1", DEVICE_FONTTYPE, 0x100000},
    {"raster", 1, 0},
};

TEST(ListedFaceRule, FormatFitsByFlagOrByOutlines) {
  using O = FaceOutlines;
  // For each record, which of the kinds above it is (a digit per kind).
  struct Case {
    uint8_t code;
    FaceOutlines outlines;
    const char* fits;
  } cases[] = {
      // Nothing but the code known: the flag of the code decides, as ever.
      {32, O::Unknown, "11000"},
      {65, O::Unknown, "01000"},
      {66, O::Unknown, "00100"},
      {17, O::Unknown, "00010"},
      {64, O::Unknown, "00000"},
      // TrueType outlines: a TrueType listing, flagged or not.
      {32, O::TrueType, "11000"},
      {65, O::TrueType, "11000"},
      // PostScript outlines: a CFF listing, whatever the code says of the signature.
      {32, O::PostScript, "11100"},
      {65, O::PostScript, "01100"},
      {66, O::PostScript, "00100"},
      // Type 1 records are left to their flags.
      {17, O::Type1, "00010"},
  };
  for (const Case& c : cases)
    for (size_t k = 0; k < std::size(kKinds); ++k) {
      SCOPED_TRACE(testing::Message() << int(c.code) << "/" << int(c.outlines) << " vs " << kKinds[k].what);
      EXPECT_EQ(FormatFitsListed(c.code, c.outlines, kKinds[k].type, kKinds[k].flags), c.fits[k] == '1');
    }
}

TEST(ListedFaceRule, WeightAndItalicOrTheFullName) {
  RecordedFace black;
  std::strcpy(black.familyName, "Lato Black");
  black.weight = 900;
  black.formatCode = 32;
  black.outlines = FaceOutlines::TrueType;
  black.fullNameKey = ListedNameKey("Lato Black");
  LOGFONTA listed = {};
  struct Case {
    LONG weight;
    BYTE italic;
    const char* fullName;
    bool is;
  } cases[] = {
      {900, 0, "Lato Black", true},          // Windows: at its own weight
      {400, 0, "Lato Black", true},          // Wine: at 400, known by its full name
      {400, 0, "LATO BLACK", true},          // names compare as their keys do
      {400, 0, "Lato Regular", false},       // another face of the family
      {900, 255, "Lato Black Italic", false},
      {400, 255, "Lato Black", true},        // the full name is the face
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.weight << " " << c.fullName);
    listed.lfWeight = c.weight;
    listed.lfItalic = c.italic;
    EXPECT_EQ(ListedFaceIs(black, listed, ListedNameKey(c.fullName), TRUETYPE_FONTTYPE, 0x40), c.is);
  }
  black.fullNameKey = 0;  // a record without a full name has only its weight
  listed.lfWeight = 400;
  listed.lfItalic = 0;
  EXPECT_FALSE(ListedFaceIs(black, listed, ListedNameKey("Lato Black"), TRUETYPE_FONTTYPE, 0x40));
}

TEST(ListedFaceRule, OutlinesOfARecordComeFromItsCodeOrItsFile) {
  FontFileRecord r = {};
  struct Case {
    uint8_t code;
    std::string path;
    FaceOutlines outlines;
  } cases[] = {
      {32, kDejaVu, FaceOutlines::TrueType},
      {32, kNimbusSansItalic, FaceOutlines::PostScript},
      {65, kNimbusSansItalic, FaceOutlines::PostScript},  // a signed CFF file is read as 65
      {65, kDejaVu, FaceOutlines::TrueType},
      {66, "", FaceOutlines::PostScript},
      {17, "", FaceOutlines::Type1},
      {32, "C:\\no\\such.ttf", FaceOutlines::Unknown},
      {32, "", FaceOutlines::Unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.code) << " " << c.path);
    r.Record.FormatCode = c.code;
    std::strcpy(r.FilePath, c.path.c_str());
    EXPECT_EQ(RecordedFaceOf(r).outlines, c.outlines);
  }
}

// --- the refresh and the live check agree ---------------------------------------------------

// The live check asks in the default character set, which lists every character set's face.
int WINAPI EnumerateAnyCharset(HDC, LPLOGFONTA font, FONTENUMPROCA proc, LPARAM value, DWORD) {
  if (!font || font->lfCharSet != DEFAULT_CHARSET) return 1;
  for (const ScriptedFace& f : gListed)
    if (_stricmp(f.family.c_str(), font->lfFaceName) == 0) Visit(f, proc, value);
  return 1;
}

class ListedRecognition : public Refreshing {
 protected:
  // Whether the refresh marks the one record of the database, and whether the live check of
  // that record then says installed; the two must agree.
  void ExpectMarkedAndLive(const TestFace& face, const ScriptedFace& listed, bool expected) {
    Hold({face}, [&](DatabaseImage& image) {
      // The key of a face's full name, not of its names string with the style.
      std::string full = face.names.substr(0, face.names.find('\t'));
      image.records[0].FullNameKey = FamilyKey(full.c_str());
    });
    gListed = {listed};
    RefreshInstalledState(database_mode::Own);
    ASSERT_FALSE(Records().empty());
    EXPECT_EQ(Records()[0].SystemListed, expected ? 1 : 0) << "the refresh's mark";
    FontFileRecord record;
    ASSERT_TRUE(ExpandRecord(0, &record));
    SyscallOverride<decltype(Sys.EnumFontFamiliesExA)> any(Sys.EnumFontFamiliesExA, &EnumerateAnyCharset);
    EXPECT_EQ(IsFaceInstalled(RecordedFaceOf(record)), expected ? 1 : 0) << "the live check";
  }
};

ScriptedFace ListedAs(const char* family, const char* full, DWORD type, DWORD flags, LONG weight) {
  ScriptedFace f = Listed(family, type, flags, weight);
  f.full = full;
  return f;
}

TEST_F(ListedRecognition, EachPlatformsListingIsTheRecordsFace) {
  struct Case {
    const char* what;
    TestFace record;
    ScriptedFace listed;
    bool is;
  } cases[] = {
      {"signed TrueType, Wine", {"Scripted Signed", 65, 400, 0, 0, "Scripted Signed", kDejaVu},
       ListedAs("Scripted Signed", "Scripted Signed", TRUETYPE_FONTTYPE, 0x40, 400), true},
      {"signed TrueType, Windows", {"Scripted Signed", 65, 400, 0, 0, "Scripted Signed", kDejaVu},
       ListedAs("Scripted Signed", "Scripted Signed", TRUETYPE_FONTTYPE, 0x40040, 400), true},
      {"Black, Wine at 400", {"Scripted Black", 32, 900, 0, 0, "Scripted Black\tBlack", kDejaVu},
       ListedAs("Scripted Black", "Scripted Black", TRUETYPE_FONTTYPE, 0x40, 400), true},
      {"Black, Windows at 900", {"Scripted Black", 32, 900, 0, 0, "Scripted Black\tBlack", kDejaVu},
       ListedAs("Scripted Black", "Scripted Black", TRUETYPE_FONTTYPE, 0x40, 900), true},
      {"signed Black, Wine at 400", {"Scripted Heavy", 65, 800, 0, 0, "Scripted Heavy", kDejaVu},
       ListedAs("Scripted Heavy", "Scripted Heavy", TRUETYPE_FONTTYPE, 0x40, 400), true},
      {"unsigned CFF read as 32", {"Scripted CFF", 32, 400, 1, 0, "Scripted CFF Italic\tItalic", kNimbusSansItalic},
       [] {
         ScriptedFace f = ListedAs("Scripted CFF", "Scripted CFF Italic", DEVICE_FONTTYPE, 0x20020, 400);
         f.italic = 255;
         return f;
       }(),
       true},
      {"PostScript OpenType", {"Scripted PS", 66, 400, 0, 0, "Scripted PS", kNimbusSansItalic},
       ListedAs("Scripted PS", "Scripted PS", DEVICE_FONTTYPE, 0x20020, 400), true},
      // Not the face: other outlines, or another face of the family.
      {"TrueType record, CFF listing", {"Scripted Other", 32, 400, 0, 0, "Scripted Other\tRegular", kDejaVu},
       ListedAs("Scripted Other", "Scripted Other", DEVICE_FONTTYPE, 0x20020, 400), false},
      {"PostScript record, TrueType listing", {"Scripted PS", 66, 400, 0, 0, "Scripted PS", kNimbusSansItalic},
       ListedAs("Scripted PS", "Scripted PS", TRUETYPE_FONTTYPE, 0x40, 400), false},
      {"Black record, Regular listed", {"Scripted Black", 32, 900, 0, 0, "Scripted Black\tBlack", kDejaVu},
       ListedAs("Scripted Black", "Scripted Black Regular", TRUETYPE_FONTTYPE, 0x40, 400), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectMarkedAndLive(c.record, c.listed, c.is);
  }
}

TEST_F(ListedRecognition, AHeavyFaceListedAt400IsItsOwnRecordNotItsRegularNeighbours) {
  // Wine lists the ExtraBold Italic face at 400, as the family's Italic face is: the full
  // name tells the two records apart (a long family, cut at 31 characters, joins them).
  const char* family = "Scripted Display ExtraCondensed";
  Hold({{family, 65, 400, 1, 0, "Scripted Display ExtraCondensed Italic", kDejaVu},
        {family, 65, 800, 1, 0, "Scripted Display ExtraCondensed ExtraBold Italic", kDejaVu}});
  ScriptedFace heavy = ListedAs(family, "Scripted Display ExtraCondensed ExtraBold Italic", TRUETYPE_FONTTYPE, 0x40, 400);
  heavy.italic = 255;
  gListed = {heavy};
  RefreshInstalledState(database_mode::Own);
  ASSERT_EQ(Records().size(), 2u);
  for (const FontRecord& r : Records()) EXPECT_EQ(r.SystemListed, r.Weight == 800 ? 1 : 0) << r.Weight;
}

TEST_F(ListedRecognition, ABoldFaceListedAtRegularWeightIsNotItsRegularNeighbour) {
  // A bold face whose weight class is 400 is listed at 400 beside its regular face: a
  // record of another full name is another face, and the bold face's file is entered.
  Hold({{"Scripted Urdu", 65, 400, 0, 0, "Scripted Urdu Regular", kDejaVu}});
  const std::string bold = Place(kDejaVuBold, "urdubold.ttf");
  Register("Scripted Urdu Bold (TrueType)", bold);
  gListed = {ListedAs("Scripted Urdu", "Scripted Urdu Bold", TRUETYPE_FONTTYPE, 0x20, 400)};
  RefreshInstalledState(database_mode::Own);
  ASSERT_EQ(Records().size(), 2u);
  const FontRecord* regular = Stored("Scripted Urdu", 65);
  ASSERT_NE(regular, nullptr);
  EXPECT_EQ(regular->SystemListed, 0);
  const FontRecord* entered = Stored("DejaVu Sans", 32);  // what the copied file holds
  ASSERT_NE(entered, nullptr);
  EXPECT_EQ(PathOf(*entered), bold);
  EXPECT_EQ(entered->SystemListed, 1);
}

// --- collections ------------------------------------------------------------------------

const std::string kCollection = FixturePath("sfnt\\collection_v1.ttc");
// Its faces: two of the family "Sfnt Coll" and one of "Sfnt Other" (a signed one).
ScriptedFace CollectionFace(const char* family, const char* full, LONG weight, BYTE italic = 0) {
  ScriptedFace f = ListedAs(family, full, TRUETYPE_FONTTYPE, 0x40, weight);
  f.italic = italic;
  return f;
}

TEST_F(ListedRecognition, EveryFaceOfACollectionUnderEitherPlatformsValues) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> values;  // name, then data: the path
  } cases[] = {
      {"Windows: one value for the file", {{"Sfnt Coll Regular & Sfnt Coll Bold & Sfnt Other Italic (TrueType)", ""}}},
      {"Wine: a value per face",
       {{"Sfnt Coll Regular (TrueType)", ""}, {"Sfnt Coll Bold (TrueType)", ""}, {"Sfnt Other Italic (TrueType)", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Hold({});
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kFontsKey);
    const std::string path = Place(kCollection, "coll.ttc");
    for (const auto& value : c.values) Register(value.first, path);
    gListed = {CollectionFace("Sfnt Coll", "Sfnt Coll Regular", 400), CollectionFace("Sfnt Coll", "Sfnt Coll Bold", 700),
               CollectionFace("Sfnt Other", "Sfnt Other Italic", 400, 255)};
    RefreshInstalledState(database_mode::Own);
    ASSERT_EQ(Records().size(), 3u);
    for (const char* full : {"Sfnt Coll Regular", "Sfnt Coll Bold", "Sfnt Other Italic"}) {
      long r = FindRecordByFullName(FamilyKey(full), Records()[0].FormatCode);
      if (r == kNoRecord) r = FindRecordByFullName(FamilyKey(full), 65);
      ASSERT_NE(r, kNoRecord) << full;
      EXPECT_EQ(PathOf(Records()[size_t(r)]), path) << full;
      EXPECT_EQ(Records()[size_t(r)].SystemListed, 1) << full;
    }
    // A second refresh knows them all.
    DeleteFileA(databasePath_.c_str());
    RefreshInstalledState(database_mode::Own);
    for (const FontRecord& r : Records()) EXPECT_EQ(r.SystemListed, 1);
  }
}

TEST_F(ListedRecognition, AListedFaceNeverMarksItsNeighbourInTheFile) {
  const std::string path = Place(kCollection, "coll.ttc");
  // The catalogue holds the collection's bold face; the system lists its regular face only,
  // registered under a name the records do not hold.
  Hold({{"Sfnt Coll", 32, 700, 0, 0, "Sfnt Coll Bold\tBold", path}}, [&](DatabaseImage& image) {
    image.records[0].FilePathKey = FamilyKey(path.c_str());
    image.records[0].FullNameKey = FamilyKey("Sfnt Coll Bold");
  });
  Register("Sfnt Coll Regular (TrueType)", path);
  gListed = {CollectionFace("Sfnt Coll", "Sfnt Coll Regular", 400)};
  RefreshInstalledState(database_mode::Own);
  ASSERT_EQ(Records().size(), 2u) << "the regular face entered beside the bold one";
  const long bold = FindRecordByFullName(FamilyKey("Sfnt Coll Bold"), 32);
  ASSERT_NE(bold, kNoRecord);
  EXPECT_EQ(Records()[size_t(bold)].SystemListed, 0);
  EXPECT_EQ(Records()[size_t(bold)].Installed, 0);
  const long regular = FindRecordByFullName(FamilyKey("Sfnt Coll Regular"), 32);
  ASSERT_NE(regular, kNoRecord);
  EXPECT_EQ(Records()[size_t(regular)].SystemListed, 1);
}

// --- localized listings ------------------------------------------------------------------

// A 'name' table with Windows English names: family (1), style (2) and full name (4).
std::vector<uint8_t> EnglishNameTable(const std::string& family, const std::string& style,
                                      const std::string& full) {
  const std::string texts[] = {family, style, full};
  const uint16_t ids[] = {1, 2, 4};
  auto put16 = [](std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(uint8_t(x >> 8));
    v.push_back(uint8_t(x));
  };
  std::vector<uint8_t> table, strings;
  put16(table, 0);
  put16(table, 3);
  put16(table, 6 + 3 * 12);
  for (int i = 0; i < 3; ++i) {
    put16(table, 3);
    put16(table, 1);
    put16(table, 0x409);
    put16(table, ids[i]);
    put16(table, uint16_t(texts[i].size() * 2));
    put16(table, uint16_t(strings.size()));
    for (char ch : texts[i]) put16(strings, uint8_t(ch));
  }
  table.insert(table.end(), strings.begin(), strings.end());
  return table;
}

// The fonts made for listed faces: the one whose face name the script knows has a name table
// (the font mapper's pick for it: its full name, and the names its table holds).
struct ScriptedFonts {
  std::string localized;
  std::string pickedFullName;
  std::vector<uint8_t> table;
  std::string selected;
  int madeFonts = 0, tableReads = 0;
};
ScriptedFonts gFonts;
HFONT const kFakeFont = reinterpret_cast<HFONT>(0xF0F0);
HGDIOBJ const kFakeOld = reinterpret_cast<HGDIOBJ>(0x0B0B);

HFONT WINAPI MakeFont(const LOGFONTA* font) {
  ++gFonts.madeFonts;
  gFonts.selected = font->lfFaceName;
  return kFakeFont;
}
HGDIOBJ WINAPI SelectFake(HDC dc, HGDIOBJ object) {
  if (dc != kFakeDC) return SelectObject(dc, object);
  return object == kFakeFont ? kFakeOld : kFakeFont;
}
BOOL WINAPI DeleteFake(HGDIOBJ object) { return object == kFakeFont ? TRUE : DeleteObject(object); }
UINT WINAPI PickedMetrics(HDC dc, UINT size, LPOUTLINETEXTMETRICA out) {
  if (dc != kFakeDC) return GetOutlineTextMetricsA(dc, size, out);
  const std::string full = gFonts.selected == gFonts.localized ? gFonts.pickedFullName : gFonts.selected;
  const UINT needed = UINT(sizeof(OUTLINETEXTMETRICA) + full.size() + 1);
  if (!out) return needed;
  if (size < needed) return 0;
  std::memset(out, 0, size);
  out->otmSize = needed;
  out->otmpFaceName = reinterpret_cast<PSTR>(sizeof(OUTLINETEXTMETRICA));
  std::memcpy(reinterpret_cast<char*>(out) + sizeof(OUTLINETEXTMETRICA), full.c_str(), full.size() + 1);
  return needed;
}
DWORD WINAPI FontData(HDC, DWORD tag, DWORD offset, LPVOID out, DWORD size) {
  ++gFonts.tableReads;
  if (tag != kNameTableTag || offset != 0 || gFonts.selected != gFonts.localized) return GDI_ERROR;
  if (!out) return DWORD(gFonts.table.size());
  if (size < gFonts.table.size()) return GDI_ERROR;
  std::memcpy(out, gFonts.table.data(), gFonts.table.size());
  return DWORD(gFonts.table.size());
}

class LocalizedListing : public ListedRecognition {
 protected:
  LocalizedListing()
      : makeFont_(Sys.CreateFontIndirectA, &MakeFont),
        select_(Sys.SelectObject, &SelectFake),
        delete_(Sys.DeleteObject, &DeleteFake),
        data_(Sys.GetFontData, &FontData),
        metrics_(Sys.GetOutlineTextMetricsA, &PickedMetrics) {
    gFonts = ScriptedFonts();
    gFonts.localized = "Scripted Localized";
    gFonts.pickedFullName = "Scripted Localized";  // the listed face itself
    gFonts.table = EnglishNameTable("Scripted Gothic", "Regular", "Scripted Gothic");
  }
  SyscallOverride<decltype(Sys.CreateFontIndirectA)> makeFont_;
  SyscallOverride<decltype(Sys.SelectObject)> select_;
  SyscallOverride<decltype(Sys.DeleteObject)> delete_;
  SyscallOverride<decltype(Sys.GetFontData)> data_;
  SyscallOverride<decltype(Sys.GetOutlineTextMetricsA)> metrics_;
};

TEST_F(LocalizedListing, AFaceListedUnderItsLocalizedNameIsKnownByItsEnglishNames) {
  Hold({{"Scripted Gothic", 32, 400, 0, 0, "Scripted Gothic\tRegular", kDejaVu}});
  gListed = {ListedAs("Scripted Localized", "Scripted Localized", TRUETYPE_FONTTYPE, 0x40, 400)};
  RefreshInstalledState(database_mode::Own);
  EXPECT_EQ(Records()[0].SystemListed, 1);
  EXPECT_EQ(gFonts.madeFonts, 1) << "the font itself was asked for its names";
  EXPECT_FALSE(DatabaseWritten()) << "nothing was entered";
}

TEST_F(LocalizedListing, ANeighbourThatTheFontMapperPicksLendsNoNames) {
  // Asked for the listed Light face, a mapper picks the family's Demi face (Wine does so
  // for a weight it lists at 400): its names are not the Light face's.
  Hold({{"Scripted Book", 66, 600, 0, 0, "Scripted Demi", kNimbusSansItalic}});
  gFonts.localized = "Scripted Book";
  gFonts.pickedFullName = "Scripted Demi";
  gFonts.table = EnglishNameTable("Scripted Book", "Demi", "Scripted Demi");
  const std::string light = Place(kNimbusSansItalic, "light.otf");
  Register("Scripted Light (TrueType)", light);
  gListed = {ListedAs("Scripted Book", "Scripted Light", DEVICE_FONTTYPE, 0x20020, 300)};
  RefreshInstalledState(database_mode::Own);
  ASSERT_EQ(Records().size(), 2u) << "the Light face entered from its own file";
  const FontRecord* demi = Stored("Scripted Book", 66);
  ASSERT_NE(demi, nullptr);
  EXPECT_EQ(demi->SystemListed, 0) << "the Demi record is not the Light face";
  const FontRecord* entered = Stored("Nimbus Sans", 66);  // what the copied file holds
  ASSERT_NE(entered, nullptr);
  EXPECT_EQ(PathOf(*entered), light);
  EXPECT_EQ(entered->SystemListed, 1);
}

// GDI finds a localized family by its English name too, and lists it under the localized
// one: the live check of the English record asks "Scripted Gothic" and sees the listing.
int WINAPI EnumerateLocalized(HDC, LPLOGFONTA font, FONTENUMPROCA proc, LPARAM value, DWORD) {
  if (!font || font->lfCharSet != DEFAULT_CHARSET) return 1;
  const bool english = _stricmp(font->lfFaceName, "Scripted Gothic") == 0;
  for (const ScriptedFace& f : gListed)
    if (english || _stricmp(f.family.c_str(), font->lfFaceName) == 0) Visit(f, proc, value);
  return 1;
}

TEST_F(LocalizedListing, TheLiveCheckKnowsALocalizedFaceListedAtAnotherWeight) {
  // A Black face that a system lists localized and at 400: neither its family, weight nor
  // full name as listed is the record's; its own name table's full name is.
  gFonts.table = EnglishNameTable("Scripted Gothic", "Black", "Scripted Gothic Black");
  FontFileRecord record = {};
  std::strcpy(record.Record.FamilyName, "Scripted Gothic");
  record.Record.Weight = 900;
  record.Record.FormatCode = 32;
  record.Record.FullNameKey = FamilyKey("Scripted Gothic Black");
  std::strcpy(record.FullName, "Scripted Gothic Black");
  std::strcpy(record.FilePath, kDejaVu.c_str());
  SyscallOverride<decltype(Sys.EnumFontFamiliesExA)> localized(Sys.EnumFontFamiliesExA, &EnumerateLocalized);
  struct Case {
    const char* what;
    ScriptedFace listed;
    std::vector<uint8_t> table;
    int installed;
  } cases[] = {
      {"its own names", ListedAs("Scripted Localized", "Scripted Localized", TRUETYPE_FONTTYPE, 0x40, 400),
       gFonts.table, 1},
      {"another face's names", ListedAs("Scripted Localized", "Scripted Localized", TRUETYPE_FONTTYPE, 0x40, 400),
       EnglishNameTable("Scripted Gothic", "Regular", "Scripted Gothic"), 0},
      {"other outlines", ListedAs("Scripted Localized", "Scripted Localized", DEVICE_FONTTYPE, 0x20020, 400),
       gFonts.table, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gListed = {c.listed};
    gFonts.table = c.table;
    gFonts.tableReads = 0;
    EXPECT_EQ(IsRecordInstalled(record), c.installed);
    EXPECT_EQ(IsFaceInstalled(RecordedFaceOf(record)), 0) << "the listing as it stands tells nothing";
  }
  // A listing under the record's own family name is decided without reading the font.
  gListed = {ListedAs("Scripted Gothic", "Scripted Gothic Regular", TRUETYPE_FONTTYPE, 0x40, 400)};
  gFonts.tableReads = 0;
  EXPECT_EQ(IsRecordInstalled(record), 0);
  EXPECT_EQ(gFonts.tableReads, 0);
}

TEST_F(LocalizedListing, TheNamesAreReadOnlyForAFaceNotFoundAsListed) {
  Hold({{"Scripted Plain", 32, 400, 0, 0, "Scripted Plain\tRegular", kDejaVu}});
  gListed = {ListedAs("Scripted Plain", "Scripted Plain", TRUETYPE_FONTTYPE, 0x40, 400)};
  RefreshInstalledState(database_mode::Own);
  RefreshInstalledState(database_mode::Own);
  EXPECT_EQ(Records()[0].SystemListed, 1);
  EXPECT_EQ(gFonts.madeFonts, 0);
  EXPECT_EQ(gFonts.tableReads, 0);
}

TEST_F(LocalizedListing, TheFileOfANewLocalizedFaceIsFoundUnderEitherName) {
  // Windows registers a face under its English names; Wine under those it lists in the locale.
  for (const char* registered : {"Scripted Gothic (TrueType)", "Scripted Localized (TrueType)"}) {
    SCOPED_TRACE(registered);
    Hold({});
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kFontsKey);
    const std::string path = Place(kDejaVu, "localized.ttf");
    Register(registered, path);
    gListed = {ListedAs("Scripted Localized", "Scripted Localized", TRUETYPE_FONTTYPE, 0x40, 400)};
    RefreshInstalledState(database_mode::Own);
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(PathOf(Records()[0]), path);
    EXPECT_EQ(Records()[0].SystemListed, 1);
    EXPECT_TRUE(DatabaseWritten());
  }
}

}  // namespace
