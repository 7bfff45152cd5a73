// Installed marks on a machine whose fonts are real files from Debian packages, listed by
// Wine (common/real_fonts.h): every face of the set is listed, so every record of its files
// must be shown installed, and the marks must agree wherever the library shows one: the
// refresh's listed mark (gxEnumFonts), the live checks of gxGetFontInfo, of a named
// family's enumeration and of gxGetFontData's description of the file. Two refreshes in
// one process, in C.UTF-8, in ja_JP.UTF-8 (where GDI lists IPA Gothic by its Japanese
// names) and in zh_CN.UTF-8 (the collection's faces by their Chinese names).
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

int32_t GX_API Collect(const FontDescription* d, uint32_t list) {
  reinterpret_cast<std::vector<FontDescription>*>(list)->push_back(*d);
  return 1;
}
uint32_t ListValue(std::vector<FontDescription>* list) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(list));
}

// The file of the set a description names (FontFile or MetricsFile in C:\real-fonts\).
std::string SetFileOf(const FontDescription& d) {
  const std::string folder = Lower(ListedRealFont(""));
  for (const char* path : {d.FontFile, d.MetricsFile})
    if (Lower(path).compare(0, folder.size(), folder) == 0) return path;
  return "";
}

// Faces of the set that must be catalogued, whatever GDI lists them as: a signed TrueType
// family, a CFF family, a Black weight Wine lists at 400, a Japanese font with localized
// names, a family name of 34 code units, the faces of a collection.
const char* const kFaces[][2] = {
    {"Arimo-Regular.ttf", "Arimo"},           {"Arimo-Bold.ttf", "Arimo"},
    {"C059-Roman.otf", "C059"},               {"C059-Bold.otf", "C059"},
    {"Lato-Regular.ttf", "Lato"},             {"Lato-Black.ttf", "Lato Black"},
    {"ipag.ttf", "IPAGothic"},
    {"NotoSansTifinaghAgrawImazighen-Regular.ttf", "Noto Sans Tifinagh Agraw Imazig"},
    // A collection: each face a record of its own, the file being the collection.
    {"wqy-zenhei.ttc", "WenQuanYi Zen Hei"},      {"wqy-zenhei.ttc", "WenQuanYi Zen Hei Mono"},
    {"wqy-zenhei.ttc", "WenQuanYi Zen Hei Sharp"},
};


std::vector<FontDescription> SetRecords(const Library& lib) {
  std::vector<FontDescription> all, set;
  EXPECT_EQ(lib.Get<gxEnumFontsFn>("gxEnumFonts")(2, 255, Collect, ListValue(&all)), 1);
  for (const FontDescription& d : all)
    if (!SetFileOf(d).empty()) set.push_back(d);
  return set;
}

// Every mark of one record: the listed mark, and the three live checks.
void CheckMarksOf(const Library& lib, const FontDescription& d) {
  SCOPED_TRACE(testing::Message() << d.FamilyName << " " << d.Weight << (d.Italic ? " italic" : "") << " ("
                                  << int(d.FormatCode) << ") " << SetFileOf(d));
  EXPECT_EQ(d.Installed, 1) << "listed by the refresh";

  FontDescription info = {};
  ASSERT_EQ(lib.Get<gxGetFontInfoFn>("gxGetFontInfo")(d.FamilyName, d.FormatCode, d.Weight, d.Italic,
                                                       d.MetricsChecksum, &info),
            0);
  EXPECT_EQ(info.Installed, 1) << "gxGetFontInfo";

  std::vector<FontDescription> family;
  lib.Get<gxEnumFontFamiliesFn>("gxEnumFontFamilies")(d.FamilyName, 2, d.FormatCode, Collect, ListValue(&family));
  auto same = [&](const FontDescription& f) { return f.RecordIndex == d.RecordIndex; };
  auto found = std::find_if(family.begin(), family.end(), same);
  ASSERT_NE(found, family.end()) << "gxEnumFontFamilies";
  EXPECT_EQ(found->Installed, 1) << "gxEnumFontFamilies";

  FontDescription described = {};
  ASSERT_EQ(lib.Get<gxGetFontDataFn>("gxGetFontData")(SetFileOf(d).c_str(), 2, &described), 0);
  // The file's own description is of its first face (a collection's others are not).
  if (std::string(described.FullName) == d.FullName) EXPECT_EQ(described.Installed, 1) << "gxGetFontData";
}

void CheckEveryMark(const Library& lib) {
  const std::vector<FontDescription> records = SetRecords(lib);
  for (const auto& face : kFaces) {
    bool catalogued = std::any_of(records.begin(), records.end(), [&](const FontDescription& d) {
      return Lower(SetFileOf(d)) == Lower(ListedRealFont(face[0])) && std::string(d.FamilyName) == face[1];
    });
    EXPECT_TRUE(catalogued) << face[0] << " as " << face[1];
  }
  for (const FontDescription& d : records) CheckMarksOf(lib, d);
}

void TwoRefreshes() {
  Library lib;
  auto refresh = lib.Get<gxRefreshDataBaseFn>("gxRefreshDataBase");
  ASSERT_EQ(refresh(), 0);
  CheckEveryMark(lib);
  ASSERT_EQ(refresh(), 0);
  CheckEveryMark(lib);
}
}  // namespace

TEST(RealMachineMarks, EveryListedFaceShownInstalledAlike) { TwoRefreshes(); }

TEST(RealMachineMarksJapanese, EveryListedFaceShownInstalledAlike) { TwoRefreshes(); }

// In zh_CN.UTF-8 GDI lists the collection's faces by their Chinese names.
TEST(RealMachineMarksChinese, EveryListedFaceShownInstalledAlike) { TwoRefreshes(); }
