// The library on a machine whose fonts are real files from Debian packages, listed and
// registered by Wine as a user's fonts are (common/real_fonts.h): a signed TrueType family,
// an unsigned CFF family, a collection, a family name of 34 code units, a Japanese font
// with localized names, a Black weight beside its family's regular face. One process per
// locale: what GDI lists there, then the library initialised and refreshed twice, and
// loaded again on the database it wrote, its catalogue read back each time.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/real_fonts.h"
#include "da3zor.h"
#include "dll/library.h"

namespace {
std::string Lower(std::string s) {
  for (char& c : s) c = char((c >= 'A' && c <= 'Z') ? c + 32 : c);
  return s;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

int32_t GX_API Collect(const FontDescription* d, uint32_t list) {
  reinterpret_cast<std::vector<FontDescription>*>(list)->push_back(*d);
  return 1;
}

// Every record of the catalogue, described at level 2 (the enumeration refreshes first).
std::vector<FontDescription> Catalogue(const Library& lib) {
  std::vector<FontDescription> records;
  auto enumFonts = lib.Get<gxEnumFontsFn>("gxEnumFonts");
  EXPECT_EQ(enumFonts(2, 255, Collect, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&records))), 1)
      << "the callback's last answer";
  return records;
}

// The catalogue as comparable lines, one per record, every field of the description.
std::vector<std::string> Lines(const std::vector<FontDescription>& records) {
  std::vector<std::string> lines;
  for (const FontDescription& d : records) lines.emplace_back(reinterpret_cast<const char*>(&d), sizeof d);
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The file of the set a record describes: its FontFile or MetricsFile in C:\real-fonts\.
std::string SetFileOf(const FontDescription& d) {
  const std::string folder = Lower(ListedRealFont(""));
  for (const char* path : {d.FontFile, d.MetricsFile})
    if (Lower(path).compare(0, folder.size(), folder) == 0) return path;
  return "";
}

// Faces of the set that the refresh catalogues from what GDI lists, with the format codes
// their records may have: a signed TrueType file is OpenType with TrueType outlines (65);
// an unsigned CFF file reads as 32, and a face listed as PostScript OpenType enters as 66.
struct Catalogued {
  const char* file;
  const char* family;
  uint16_t weight;
  std::vector<int> formats;
};
const Catalogued kCatalogued[] = {
    {"Arimo-Regular.ttf", "Arimo", 400, {65}},  {"Arimo-Bold.ttf", "Arimo", 700, {65}},
    {"C059-Roman.otf", "C059", 400, {32, 66}},  {"C059-Bold.otf", "C059", 700, {32, 66}},
    {"ipag.ttf", "IPAGothic", 400, {32}},       {"Lato-Regular.ttf", "Lato", 400, {32}},
    {"Lato-Black.ttf", "Lato Black", 900, {32}},
};
// Of those, faces that the catalogue shows installed, as GDI lists them at their own
// weight under their own family name (in any locale: none has a localized name).
const std::vector<Catalogued> kInstalled = {
    {"C059-Roman.otf", "C059", 400, {}},
    {"C059-Bold.otf", "C059", 700, {}},
    {"Lato-Regular.ttf", "Lato", 400, {}},
};
// Listed under its English name where the locale has no names of its own.
const Catalogued kIpaGothic = {"ipag.ttf", "IPAGothic", 400, {}};

const FontDescription* Find(const std::vector<FontDescription>& records, const Catalogued& face) {
  const FontDescription* found = nullptr;
  for (const FontDescription& d : records)
    if (std::string(d.FamilyName) == face.family && d.Weight == face.weight && d.Italic == 0) {
      EXPECT_EQ(found, nullptr) << "two records of " << face.family << " " << face.weight;
      found = &d;
    }
  return found;
}

// What holds of the catalogue in every locale; installed: the faces shown installed.
void CheckCatalogue(const std::vector<FontDescription>& records, const std::vector<Catalogued>& installed) {
  for (const Catalogued& face : kCatalogued) {
    const FontDescription* d = Find(records, face);
    ASSERT_NE(d, nullptr) << face.file << " is not catalogued";
    EXPECT_NE(std::find(face.formats.begin(), face.formats.end(), d->FormatCode), face.formats.end())
        << face.file << ": format " << int(d->FormatCode);
    EXPECT_EQ(Lower(SetFileOf(*d)), Lower(ListedRealFont(face.file))) << d->FontFile << " / " << d->MetricsFile;
  }
  for (const Catalogued& face : installed) {
    const FontDescription* d = Find(records, face);
    ASSERT_NE(d, nullptr) << face.file;
    EXPECT_EQ(d->Installed, 1) << face.file;
  }
  for (const FontDescription& d : records) {
    // The records hold the fonts' own English names, whatever GDI lists in this locale.
    const std::string family = d.FamilyName, full = d.FullName;
    EXPECT_TRUE(std::all_of(family.begin(), family.end(), [](char c) { return c >= 0x20 && c < 0x7f; })) << family;
    EXPECT_TRUE(std::all_of(full.begin(), full.end(), [](char c) { return c >= 0x20 && c < 0x7f; })) << full;
    const std::string file = SetFileOf(d);
    EXPECT_FALSE(file.empty()) << family << ": " << d.FontFile << " / " << d.MetricsFile;
    EXPECT_TRUE(file.empty() || Exists(file)) << file;
  }
}

// GDI's list in this prefix: the set's faces under the names Wine and Windows list them
// by in this locale; localized (the locale's ANSI text) where the font has names for it.
void CheckListed(UINT codePage, const std::string& ipaFamily) {
  EXPECT_EQ(GetACP(), codePage);
  const std::vector<ListedFace> listed = ListedFaces();
  auto listedFamily = [&](const std::string& family) {
    return std::any_of(listed.begin(), listed.end(), [&](const ListedFace& f) { return f.family == family; });
  };
  // lfFaceName holds 31 characters of "Noto Sans Tifinagh Agraw Imazighen".
  for (const std::string& family : {std::string("Arimo"), std::string("C059"), std::string("Lato"),
                                    std::string("Lato Black"), std::string("Noto Sans Tifinagh Agraw Imazig"),
                                    ipaFamily})
    EXPECT_TRUE(listedFamily(family)) << family;
  EXPECT_TRUE(listedFamily("WenQuanYi Zen Hei Mono")) << "a face of the collection";
}

void TwoRefreshesAndAReload(const std::vector<Catalogued>& installed) {
  Library lib;
  ASSERT_EQ(lib.Get<gxGetCapabilitiesFn>("gxGetCapabilities")(nullptr), 2) << "the library's own database";
  auto refresh = lib.Get<gxRefreshDataBaseFn>("gxRefreshDataBase");
  ASSERT_EQ(refresh(), 0);
  const std::vector<FontDescription> first = Catalogue(lib);
  CheckCatalogue(first, installed);
  ASSERT_EQ(refresh(), 0);
  EXPECT_EQ(Lines(Catalogue(lib)), Lines(first)) << "the second refresh changed the catalogue";
  lib.Unload();
  Library again;
  EXPECT_EQ(Lines(Catalogue(again)), Lines(first)) << "a fresh start on the database written";
}
}  // namespace

TEST(RealMachine, ListedFacesCataloguedAndKeptOverTwoRefreshes) {
  CheckListed(1252, "IPAGothic");
  std::vector<Catalogued> installed = kInstalled;
  installed.push_back(kIpaGothic);
  TwoRefreshesAndAReload(installed);
}

TEST(RealMachineJapanese, ListedFacesCataloguedAndKeptOverTwoRefreshes) {
  CheckListed(932, Ansi(L"IPA\u30b4\u30b7\u30c3\u30af"));
  TwoRefreshesAndAReload(kInstalled);
}
