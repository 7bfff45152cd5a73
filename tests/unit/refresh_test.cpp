// The installed-state refresh with the system's enumeration scripted through the
// system-call table: which handler each listed face reaches, the recognition masks,
// the modes, entering TrueType, OpenType and Type 1 faces from their files, the
// write-back, and bad input that is skipped while the refresh goes on.
#include <gtest/gtest.h>

#include <windows.h>

#include <new>
#include <string>
#include <vector>

#include "catalogue/installed_state.h"
#include "unit/scripted_refresh.h"

using namespace scripted_refresh;

namespace {
// The profile as Windows answers it, except for one key whose reading faults.
DWORD WINAPI ProfileThrowingOnce(LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR out, DWORD size) {
  // Thrown from inside the system call, so the exception passes through the library's own code for
  // one face; other keys get the real profile's answer.
  if (std::string(key) == "Gx Throws (TrueType)") throw std::bad_alloc();
  return GetProfileStringA(section, key, fallback, out, size);
}
}  // namespace

// The strings below hold one digit per record, in the order of faces. Some records are there to be
// missed: GxRaster is listed with neither a TrueType type nor a flag, GxBold is stored at weight
// 700 but listed at 400, and GxGone is not listed at all. GxItalic must match although it is
// stored with italic 1 and listed with 255, so italic counts as zero or non-zero.
TEST_F(Refreshing, ClassifiesByFlagsAndFontTypeInTableOrder) {
  const std::vector<TestFace> faces = {
      {"GxTT", 32},   {"GxPS", 66},     {"GxOTT", 65},  {"GxT1", 17},    {"GxDev", 17},
      {"GxBoth", 32}, {"GxRaster", 32}, {"GxMM", 18},   {"GxGone", 32},  {"GxPSas18", 18},
      {"GxBold", 32, 700}, {"GxItalic", 32, 400, 1},
  };
  // The same family again in a second character set. The scripted outer walk tells families apart
  // by name and charset together, so GxTT is handed out twice and asked for twice.
  ScriptedFace secondCharset = Listed("GxTT", 4, 0x40);
  secondCharset.charset = EASTEUROPE_CHARSET;
  gListed = {Listed("GxTT", 4, 0x40),       secondCharset,
             Listed("GxPS", 2, 0x20020),    Listed("GxOTT", 4, 0x40040),
             Listed("GxT1", 1, 0x100000),   Listed("GxDev", 2, 0),
             Listed("GxBoth", 4, 0x140000), Listed("GxRaster", 1, 0),
             Listed("GxMM", 2, 0x80000),    Listed("GxPSas18", 2, 0x20000),
             Listed("GxBold", 4, 0x40, 400), Listed("GxItalic", 4, 0x40, 400, 255)};
  // Listed by record: with the manager, without it.
  const char* withManager = "111111010101";
  // Differs from the string above at records 3, 4 and 7 (GxT1, GxDev, GxMM), which only the
  // manager can vouch for. GxBoth carries the Type 1 flag too but stays 1, because its TrueType
  // side is enough. GxPSas18 stays 1 as well: its OpenType flag finds a record stored as 18.
  const char* withoutManager = "111001000101";
  struct Case {
    int32_t mode;
    bool manager;
  } cases[] = {{2, true}, {2, false}, {1, true}, {0, false}};
  // Mode 1 is the one that must leave Installed alone; 0 and 2 both rewrite it.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.manager ? " with" : " without") << " the manager");
    UseType1Manager(c.manager);
    // Each case starts from a fresh table, or flags left by the case before could pass for this
    // one's result. The manager is chosen first because Hold applies the chosen version again.
    Hold(faces, [](DatabaseImage& image) {
      for (FontRecord& r : image.records) r.Installed = (r.RecordIndex % 2) ? 1 : 0;  // as the file had them
    });
    // Record 8 is GxGone. Both strings have 0 there, so the refresh has to end with it unlisted
    // whatever was marked before.
    MarkRecordListed(8, false);
    RefreshInstalledState(c.mode);
    const char* listed = c.manager ? withManager : withoutManager;
    for (const FontRecord& r : Records()) {
      SCOPED_TRACE(r.FamilyName);
      int expected = listed[r.RecordIndex] - '0';
      EXPECT_EQ(r.SystemListed, expected);
      // In mode 1, record 0 is listed yet keeps Installed 0, and record 1 keeps its 1. In mode 2,
      // record 0 becomes 1, and record 6 stays 0 because it is not recognised.
      EXPECT_EQ(r.Installed, c.mode == 1 ? (r.RecordIndex % 2) : expected);
    }
    // GxRaster and the 400-weight GxBold match no record, but no file is registered for them
    // either, so there is nothing to enter.
    EXPECT_EQ(RefreshChangeCount(), 0u);
  }
  // Every walk lists on the one memory DC the library keeps (each Hold starts the library
  // afresh, which frees it), never on the screen's.
  EXPECT_EQ(gDCsMade - gDCsDeleted, 1);
  EXPECT_EQ(gDCsTaken, 0);
  EXPECT_FALSE(DatabaseWritten()) << "nothing was entered: no write-back";
  // Every family is asked for in each character set it is listed in.
  EXPECT_EQ(gInnerAsked.size() % 12, 0u);
  // The charset follows the slash: 0 is ANSI_CHARSET and 238 is EASTEUROPE_CHARSET. The twelve
  // listed entries are twelve different pairs, hence the multiple of 12 above.
  EXPECT_EQ(gInnerAsked[0], "GxTT/0");
  EXPECT_EQ(gInnerAsked[1], "GxTT/238");
}

// Each font takes a different route to its file: a bare name in the Fonts folder, a profile entry,
// a .FOT stub, and full paths outside the Fonts folder. Six faces are listed and five are entered.
TEST_F(Refreshing, EntersTrueTypeAndOpenTypeFacesFromTheirRegisteredFiles) {
  Place(kDejaVu, "GXDV.TTF");
  Register("DejaVu Sans (TrueType)", "GXDV.TTF");
  const std::string liberation = Place(kLiberation, "LIBSANS.TTF", folder_);
  // Written to the profile and not to the registry, so this face is found only if the lookup goes
  // on to the profile.
  WriteProfileStringA("fonts", "Liberation Sans (TrueType)", liberation.c_str());
  const std::string serif = Place(kDejaVuSerif, "GXSERIF.TTF", folder_);
  std::string stub(1400, '\0');
  // The stub is zero-filled and carries the real font's path at offset 1024, ended by the zeros
  // after it. The record must name that font, not the .FOT file.
  std::memcpy(&stub[1024], serif.c_str(), serif.size());
  ASSERT_TRUE(WriteBytes(fonts_ + "GXSERIF.FOT", stub.data(), stub.size()));
  Register("DejaVu Serif Book (TrueType)", "GXSERIF.FOT");  // the family-and-style name form
  const std::string nimbus = Place(kNimbusItalic, "NIMBUSI.OTF", folder_);
  Register("NimbusSans-Italic (OpenType)", nimbus);
  const std::string bold = Place(kDejaVuBold, "GXDVB.TTF", folder_);
  Register("DejaVu Sans Bold (TrueType)", bold);
  // A readable, registered and listed font, so it is missing from the records by rule and not
  // because a step failed.
  std::string marlett;
  ASSERT_TRUE(ReadBytes(FixturePath("sfnt\\marlett.ttf"), &marlett));
  ASSERT_TRUE(WriteBytes(fonts_ + "marlett.ttf", marlett.data(), marlett.size()));
  Register("MarLett Regular (TrueType)", "marlett.ttf");

  ScriptedFace dejavu = Listed("DejaVu Sans", 4, 0x40);
  dejavu.style = "Book";
  ScriptedFace serifFace = Listed("DejaVu Serif", 4, 0x40);
  serifFace.full = "DejaVu Serif Condensed";  // no full-name entry: found by family and style
  serifFace.style = "Book";
  // Italic arrives as 255 and the type is a device font's, so the PostScript OpenType flag
  // (0x20000) is what leads to the OpenType entry.
  ScriptedFace nimbusFace = Listed("Nimbus Sans", 2, 0x20001, 400, 255);
  nimbusFace.full = "NimbusSans-Italic";
  nimbusFace.style = "Italic";
  // Shares its family name with the first face and has the 0x40000 flag, so it must become a
  // second record, with code 65 beside the first one's 32.
  ScriptedFace boldFace = Listed("DejaVu Sans", 4, 0x40040, 700);
  boldFace.full = "DejaVu Sans Bold";
  boldFace.style = "Bold";
  ScriptedFace marlettFace = Listed("MarLett", 4, 0x40);
  gListed = {dejavu, Listed("Liberation Sans", 4, 0x40), serifFace, nimbusFace, boldFace, marlettFace};
  RefreshInstalledState(database_mode::Own);
  EXPECT_EQ(RefreshChangeCount(), 5u);
  ASSERT_EQ(Records().size(), 5u);
  EXPECT_EQ(Stored("MarLett", 32), nullptr) << "Marlett is never entered";
  struct Expect {
    const char* family;
    uint8_t code;
    std::string path;
  } expected[] = {
      {"DejaVu Sans", 32, fonts_ + "GXDV.TTF"},
      {"Liberation Sans", 32, liberation},
      {"DejaVu Serif", 32, serif},
      {"Nimbus Sans", 66, nimbus},   // as Windows flags it
      {"DejaVu Sans", 65, bold},     // NTM_TT_OPENTYPE, whatever the reader decided
  };
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.path);
    // The code is needed as well as the family, since DejaVu Sans is stored twice.
    const FontRecord* r = Stored(e.family, e.code);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->SystemListed, 1);
    EXPECT_EQ(r->Installed, 1);
    EXPECT_EQ(r->Flags & record_flags::Discarded, 0);
    // Compared without regard to case, as Windows paths are the same file in either case.
    EXPECT_EQ(lstrcmpiA(PathOf(*r).c_str(), e.path.c_str()), 0) << PathOf(*r);
  }
  // One write-back: the file holds what memory holds.
  ASSERT_TRUE(DatabaseWritten());
  EXPECT_FALSE(DatabaseModified());
  // A copy, because Records() refers to the held database itself, which the reload below replaces.
  const RecordArray held = Records();
  ASSERT_TRUE(LoadDatabase());
  ASSERT_EQ(Records().size(), held.size());
  for (size_t i = 0; i < held.size(); ++i) {
    EXPECT_EQ(Records()[i].FormatCode, held[i].FormatCode);
    EXPECT_EQ(Records()[i].Installed, 1);
    EXPECT_EQ(Records()[i].SystemListed, 0) << "never read from the file";
  }

  // The next refresh recognises them all by name, the face Windows flags NTM_TT_OPENTYPE
  // alone too (stored as 65, found by the OpenType mask after the TrueType one).
  FILETIME written = LastWriteTime(databasePath_);
  RefreshInstalledState(database_mode::Own);
  EXPECT_EQ(RefreshChangeCount(), 0u);
  // The file already exists from the first refresh, so DatabaseWritten() could not show a second
  // write; an unchanged write time does.
  FILETIME after = LastWriteTime(databasePath_);
  EXPECT_EQ(CompareFileTime(&written, &after), 0) << "no write-back";
  for (const Expect& e : expected) {
    const FontRecord* r = Stored(e.family, e.code);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Installed, 1) << e.path;
    EXPECT_EQ(r->SystemListed, 1) << e.path;
  }
}

// The listed name matches no record, so the face is traced to its file, and that file already
// belongs to a record under another name. No second record is made, SystemListed stays 0 because
// the names differ, and Installed is set even in mode 1, which otherwise leaves it alone.
TEST_F(Refreshing, SameFileUnderAnotherNameSetsInstalledOnlyInEveryMode) {
  const std::string path = Place(kDejaVu, "GXDV.TTF");
  Register("DejaVu Sans (TrueType)", "GXDV.TTF");
  gListed = {Listed("DejaVu Sans", 4, 0x40)};
  for (int32_t mode : {1, 2}) {
    SCOPED_TRACE(mode);
    // The edit fills in the path key, made by the same function as family keys, so that the record
    // can be found by its file.
    Hold({{"Gx Other Name", 32, 400, 0, 0, "Gx Other\tRegular", path}},
         [&](DatabaseImage& image) { image.records[0].FilePathKey = FamilyKey(path.c_str()); });
    RefreshInstalledState(mode);
    EXPECT_EQ(Records().size(), 1u);
    EXPECT_EQ(Records()[0].Installed, 1);
    EXPECT_EQ(Records()[0].SystemListed, 0);
    EXPECT_EQ(RefreshChangeCount(), 0u);
  }
  EXPECT_FALSE(DatabaseWritten());
}

// Eleven bad faces come first and one good face last, so the good record proves that the walk got
// past every one of them.
TEST_F(Refreshing, BadInputIsSkippedAndTheRefreshGoesOn) {
  std::string damaged;
  ASSERT_TRUE(ReadBytes(kDejaVu, &damaged));
  // Enough to begin like a font file, but with most of its data cut off.
  damaged.resize(300);
  ASSERT_TRUE(WriteBytes(fonts_ + "DAMAGED.TTF", damaged.data(), damaged.size()));
  // All zeros, so there is no path at offset 1024, and shorter than the 1400-byte stub used in the
  // test above.
  std::string shortStub(1283, '\0');
  ASSERT_TRUE(WriteBytes(fonts_ + "SHORT.FOT", shortStub.data(), shortStub.size()));
  CreateDirectoryA((folder_ + "\\AFOLDER").c_str(), nullptr);
  CreateDirectoryA((fonts_ + "BAREFOLDER").c_str(), nullptr);
  const uint32_t number = 7;
  Register("Gx Empty (TrueType)", "");
  // Longer than MAX_PATH (260), so it cannot be taken as an ordinary path.
  Register("Gx Long (TrueType)", std::string(300, 'l'));
  // The size is given because Register would otherwise add one for a terminating zero and store
  // five bytes for a four-byte number.
  Register("Gx Number (TrueType)", std::string(reinterpret_cast<const char*>(&number), 4), REG_DWORD, 4);
  Register("Gx Damaged (TrueType)", "DAMAGED.TTF");
  Register("Gx Short (TrueType)", "SHORT.FOT");
  Register("Gx Vanished (TrueType)", folder_ + "\\VANISHED.TTF");
  Register("Gx BareFolder (TrueType)", "BAREFOLDER");
  WriteProfileStringA("fonts", "Gx Folder (TrueType)", (folder_ + "\\AFOLDER").c_str());
  WriteProfileStringA("fonts", "Gx Missing (TrueType)", (folder_ + "\\MISSING.TTF").c_str());
  // The file named here is a good one; the fault while the entry is read is what stops this face.
  // It has no registry entry, so the lookup gets as far as the profile.
  WriteProfileStringA("fonts", "Gx Throws (TrueType)", "GXDV.TTF");
  Place(kDejaVu, "GXDV.TTF");
  Register("DejaVu Sans (TrueType)", "GXDV.TTF");
  gListed.clear();
  for (const char* name : {"Gx Empty", "Gx Long", "Gx Number", "Gx Damaged", "Gx Short", "Gx Vanished",
                           "Gx BareFolder", "Gx Folder", "Gx Missing", "Gx Throws", "Gx Unknown"})
    gListed.push_back(Listed(name, 4, 0x40));
  gListed.push_back(Listed("DejaVu Sans", 4, 0x40));
  // A fault while one face is handled ends that face only.
  SyscallOverride<decltype(Sys.GetProfileStringA)> throwing(Sys.GetProfileStringA, &ProfileThrowingOnce);

  RefreshInstalledState(database_mode::Own);
  ASSERT_EQ(Records().size(), 1u);
  EXPECT_STREQ(Records()[0].FamilyName, "DejaVu Sans");
  EXPECT_EQ(Records()[0].SystemListed, 1);
  ASSERT_TRUE(DatabaseWritten());
  // The write-back comes after the fault, so a clean load shows that the fault did not leave a
  // half-written file.
  ASSERT_TRUE(LoadDatabase()) << "the database file is complete";
  EXPECT_EQ(Records().size(), 1u);
  EXPECT_EQ(gDCsMade - gDCsDeleted, 1) << "the one listing DC is still held, none other lost to the fault";
}

namespace {
HDC WINAPI NoMemoryDC(HDC) { return nullptr; }
}  // namespace

// Where no memory DC can be made, each walk lists on the screen's DC and gives it back.
TEST_F(Refreshing, WithoutAMemoryDCTheWalkListsOnTheScreensDC) {
  // The face is recognised by name alone, so the file in this path need not exist.
  Hold({{"GxKnown", 32, 400, 0, 0, "", "C:\\F\\known.ttf"}});
  gListed = {Listed("GxKnown", 4, 0x40)};
  SyscallOverride<decltype(Sys.CreateCompatibleDC)> noMemoryDC(Sys.CreateCompatibleDC, &NoMemoryDC);
  // The second round shows that the screen's DC is not kept between refreshes as the memory DC is:
  // each round adds exactly one take and one release.
  for (int round = 1; round <= 2; ++round) {
    RefreshInstalledState(database_mode::Own);
    EXPECT_EQ(Records()[0].SystemListed, 1) << round;
    EXPECT_EQ(gDCsTaken, round);
    EXPECT_EQ(gDCsReleased, round);
  }
}

TEST_F(Refreshing, RefusedFilesAreReadAgainOnlyOnceTheyChange) {
  std::string bytes;
  ASSERT_TRUE(ReadBytes(kDejaVu, &bytes));
  const std::string path = fonts_ + "GXBROKEN.TTF";
  // The first 200 bytes only, so the reader opens the file and refuses it.
  ASSERT_TRUE(WriteBytes(path, bytes.data(), 200));
  Register("DejaVu Sans (TrueType)", "GXBROKEN.TTF");
  gListed = {Listed("DejaVu Sans", 4, 0x40)};
  RefreshInstalledState(database_mode::Own);
  EXPECT_TRUE(Records().empty());
  EXPECT_EQ(OpensOf(path), 1);
  // The face stays listed and registered, so each of these refreshes has the same reason to try
  // the file again; only the remembered refusal holds the count at 1.
  for (int i = 0; i < 3; ++i) RefreshInstalledState(database_mode::Own);
  EXPECT_EQ(OpensOf(path), 1) << "an unchanged refused file is not read again";
  // Repaired: a different size, so it is read at the next refresh and entered.
  ASSERT_TRUE(WriteBytes(path, bytes.data(), bytes.size()));
  RefreshInstalledState(database_mode::Own);
  EXPECT_EQ(OpensOf(path), 2);
  ASSERT_EQ(Records().size(), 1u);
  EXPECT_EQ(Records()[0].SystemListed, 1);
}

// --- Type 1 faces through the atmlib.dll double --------------------------------------

class RefreshingWithType1Manager : public Refreshing {
 protected:
  // Runs after the base constructor, which has already made folder_ and held an empty database
  // without the manager. UseType1Manager also stores the version, so a later Hold keeps it.
  void SetUp() override {
    UseType1Manager(true);
    log_ = folder_ + "\\atm.log";
    SetEnvironmentVariableA("ATMLIB_LOG", log_.c_str());
  }
  std::string Copy(const char* fixture, const std::string& as) {
    return Place(FixturePath(std::string("type1\\") + fixture), as, folder_);
  }
  // Returns the arguments of each path query in call order. The 17 skipped characters are the
  // function name and its space, so a line ending in "Gxone" 0x0 gives just that part. A last line
  // without a newline is taken to the end of the text and stops the loop.
  std::vector<std::string> PathQueries() {
    std::string text;
    ReadBytes(log_, &text);
    std::vector<std::string> lines;
    size_t at = 0;
    while ((at = text.find("ATMGetFontPathsA ", at)) != std::string::npos) {
      size_t end = text.find('\n', at);
      lines.push_back(text.substr(at + 17, end - at - 17));
      at = end;
    }
    return lines;
  }
  std::string log_;
};

TEST_F(RefreshingWithType1Manager, EntersType1FacesFromTheManagersPaths) {
  // The three faces use copies of the same two fixtures, so their records share one family name
  // and are told apart by format code alone.
  const std::string pfm = Copy("monotype.pfm", "GXPLAIN.PFM"), pfb = Copy("plain.pfb", "GXPLAIN.PFB");
  const std::string pssPfm = Copy("monotype.pfm", "GXPSS.PFM"), pss = Copy("plain.pfb", "GXPSS.PSS");
  const std::string extra = folder_ + "\\GXPSS.EXT";
  ASSERT_TRUE(WriteBytes(extra, "x", 1));
  const std::string mmPfm = Copy("monotype.pfm", "GXMM.PFM"), mmPfb = Copy("plain.pfb", "GXMM.PFB");
  const std::string mmm = folder_ + "\\GXMM.MMM";
  ASSERT_TRUE(WriteBytes(mmm, "mm", 2));
  const std::string script = "Gxone|0|" + pfb + "|" + pfm + "|;" +      //
                             "Gxtwo|2|" + pss + "|" + pssPfm + "|" + extra + ";" +  //
                             "Gxthree|0|" + mmPfb + "||" + mmm + ";" +   //
                             "Gxfour|3|" + pfb + "||;";                  // outline alone
  SetEnvironmentVariableA("ATMLIB_FONTPATHS", script.c_str());
  // The weights sit on either side of the bold limit: 551 is asked for with style 0x2, 550 with
  // 0x0. Weight 700 with italic gives 0x3, bold and italic together.
  gListed = {Listed("Gxone", 1, 0x100000), Listed("Gxtwo", 1, 0x100000, 551), Listed("Gxthree", 2, 0x80000, 550),
             Listed("Gxfour", 2, 0, 700, 1), Listed("Gxfive", 1, 0x100000)};

  RefreshInstalledState(database_mode::Own);
  // All five are asked for, once each and in listing order, but only three are entered: Gxfour
  // adds no record, and the manager has no paths for Gxfive.
  EXPECT_EQ(PathQueries(), (std::vector<std::string>{"\"Gxone\" 0x0", "\"Gxtwo\" 0x2", "\"Gxthree\" 0x0",
                                                     "\"Gxfour\" 0x3", "\"Gxfive\" 0x0"}));
  EXPECT_EQ(RefreshChangeCount(), 3u);
  ASSERT_EQ(Records().size(), 3u);
  struct Expect {
    uint8_t code;
    // Gxone and Gxtwo are listed with the same type and flags, so 17 against 20 comes from the
    // manager's paths. For 18 the script leaves the metrics path empty, yet GXMM.PFM is expected:
    // it is found beside the outline.
    std::string metrics, outline;
  } expected[] = {{17, pfm, pfb}, {20, pssPfm, pss}, {18, mmPfm, mmPfb}};
  for (const Expect& e : expected) {
    SCOPED_TRACE(int(e.code));
    // The family comes from the font's own files; the listed names were Gxone, Gxtwo and Gxthree.
    const FontRecord* r = Stored("Gxtype Serif", e.code);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->SystemListed, 1);
    EXPECT_EQ(r->Installed, 1);
    char file[260], outline[260];
    RecordPaths(r->RecordIndex, file, outline, nullptr);
    EXPECT_EQ(lstrcmpiA(file, e.metrics.c_str()), 0) << file;
    EXPECT_EQ(lstrcmpiA(outline, e.outline.c_str()), 0) << outline;
  }
  EXPECT_TRUE(DatabaseWritten());
}

TEST_F(RefreshingWithType1Manager, WithoutTheManagerNoType1FaceIsAskedFor) {
  UseType1Manager(false);
  // The double has an answer ready, so an empty query log means that the question was never asked.
  SetEnvironmentVariableA("ATMLIB_FONTPATHS", "Gxone|0|C:\\x.pfb|C:\\x.pfm|");
  gListed = {Listed("Gxone", 1, 0x100000), Listed("Gxdevice", 2, 0)};
  RefreshInstalledState(database_mode::Own);
  EXPECT_TRUE(PathQueries().empty());
  EXPECT_TRUE(Records().empty());
}

// Each round starts from the flags the round before left. In the second, GxA must drop to 0, GxB
// stay at 1 and GxC rise to 1; the empty third round must clear everything.
TEST_F(Refreshing, EveryRefreshClearsWhatTheSystemNoLongerLists) {
  Hold({{"GxA", 32}, {"GxB", 32}, {"GxC", 66}, {"GxD", 32, 700}});
  const std::vector<std::vector<ScriptedFace>> rounds = {
      {Listed("GxA", 4, 0x40), Listed("GxB", 4, 0x40)},
      {Listed("GxB", 4, 0x40), Listed("GxC", 2, 0x20020)},
      {},
      {Listed("GxD", 4, 0x40, 700), Listed("GxA", 4, 0x40)},
      {Listed("GxD", 4, 0x40, 700)},
  };
  const char* expected[] = {"1100", "0110", "0000", "1001", "0001"};
  for (size_t n = 0; n < rounds.size(); ++n) {
    SCOPED_TRACE(n);
    gListed = rounds[n];
    RefreshInstalledState(database_mode::Own);
    for (const FontRecord& r : Records()) {
      EXPECT_EQ(r.SystemListed, expected[n][r.RecordIndex] - '0') << r.FamilyName;
      EXPECT_EQ(r.Installed, expected[n][r.RecordIndex] - '0') << r.FamilyName;
    }
  }
  // Installed set through the database's accessors between two refreshes (as an
  // installer does) is cleared by the next one when the system does not list the face.
  SetInstalledByLibrary(0, 1);
  // The lookup gives index 1, so both records changed here are ones the last round did not list.
  SetInstalledByLibrary(FindFace("GxB", 32, 400, 0), 1);
  RefreshInstalledState(database_mode::Own);
  EXPECT_EQ(Records()[0].Installed, 0);
  EXPECT_EQ(Records()[1].Installed, 0);
  // gListed still holds the last round, so GxD is listed again and keeps its flag.
  EXPECT_EQ(Records()[3].Installed, 1);
  // A reload brings the file's flags back; the next refresh clears them all.
  gListed.clear();
  // Set before the write so that the file itself carries Installed for GxC; the check after the
  // reload makes sure there is something to clear.
  SetInstalledByLibrary(2, 1);
  ASSERT_EQ(WriteDatabase(), 0);
  ASSERT_TRUE(LoadDatabase());
  ASSERT_EQ(Records()[2].Installed, 1);
  RefreshInstalledState(database_mode::Own);
  for (const FontRecord& r : Records()) EXPECT_EQ(r.Installed, 0) << r.FamilyName;
}
