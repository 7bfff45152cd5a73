// gxDeletePartialDBFont: one face out of the library's own database, checked in the file.
#include <gtest/gtest.h>

#include "common/wine_paths.h"
#include "dll/fdb_bytes.h"
#include "dll/library.h"
#include "dll/machine.h"

namespace {
// The Type 1 face stands last here although its format, 17, is the lowest, so a rewritten file
// that lists it first has been sorted and not merely shortened. Only the two TrueType names carry
// a tab and a style name.
const std::vector<StoredFace> kFaces = {
    {"Zorbat", 32, 400, 0, "Zorbat Regular\tRegular", "C:\\fonts\\zorbat.ttf"},
    {"Zorbat", 32, 700, 0, "Zorbat Bold\tBold", "C:\\fonts\\zorbatb.ttf"},
    {"Zorbat", 17, 400, 1, "Zorbat-Italic", "C:\\psfonts\\pfm\\zorbati.pfm"},
};

// EXPECT is used because a fatal assertion cannot stand in a function that returns a value. Bytes
// shorter than a header still parse, to a result with ok false and no faces.
ParsedDatabase ReadOwnDatabase() {
  std::string bytes;
  EXPECT_TRUE(ReadBytes(OwnDatabasePath(), &bytes));
  return ParseDatabaseBytes(bytes);
}

// The Library lives for this one call only. Tests that need two calls on the same loaded library
// hold their own Library instead.
int Delete(const char* family, unsigned mask, unsigned weight, unsigned italic) {
  Library lib;
  return lib.Get<gxDeletePartialDBFontFn>("gxDeletePartialDBFont")(family, mask, weight, italic);
}

void InstallOwnDatabase(const std::vector<StoredFace>& faces) {
  std::string bytes = BuildDatabase(faces);
  ASSERT_TRUE(WriteBytes(OwnDatabasePath(), bytes.data(), bytes.size()));
}
}  // namespace

TEST(DeletePartialDBFont, RemovesExactlyTheFaceAndRewritesTheFile) {
  InstallOwnDatabase(kFaces);
  // Mask 255 admits both 32 and 17, so the weight alone singles out the bold face. The upper-case
  // name also shows that the stored case does not matter.
  ASSERT_EQ(Delete("ZORBAT", 255, 700, 0), 0);
  ParsedDatabase db = ReadOwnDatabase();
  ASSERT_TRUE(db.ok);
  ASSERT_EQ(db.faces.size(), 2u);
  // Sorted: the Type 1 face (17) before the TrueType face (32), renumbered from 0.
  EXPECT_EQ(db.faces[0].format, 17);
  EXPECT_EQ(db.faces[0].path, "C:\\psfonts\\pfm\\zorbati.pfm");
  EXPECT_EQ(db.faces[1].names, "Zorbat Regular\tRegular");
  EXPECT_EQ(db.faces[0].recordIndex, 0);
  EXPECT_EQ(db.faces[1].recordIndex, 1);
  // One leading zero byte, then each string with its terminator: 1 + 14 + 27 + 23 + 20 = 85 bytes.
  // A leftover string of the deleted bold face would make the block larger.
  EXPECT_EQ(db.stringBlockSize, 1 + db.faces[0].names.size() + 1 + db.faces[0].path.size() + 1 +
                                    db.faces[1].names.size() + 1 + db.faces[1].path.size() + 1)
      << "the string block holds only the live strings";
  EXPECT_EQ(GetFileAttributesA((OwnDatabasePath().substr(0, OwnDatabasePath().size() - 4) + ".bak").c_str()),
            INVALID_FILE_ATTRIBUTES)
      << "no backup remains after a successful write-back";
}

// A face matches when its format shares a bit with the low byte of the mask: 16 & 17 is 16, while
// 64 & 17 is 0.
TEST(DeletePartialDBFont, MatchesFormatMaskWeightAndItalic) {
  struct Case {
    unsigned mask, weight, italic;
    int result;
  } cases[] = {
      {16, 400, 0, -2},   // the Type 1 face is italic
      {16, 400, 9, 0},    // any non-zero italic value means italic
      {64, 400, 1, -2},   // 64 does not share a bit with 17
      {0x111, 400, 1, 0}, // only the low 8 bits of the mask count (0x11)
      {32, 401, 0, -2},   // weights compare exactly
  };
  for (const Case& c : cases) {
    // Two of the cases delete the same Type 1 face, so each case needs a fresh file; otherwise the
    // second would return -2.
    InstallOwnDatabase(kFaces);
    EXPECT_EQ(Delete("Zorbat", c.mask, c.weight, c.italic), c.result)
        << "mask " << c.mask << " weight " << c.weight << " italic " << c.italic;
  }
}

TEST(DeletePartialDBFont, UnknownOrOverlongFamilyIsNoMatch) {
  InstallOwnDatabase(kFaces);
  EXPECT_EQ(Delete("Nope", 255, 400, 0), -2);
  EXPECT_EQ(Delete("ZorbatZorbatZorbatZorbatZorbatZor", 255, 400, 0), -2);  // 33 characters
  EXPECT_EQ(ReadOwnDatabase().faces.size(), 3u);
}

TEST(DeletePartialDBFont, RefusedForTheSharedDatabase) {
  std::string folder = MakeTempFolder("shared");
  std::string bytes = BuildDatabase(kFaces);
  ASSERT_TRUE(WriteBytes(folder + "\\Glyphex.fdb", bytes.data(), bytes.size()));
  SetDataPath(folder + "\\");
  // This face is in the file, so -12 reports the refusal and not a missing match.
  EXPECT_EQ(Delete("Zorbat", 255, 400, 0), -12);
  std::string after;
  ASSERT_TRUE(ReadBytes(folder + "\\Glyphex.fdb", &after));
  EXPECT_EQ(after, bytes) << "the shared database is left as it was";
}

TEST(DeletePartialDBFont, DeletedDatabaseFileGivesMinusFive) {
  InstallOwnDatabase(kFaces);
  Library lib;
  auto del = lib.Get<gxDeletePartialDBFontFn>("gxDeletePartialDBFont");
  // The miss proves that the database was loaded while its file still existed. The next call asks
  // for a face that was in it, so -5 can only come from the vanished file.
  ASSERT_EQ(del("Nope", 255, 400, 0), -2);
  ASSERT_TRUE(DeleteFileA(OwnDatabasePath().c_str()));
  EXPECT_EQ(del("Zorbat", 255, 400, 0), -5);
}

TEST(DeletePartialDBFont, ReloadsADatabaseChangedByAnotherWriter) {
  InstallOwnDatabase(kFaces);
  Library lib;
  auto del = lib.Get<gxDeletePartialDBFontFn>("gxDeletePartialDBFont");
  ASSERT_EQ(del("Nope", 255, 400, 0), -2);
  // Another process replaces the file with one that holds a new family.
  std::vector<StoredFace> other = kFaces;
  other.push_back({"Quillon", 32, 400, 0, "Quillon\tRegular", "C:\\fonts\\quillon.ttf"});
  std::string bytes = BuildDatabase(other);
  ASSERT_TRUE(WriteBytes(OwnDatabasePath(), bytes.data(), bytes.size()));
  // The time is set after the write, which would otherwise stamp the file with the current time. A
  // reload that looked only for newer files would miss this one and return -2 for Quillon.
  SetLastWriteTime(OwnDatabasePath(), FILETIME{0x10000000, 0x01D00000});  // an older time counts too
  EXPECT_EQ(del("Quillon", 32, 400, 0), 0);
  EXPECT_EQ(ReadOwnDatabase().faces.size(), 3u);
}

TEST(DeletePartialDBFont, SharedDatabaseThatBecomesReadableIsLoadedWhileTheModeStaysZero) {
  std::string folder = MakeTempFolder("shared");
  // 300 bytes are more than a header needs, but its fields all read 0x78787878, so the file fails
  // by its content and not by its length.
  std::string junk(300, 'x');
  ASSERT_TRUE(WriteBytes(folder + "\\Glyphex.fdb", junk.data(), junk.size()));
  SetDataPath(folder + "\\");
  Library lib;
  auto del = lib.Get<gxDeletePartialDBFontFn>("gxDeletePartialDBFont");
  ASSERT_EQ(lib.Get<gxGetCapabilitiesFn>("gxGetCapabilities")(nullptr), 0);
  EXPECT_EQ(del("Zorbat", 255, 400, 0), -5) << "the shared file cannot be loaded";
  std::string bytes = BuildDatabase(kFaces);
  ASSERT_TRUE(WriteBytes(folder + "\\Glyphex.fdb", bytes.data(), bytes.size()));
  EXPECT_EQ(del("Zorbat", 255, 400, 0), -12) << "the check now loads the file; deleting still needs mode 2";
  EXPECT_EQ(lib.Get<gxGetCapabilitiesFn>("gxGetCapabilities")(nullptr), 0);
}
