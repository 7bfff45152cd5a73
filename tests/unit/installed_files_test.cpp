// The registry's list of installed fonts (machine, then current user; both suffixes,
// both name forms) and the files of installed TrueType fonts: ".FOT" stubs, the Fonts
// folder, the search path.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "api/library_state.h"
#include "common/wine_paths.h"
#include "da3zor.h"
#include "fontfile/installed_files.h"
#include "sys/system_fonts.h"
#include "unit/fault_injection.h"
#include "unit/fonts_key_values.h"

namespace {
using fonts_key::SetText;
using fonts_key::SetValue;

// Both Fonts keys are deleted before each test, and a key exists again only once a test writes a
// value into it. Cases about missing keys rely on this.
class InstalledFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLibraryState();
    fonts_key::StartEmpty();
  }
};

// What one lookup left behind. Text and size are kept for a failed lookup too, so a test can check
// that the output was not touched.
struct Lookup {
  bool found;
  std::string text;
  uint32_t size;
};
constexpr FontsEntryKind kTT = FontsEntryKind::TrueType, kOT = FontsEntryKind::OpenType;
// The buffer starts as 259 'x' characters and a NUL, so untouched output is recognisable and still
// ends as a string.
Lookup Find(const char* full, const char* family, const char* style, FontsEntryKind kind,
            FontsEntryPlace* place = nullptr) {
  char out[260];
  std::memset(out, 'x', sizeof out);
  out[259] = 0;
  // Goes in as the room in the buffer, 260, and comes back as the bytes stored, counting the NUL.
  uint32_t size = sizeof out;
  bool found = FindFontsEntry(full, family, style, out, &size, kind, place);
  return Lookup{found, std::string(out), size};
}

// The structure starts zeroed and each copy stops one short of its field, so a name that is too
// long is cut but still ends in a NUL.
ENUMLOGFONTEXA Face(const char* family, const char* full, const char* style) {
  ENUMLOGFONTEXA f = {};
  std::strncpy(f.elfLogFont.lfFaceName, family, LF_FACESIZE - 1);
  std::strncpy(reinterpret_cast<char*>(f.elfFullName), full, LF_FULLFACESIZE - 1);
  std::strncpy(reinterpret_cast<char*>(f.elfStyle), style, LF_FACESIZE - 1);
  return f;
}

// A ".FOT" stub of size bytes whose path area at byte 1024 holds target and its NUL
// (as much of it as fits); fill bytes elsewhere are not zero.
std::string Stub(const std::string& target, size_t size) {
  // With a fill that is not zero, no NUL turns up by accident after a path that was cut off.
  std::string bytes(size, '\x7f');
  std::string area = target + '\0';
  // The second condition cuts the path at the end of the stub: a size of 1024 or less leaves no
  // path byte at all, and 1283 leaves room for 259.
  for (size_t i = 0; i < area.size() && 1024 + i < size; ++i) bytes[1024 + i] = area[i];
  return bytes;
}
// A failed ASSERT leaves only this helper; the test is marked as failed but runs on.
void Write(const std::string& path, const std::string& bytes) { ASSERT_TRUE(WriteBytes(path, bytes.data(), bytes.size())) << path; }
}  // namespace

// The last case shows the whole fallback: with OpenType asked, "Gxb Serif BI" and "Gxb Serif Bold
// Italic" both miss under that suffix, the full name misses again under TrueType, and family and
// style then find GXBBI.TTF.
TEST_F(InstalledFiles, FontsEntryNamesInTheirOrder) {
  SetText(HKEY_LOCAL_MACHINE, "Gxa Bold (TrueType)", "GXAB.TTF");
  SetText(HKEY_LOCAL_MACHINE, "Gxa Bold Bold (TrueType)", "FAMILYFORM.TTF");
  SetText(HKEY_LOCAL_MACHINE, "Gxb Serif Bold Italic (TrueType)", "GXBBI.TTF");
  SetText(HKEY_LOCAL_MACHINE, "Gxc (OpenType)", "GXC.OTF");
  SetText(HKEY_LOCAL_MACHINE, "Gxc (TrueType)", "GXC.TTF");
  // The full name "Gxd" meets this empty text, so the lookup must go on to "Gxd Regular" instead
  // of stopping with nothing.
  SetText(HKEY_LOCAL_MACHINE, "Gxd (TrueType)", "");
  SetText(HKEY_LOCAL_MACHINE, "Gxd Regular (TrueType)", "GXD.TTF");
  SetText(HKEY_LOCAL_MACHINE, "Gxe (TrueType)", std::string(300, 'e'));
  SetText(HKEY_LOCAL_MACHINE, "Gxf (TrueType)", std::string(259, 'f'));
  SetText(HKEY_LOCAL_MACHINE, "Gxg (TrueType)", std::string(260, 'g'));
  struct Case {
    const char *full, *family, *style;
    FontsEntryKind kind;
    bool found;
    std::string text;
  } cases[] = {
      {"Gxa Bold", "Gxa", "Bold", kTT, true, "GXAB.TTF"},              // full name first
      {"Gxb Serif BI", "Gxb Serif", "Bold Italic", kTT, true, "GXBBI.TTF"},  // family and style
      {"Gxc", "Gxc", "", kOT, true, "GXC.OTF"},                        // the OpenType entry
      {"Gxc", "Gxc", "", kTT, true, "GXC.TTF"},                        // the TrueType entry
      {"Gxd", "Gxd", "Regular", kTT, true, "GXD.TTF"},                 // an empty value names nothing
      {"Gxe", "Gxe", "", kTT, false, ""},                              // longer than the buffer
      {"Gxf", "Gxf", "", kTT, true, std::string(259, 'f')},            // 259 characters fit
      {"Gxg", "Gxg", "", kTT, false, ""},                              // 260 leave no room for the NUL
      {"Gxz", "Gxz", "Regular", kTT, false, ""},
      {"Gxb Serif BI", "Gxb Serif", "Bold Italic", kOT, true, "GXBBI.TTF"},  // then the other suffix
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.full);
    Lookup got = Find(c.full, c.family, c.style, c.kind);
    EXPECT_EQ(got.found, c.found);
    // Only the answer is checked for a failed lookup; what a value that is too long leaves in the
    // buffer is not laid down here.
    if (!c.found) continue;
    EXPECT_EQ(got.text, c.text);
    // For Gxf that is 259 + 1 = 260, the whole buffer.
    EXPECT_EQ(got.size, c.text.size() + 1) << "the size receives the bytes stored with the NUL";
  }
}

// Every place a face's value may stand, in the order the lookup asks for them: each key
// (the machine's, then the user's), in it the asked suffix and then the other, each
// with the full name and then family and style.
struct Place {
  HKEY root;
  // The suffix is relative to the kind asked for, so one table serves both TrueType and OpenType
  // lookups.
  bool askedSuffix, fullName;
};
// The order is part of the test: an entry's index is also the number of values asked for in vain
// before it.
const Place kPlacesInOrder[] = {
    {HKEY_LOCAL_MACHINE, true, true},  {HKEY_LOCAL_MACHINE, true, false},  {HKEY_LOCAL_MACHINE, false, true},
    {HKEY_LOCAL_MACHINE, false, false}, {HKEY_CURRENT_USER, true, true},   {HKEY_CURRENT_USER, true, false},
    {HKEY_CURRENT_USER, false, true},  {HKEY_CURRENT_USER, false, false},
};
std::string ValueName(const Place& p, FontsEntryKind asked) {
  // Equal truth values mean OpenType. With TrueType asked and askedSuffix false, both sides are
  // false, so the name gets the other suffix, " (OpenType)".
  bool openType = (asked == kOT) == p.askedSuffix;
  return std::string(p.fullName ? "Gxo Sans Light" : "Gxo Sans Light Italic") + (openType ? " (OpenType)" : " (TrueType)");
}

// Each round leaves the places before the winner empty and fills the winner and all later ones,
// each with its own file name, so the text returned tells which place answered.
TEST_F(InstalledFiles, EachPlaceWinsOverEveryLaterOneAndEachKeyOpensOnce) {
  const int places = int(sizeof kPlacesInOrder / sizeof kPlacesInOrder[0]);
  for (FontsEntryKind asked : {kTT, kOT}) {
    // The bound includes places itself: in that extra round no place is filled and the lookup has
    // to fail after trying them all.
    for (int winner = 0; winner <= places; ++winner) {
      SCOPED_TRACE(std::string(asked == kTT ? "TrueType" : "OpenType") + " asked, first value at place " +
                   std::to_string(winner));
      // Clears the values of the round before, which also filled the place that must now be empty.
      fonts_key::DeleteKey(HKEY_LOCAL_MACHINE);
      fonts_key::DeleteKey(HKEY_CURRENT_USER);
      // Both keys exist; the winner and every place after it hold a value of the face,
      // the places before it none.
      SetText(HKEY_LOCAL_MACHINE, "Gxq Other (TrueType)", "OTHER.TTF");
      // Without this value the user's key would not exist in the round with no winner, and only
      // the machine's four names could be queried.
      SetText(HKEY_CURRENT_USER, "Gxq Other (TrueType)", "OTHER.TTF");
      for (int i = winner; i < places; ++i)
        SetText(kPlacesInOrder[i].root, ValueName(kPlacesInOrder[i], asked), "FILE" + std::to_string(i) + ".TTF");
      // The helpers write the registry directly, not through the system-call table, so the counts
      // hold the lookup's own calls alone.
      fault::SyscallWatch calls({fault::Call::RegOpenKeyExA, fault::Call::RegQueryValueExA});
      FontsEntryPlace place;
      Lookup got = Find("Gxo Sans Light", "Gxo Sans Light", "Italic", asked, &place);
      if (winner == places) {
        EXPECT_FALSE(got.found);
        EXPECT_EQ(calls.Count(fault::Call::RegOpenKeyExA), 2) << "each key opened once";
        // Two keys with four names each: 8 queries.
        EXPECT_EQ(calls.Count(fault::Call::RegQueryValueExA), places) << "every name asked of each key";
        continue;
      }
      ASSERT_TRUE(got.found);
      EXPECT_EQ(got.text, "FILE" + std::to_string(winner) + ".TTF");
      const Place& expected = kPlacesInOrder[winner];
      EXPECT_EQ(place.root, expected.root);
      EXPECT_EQ(place.valueName, ValueName(expected, asked));
      // The user's key is opened only after the machine's four names have missed. Winner 3 takes
      // one open and four queries, winner 4 two opens and five queries.
      EXPECT_EQ(calls.Count(fault::Call::RegOpenKeyExA), expected.root == HKEY_CURRENT_USER ? 2 : 1)
          << "each key opened once";
      EXPECT_EQ(calls.Count(fault::Call::RegQueryValueExA), winner + 1) << "the lookup stops at the first value";
    }
  }
}

// The value also carries the suffix that was not asked for, so the fallback between suffixes has
// to work in the user's key as well.
TEST_F(InstalledFiles, TheUserKeyAnswersWithoutAMachineKey) {
  SetText(HKEY_CURRENT_USER, "Gxu Regular (OpenType)", "C:\\Users\\me\\Fonts\\GXU.OTF");
  fault::SyscallWatch calls({fault::Call::RegOpenKeyExA});
  FontsEntryPlace place;
  EXPECT_EQ(Find("Gxu Regular", "Gxu", "Regular", kTT, &place).text, "C:\\Users\\me\\Fonts\\GXU.OTF");
  EXPECT_EQ(place.root, HKEY_CURRENT_USER);
  EXPECT_EQ(place.valueName, "Gxu Regular (OpenType)");
  // The failed attempt on the machine's key counts as an open too.
  EXPECT_EQ(calls.Count(fault::Call::RegOpenKeyExA), 2);
}

// The fixture has deleted both keys and nothing writes them here, so the 'x' pattern and the size
// of 260 must come back as they went in.
TEST_F(InstalledFiles, MissingKeysLeaveTheOutputAlone) {
  Lookup got = Find("Gxa", "Gxa", "Regular", kTT);
  EXPECT_FALSE(got.found);
  EXPECT_EQ(got.text, std::string(259, 'x'));
  EXPECT_EQ(got.size, 260u);
}

// The registry does not promise text or a closing NUL for these types, so the lookup has to end
// the string itself and report a size that matches it.
TEST_F(InstalledFiles, ValuesThatAreNotTextStayInsideTheBuffer) {
  const uint32_t number = 0x41;  // "A" when read as bytes
  SetValue(HKEY_LOCAL_MACHINE, "Gxn (TrueType)", REG_DWORD, &number, sizeof number);
  std::string noNul(100, 'b');
  SetValue(HKEY_LOCAL_MACHINE, "Gxb (TrueType)", REG_BINARY, noNul.data(), DWORD(noNul.size()));
  for (const char* name : {"Gxn", "Gxb"}) {
    Lookup got = Find(name, name, "", kTT);
    ASSERT_TRUE(got.found) << name;
    // The number is stored as the bytes 41 00 00 00 and reads as "A" with size 2, not 4. The 100
    // bytes without a NUL give size 101.
    EXPECT_EQ(got.size, got.text.size() + 1) << name;
  }
  EXPECT_EQ(Find("Gxb", "Gxb", "", kTT).text, noNul);
}

TEST_F(InstalledFiles, ResolvesRegisteredFiles) {
  const std::string fonts = FontPlaces().FontsFolder;
  const std::string apps = MakeTempFolder("apps");
  Write(fonts + "GXBARE.TTF", "bare");
  Write(apps + "\\GXSTUB.TTF", "target");
  Write(apps + "\\GXSTUB.FOT", Stub(apps + "\\GXSTUB.TTF", 1400));
  Write(apps + "\\GXGONE.FOT", Stub(apps + "\\GXMISSING.TTF", 1400));
  // 1284 is 1024 + 260, the shortest stub that is followed. Its target is a bare name, which has
  // to be found in the Fonts folder as well.
  Write(fonts + "GXMOVED.FOT", Stub("GXBARE.TTF", 1284));
  Write(fonts + "GXSHORT.FOT", Stub(apps + "\\GXSTUB.TTF", 1283));
  // The 300 characters fill all 260 bytes of the path area, so no NUL falls inside it.
  Write(fonts + "GXNONUL.FOT", Stub(std::string(300, 'n'), 1400));
  Write(fonts + "GXLOWER.fot", Stub(apps + "\\GXSTUB.TTF", 1284));
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, sizeof windows);
  // This file is not in the Fonts folder, so the bare name registered for it can only be found
  // through the search path.
  Write(std::string(windows) + "\\GXSEARCH.TTF", "searched");
  SetText(HKEY_LOCAL_MACHINE, "Gx Bare (TrueType)", "GXBARE.TTF");
  SetText(HKEY_LOCAL_MACHINE, "Gx Stub (TrueType)", apps + "\\GXSTUB.FOT");
  SetText(HKEY_LOCAL_MACHINE, "Gx Gone (TrueType)", apps + "\\GXGONE.FOT");
  // The ELSEWHERE folder is never made: only the file name of the registered path leads to the
  // stub in the Fonts folder.
  SetText(HKEY_LOCAL_MACHINE, "Gx Moved (TrueType)", apps + "\\ELSEWHERE\\GXMOVED.FOT");
  SetText(HKEY_LOCAL_MACHINE, "Gx Short (TrueType)", "GXSHORT.FOT");
  SetText(HKEY_LOCAL_MACHINE, "Gx NoNul (TrueType)", "GXNONUL.FOT");
  SetText(HKEY_LOCAL_MACHINE, "Gx Lower (TrueType)", "GXLOWER.fot");
  SetText(HKEY_LOCAL_MACHINE, "Gx Search (TrueType)", "GXSEARCH.TTF");
  SetText(HKEY_LOCAL_MACHINE, "Gx Nowhere (TrueType)", "GXNOWHERE.TTF");
  SetText(HKEY_LOCAL_MACHINE, "Gx Folder (TrueType)", apps + "\\NOFOLDER\\GX.TTF");
  SetText(HKEY_LOCAL_MACHINE, "Gx OpenOnly (OpenType)", "GXBARE.TTF");
  struct Case {
    const char* full;
    int32_t result;
    std::string path;
  } cases[] = {
      {"Gx Bare", 0, fonts + "GXBARE.TTF"},
      {"Gx Stub", 0, apps + "\\GXSTUB.TTF"},
      {"Gx Gone", -8, ""},                      // the stub names a file that is not there
      {"Gx Moved", 0, fonts + "GXBARE.TTF"},    // stub read from the Fonts folder, bare target
      {"Gx Short", -8, ""},                     // ends one byte short of 1024 + 260
      {"Gx NoNul", -8, ""},                     // 260 path bytes without a NUL
      {"Gx Lower", 0, apps + "\\GXSTUB.TTF"},   // the extension in any letter case
      {"Gx Search", 0, std::string(windows) + "\\GXSEARCH.TTF"},
      {"Gx Nowhere", -8, ""},
      {"Gx Folder", -8, ""},
      {"Gx OpenOnly", 0, fonts + "GXBARE.TTF"},  // the other suffix
      {"Gx Unknown", -8, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.full);
    // No value is named "Gx Regular", so family and style never match and the full name alone
    // decides each case.
    ENUMLOGFONTEXA face = Face("Gx", c.full, "Regular");
    char dest[260] = "untouched";
    int32_t got = ResolveTrueTypeFile(&face, dest);
    EXPECT_EQ(got, c.result);
    if (got == 0) {
      // Letter case is ignored, as Windows does for file names: the resolved path may be spelled
      // differently from the expected one.
      EXPECT_EQ(lstrcmpiA(dest, c.path.c_str()), 0) << dest;
    }
  }
  // Every stub was closed again: each one can be deleted now.
  for (const std::string& stub : {apps + "\\GXSTUB.FOT", apps + "\\GXGONE.FOT", fonts + "GXMOVED.FOT",
                                  fonts + "GXSHORT.FOT", fonts + "GXNONUL.FOT", fonts + "GXLOWER.fot"})
    EXPECT_TRUE(DeleteFileA(stub.c_str())) << stub;
}

// The length alone decides: a stub that ends right after the target's NUL holds the complete path
// and is still refused, because the full 260 bytes after byte 1024 must be there.
TEST_F(InstalledFiles, StubLengthsAroundThePathArea) {
  const std::string fonts = FontPlaces().FontsFolder;
  Write(fonts + "GXT.TTF", "target");
  const std::string target = fonts + "GXT.TTF";
  for (size_t size : {size_t(0), size_t(1000), size_t(1024), size_t(1024 + target.size() + 1), size_t(1283),
                      size_t(1284), size_t(1285), size_t(4096)}) {
    SCOPED_TRACE(size);
    Write(fonts + "GXT.FOT", Stub(target, size));
    // The path goes in as the stub's name and comes back as the target's, so the buffer needs room
    // for a full 260 bytes.
    char path[260];
    std::strcpy(path, (fonts + "GXT.FOT").c_str());
    bool followed = FollowFotStub(path);
    EXPECT_EQ(followed, size >= 1284);
    if (followed) {
      EXPECT_EQ(std::string(path), target);
    }
  }
}

// Windows registers the faces of a collection as one value for the file, their full names
// joined by " & ": each face is found under it, by its whole full name, in either key.
TEST_F(InstalledFiles, TheFacesOfACollectionUnderOneValueForTheFile) {
  SetText(HKEY_LOCAL_MACHINE, "Gxm Gothic & Gxm PGothic & Gxm UI Gothic (TrueType)", "GXMGOTH.TTC");
  SetText(HKEY_LOCAL_MACHINE, "Gxn Serif & Gxn Serif Math (OpenType)", "GXNSERIF.OTC");
  SetText(HKEY_CURRENT_USER, "Gxu One & Gxu Two (TrueType)", "C:\\Users\\u\\GXU.TTC");
  SetText(HKEY_LOCAL_MACHINE, "Gxp Sans (TrueType)", "GXP.TTF");  // a value of the form per face
  struct Case {
    const char* full;
    FontsEntryKind kind;
    bool found;
    std::string text, valueName;
  } cases[] = {
      {"Gxm Gothic", kTT, true, "GXMGOTH.TTC", "Gxm Gothic & Gxm PGothic & Gxm UI Gothic (TrueType)"},
      {"Gxm PGothic", kTT, true, "GXMGOTH.TTC", "Gxm Gothic & Gxm PGothic & Gxm UI Gothic (TrueType)"},
      {"GXM UI GOTHIC", kTT, true, "GXMGOTH.TTC", "Gxm Gothic & Gxm PGothic & Gxm UI Gothic (TrueType)"},
      {"Gxn Serif Math", kOT, true, "GXNSERIF.OTC", "Gxn Serif & Gxn Serif Math (OpenType)"},
      {"Gxn Serif Math", kTT, true, "GXNSERIF.OTC", "Gxn Serif & Gxn Serif Math (OpenType)"},  // either suffix
      {"Gxu Two", kTT, true, "C:\\Users\\u\\GXU.TTC", "Gxu One & Gxu Two (TrueType)"},
      {"Gxm", kTT, false, "", ""},         // a part of a name is no face's name
      {"Gxm Goth", kTT, false, "", ""},
      {"Gxn Serif Math (OpenType)", kOT, false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.full);
    FontsEntryPlace place;
    Lookup got = Find(c.full, "Gxz", "Regular", c.kind, &place);
    EXPECT_EQ(got.found, c.found);
    if (!c.found) continue;
    EXPECT_EQ(got.text, c.text);
    EXPECT_EQ(got.size, c.text.size() + 1);
    EXPECT_EQ(place.valueName, c.valueName) << "the removal deletes the value where it stands";
  }
  // The value of the face's own name comes first.
  SetText(HKEY_LOCAL_MACHINE, "Gxm PGothic (TrueType)", "GXMPG.TTF");
  EXPECT_EQ(Find("Gxm PGothic", "Gxz", "Regular", kTT).text, "GXMPG.TTF");
}
