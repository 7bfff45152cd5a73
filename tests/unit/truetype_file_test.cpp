#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "common/wine_paths.h"
#include "db/font_database.h"
#include "fontfile/truetype_file.h"
#include "sys/syscalls.h"
#include "unit/fault_injection.h"

namespace {
using fault::Call;
using fault::SyscallWatch;

FontFileRecord RecordFor(const std::string& path) {
  FontFileRecord r;
  std::memset(&r, 0, sizeof r);
  std::strcpy(r.FilePath, path.c_str());
  return r;
}

std::string Fixture(const char* name) { return FixturePath(std::string("sfnt\\") + name); }

}  // namespace

TEST(TrueTypeFile, ReadsAFontFile) {
  FontFileRecord r = RecordFor(Fixture("notice_microsoft.ttf"));
  ASSERT_TRUE(ReadTrueTypeFile(&r));
  EXPECT_STREQ(r.Record.FamilyName, "Sfnt Notice");
  EXPECT_STREQ(r.StyleName, "Regular");
  EXPECT_STREQ(r.FullName, "Sfnt Notice Regular");
  // Known keys (build/native/bin/family_key): "Sfnt Notice", "Sfnt Notice Regular".
  EXPECT_EQ(+(r.Record.FamilyKey), 3465114096u);
  EXPECT_EQ(+(r.Record.FullNameKey), 2814973611u);
  EXPECT_EQ(r.Record.FormatCode, 32);
  EXPECT_EQ(r.Record.VendorIndex, 10);  // "Microsoft" from the library's string table
  EXPECT_EQ(+(r.Record.AverageWidth), 2000);

  FontFileRecord otf = RecordFor(Fixture("cff_dsig.otf"));
  otf.Record.FormatCode = 66;
  ASSERT_TRUE(ReadTrueTypeFile(&otf));
  EXPECT_EQ(otf.Record.FormatCode, 65);
}

TEST(TrueTypeFile, FacesOfACollection) {
  const std::string ttc = Fixture("collection_v1.ttc");
  EXPECT_EQ(CountTrueTypeFaces(ttc.c_str()), 3u);
  EXPECT_EQ(CountTrueTypeFaces(Fixture("base.ttf").c_str()), 1u);
  EXPECT_EQ(CountTrueTypeFaces((MakeTempFolder("sfnt") + "\\absent.ttc").c_str()), 0u);
  EXPECT_EQ(CountTrueTypeFaces("C:\\DISK1\\FONTS.TT_"), 0u);

  const char* fullNames[] = {"Sfnt Coll Regular", "Sfnt Coll Bold", "Sfnt Other Italic"};
  FontFileRecord first = RecordFor(ttc);
  ASSERT_TRUE(ReadTrueTypeFile(&first));
  EXPECT_STREQ(first.FullName, fullNames[0]);
  for (uint32_t face = 0; face < 3; ++face) {
    FontFileRecord byIndex = RecordFor(ttc);
    ASSERT_TRUE(ReadTrueTypeFace(&byIndex, face)) << face;
    EXPECT_STREQ(byIndex.FullName, fullNames[face]);
    // Found again by the full name it holds, passed as the record's own field.
    FontFileRecord byName = RecordFor(ttc);
    std::strcpy(byName.FullName, fullNames[face]);
    ASSERT_TRUE(ReadNamedTrueTypeFace(&byName, byName.FullName)) << face;
    EXPECT_EQ(std::memcmp(&byName, &byIndex, sizeof byName), 0) << face;
  }
  FontFileRecord past = RecordFor(ttc);
  EXPECT_FALSE(ReadTrueTypeFace(&past, 3));
  FontFileRecord unnamed = RecordFor(ttc);
  EXPECT_FALSE(ReadNamedTrueTypeFace(&unnamed, "Sfnt Coll"));
  // A single font is its one face, whatever name is asked for.
  FontFileRecord single = RecordFor(Fixture("base.ttf"));
  ASSERT_TRUE(ReadNamedTrueTypeFace(&single, "Another Name"));
  EXPECT_STREQ(single.FullName, "Sfnt Base Regular");
}

TEST(TrueTypeFile, NamesInTheSystemCodePage) {
  FontFileRecord r = RecordFor(Fixture("accented.ttf"));
  ASSERT_TRUE(ReadTrueTypeFile(&r));
  EXPECT_STREQ(r.Record.FamilyName, "Sfnt Caf\xE9");
  EXPECT_STREQ(r.StyleName, "?");  // Cyrillic is not in code page 1252
  EXPECT_EQ(+(r.Record.FamilyKey), 695653425u);  // the known key of "Sfnt Caf\xE9" in code page 1252
}

TEST(TrueTypeFile, CompressedFilesAreNotOpened) {
  SyscallWatch create({Call::CreateFileA});
  for (const char* path : {"C:\\DISK1\\ARIAL.TT_", "Z:\\fonts.Tt_\\base.ttf", "c:\\x.tt_"}) {
    FontFileRecord r = RecordFor(path);
    EXPECT_FALSE(ReadTrueTypeFile(&r)) << path;
  }
  EXPECT_EQ(create.Count(Call::CreateFileA), 0);
  FontFileRecord plain = RecordFor(Fixture("base.ttf"));
  EXPECT_TRUE(ReadTrueTypeFile(&plain));
  EXPECT_EQ(create.Count(Call::CreateFileA), 1);
}

TEST(TrueTypeFile, MissingFileFails) {
  FontFileRecord r = RecordFor(MakeTempFolder("sfnt") + "\\absent.ttf");
  EXPECT_FALSE(ReadTrueTypeFile(&r));
}

TEST(TrueTypeFile, FileIsClosedOnEveryWayOut) {
  SyscallWatch calls({Call::CreateFileA, Call::CloseHandle});
  const struct {
    const char* file;
    bool ok;
  } cases[] = {{"base.ttf", true}, {"tables_41.ttf", false}, {"no_head.ttf", false},
               {"entry_past_end.ttf", false}, {"marlett.ttf", false}, {"name_count0.ttf", false}};
  for (const auto& c : cases) {
    calls.ResetCounts();
    FontFileRecord r = RecordFor(Fixture(c.file));
    EXPECT_EQ(ReadTrueTypeFile(&r), c.ok) << c.file;
    EXPECT_EQ(calls.Succeeded(Call::CreateFileA), 1) << c.file;  // files opened
    EXPECT_EQ(calls.Count(Call::CloseHandle), 1) << c.file;
  }
}

namespace {
int gReads = 0, gSeeks = 0, gStrings = 0;
BOOL WINAPI CountingReadFile(HANDLE file, LPVOID out, DWORD count, LPDWORD read, LPOVERLAPPED overlapped) {
  ++gReads;
  return RealSystemCalls().ReadFile(file, out, count, read, overlapped);
}
DWORD WINAPI CountingSetFilePointer(HANDLE file, LONG low, PLONG high, DWORD method) {
  ++gSeeks;
  return RealSystemCalls().SetFilePointer(file, low, high, method);
}
int WINAPI CountingLoadStringA(HINSTANCE module, UINT id, LPSTR out, int size) {
  ++gStrings;
  return RealSystemCalls().LoadStringA(module, id, out, size);
}
}  // namespace

// A real font in a few reads (the directory and its neighbours, then each cluster of the
// tables the reader needs), and the vendor table loaded once for all the files read.
// A suite of its own: a suite shares one process, and the vendor table is loaded once
// per process, so this must be the first reading of its process.
TEST(TrueTypeFileFirstInProcess, ARealFontInFewReadsAndTheVendorTableOnce) {
  SyscallOverride<decltype(Sys.ReadFile)> reads(Sys.ReadFile, CountingReadFile);
  SyscallOverride<decltype(Sys.SetFilePointer)> seeks(Sys.SetFilePointer, CountingSetFilePointer);
  SyscallOverride<decltype(Sys.LoadStringA)> strings(Sys.LoadStringA, CountingLoadStringA);
  const char* fonts[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                         "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf",
                         "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"};
  int stringsOfFirst = -1;
  for (const char* font : fonts) {
    gReads = gSeeks = 0;
    FontFileRecord r = RecordFor(WinePath(font));
    ASSERT_TRUE(ReadTrueTypeFile(&r)) << font;
    EXPECT_NE(r.Record.FamilyName[0], 0) << font;
    EXPECT_LE(gReads, 4) << font;
    EXPECT_EQ(gSeeks, gReads - 1) << font;  // the first read finds the file pointer at 0
    if (stringsOfFirst < 0) stringsOfFirst = gStrings;
  }
  EXPECT_EQ(stringsOfFirst, 12);
  EXPECT_EQ(gStrings, 12);
}
