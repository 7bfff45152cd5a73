// Entering described faces: the file's stamp, the drive kinds, the keys, update of the
// record with the same full name and format, append, and failures that store nothing.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/library_state.h"
#include "common/wine_paths.h"
#include "db/enter_record.h"
#include "db/font_database.h"
#include "db/database_image.h"
#include "unit/held_database.h"
#include "sys/syscalls.h"

namespace {
// --- a scripted file system: every directory search finds gEntry -------------------
WIN32_FIND_DATAA gEntry;
// What GetDriveType will answer for every root until a test changes it.
UINT gDriveType = DRIVE_FIXED;
// The root given to the latest drive-type query, so a test can check which part of a path was
// asked about.
std::string gAskedRoot;
std::string gRemoteName;  // empty: the drive is not connected
// An arbitrary value that is neither null nor INVALID_HANDLE_VALUE, so callers take the search as
// successful. CloseScripted accepts no other handle.
HANDLE const kFakeFind = reinterpret_cast<HANDLE>(0x5150);

// The name is ignored, so any described path counts as an existing file and the tests need nothing
// on disk.
HANDLE WINAPI FindScripted(LPCSTR, LPWIN32_FIND_DATAA entry) {
  *entry = gEntry;
  return kFakeFind;
}
BOOL WINAPI CloseScripted(HANDLE h) { return h == kFakeFind; }
UINT WINAPI DriveScripted(LPCSTR root) {
  gAskedRoot = root;
  return gDriveType;
}
// The device name is ignored: one remote name serves every drive letter. As with the real call,
// the terminator must fit too, so a name of 10 characters needs a size of 11. The needed size is
// not written back.
DWORD WINAPI ConnectionScripted(LPCSTR device, LPSTR remote, LPDWORD size) {
  if (gRemoteName.empty()) return ERROR_NOT_CONNECTED;
  if (gRemoteName.size() + 1 > *size) return ERROR_MORE_DATA;
  std::strcpy(remote, gRemoteName.c_str());
  return NO_ERROR;
}

// The overrides are members, so the scripted calls are tied to the lifetime of this object. A test
// that needs the real file system either creates none or closes its scope first.
class ScriptedFiles {
 public:
  ScriptedFiles()
      : find_(Sys.FindFirstFileA, &FindScripted),
        close_(Sys.FindClose, &CloseScripted),
        drive_(Sys.GetDriveTypeA, &DriveScripted),
        connection_(Sys.WNetGetConnectionA, &ConnectionScripted) {
    // The scripted answers are globals shared by all tests here, so each new object resets them. A
    // test must therefore set its own answers after constructing it.
    std::memset(&gEntry, 0, sizeof gEntry);
    gDriveType = DRIVE_FIXED;
    gRemoteName.clear();
    gAskedRoot.clear();
  }

 private:
  SyscallOverride<decltype(Sys.FindFirstFileA)> find_;
  SyscallOverride<decltype(Sys.FindClose)> close_;
  SyscallOverride<decltype(Sys.GetDriveTypeA)> drive_;
  SyscallOverride<decltype(Sys.WNetGetConnectionA)> connection_;
};

// An empty database, held as a loaded file.
void FreshDatabase(size_t fillerRecords = 0) {
  // The string block starts with a single zero byte, which puts the first stored string at offset
  // 1. The fillers have format 0 and no full name, so a described face does not match them and is
  // appended behind them.
  DatabaseImage image;
  image.strings.assign(1, 0);
  FontRecord filler = {};
  std::strcpy(filler.FamilyName, "Fill");
  filler.FamilyKey = FamilyKey("Fill");
  image.records.assign(fillerRecords, filler);
  HoldImage(image);
}

// The tests index the array afresh after entering another record and do not use an element
// reference across an append.
const RecordArray& Records() { return HeldImage().records; }
const StringBlock& Strings() { return HeldImage().strings; }

// The linear walk the lookups must agree with: the first record, in array order, that is
// not deleted or hidden and has the family key, weight 400, upright, in code 32.
long LinearFindFace(const char* family) {
  // Comparing keys instead of names makes the walk ignore letter case, as the lookups do.
  uint32_t key = FamilyKey(family);
  for (size_t i = 0; i < Records().size(); ++i) {
    const FontRecord& r = Records()[i];
    if (r.FamilyKey == key && !(r.Flags & record_flags::Hidden) && r.FormatCode == 32 && r.Weight == 400 &&
        r.Italic == 0)
      return long(i);
  }
  return kNoRecord;
}

// Builds a description with weight 400 and with the keys, stamp, index and flags left at zero for
// the entry code to fill. The copies stop one short of each buffer, so the zeroed last byte ends
// even a cut-off text.
FontFileRecord Described(const char* family, uint8_t code, const char* full, const char* style,
                         const std::string& path, const std::string& outline = "") {
  FontFileRecord d = {};
  std::strncpy(d.Record.FamilyName, family, 31);
  d.Record.FormatCode = code;
  d.Record.Weight = 400;
  std::strncpy(d.FullName, full, 63);
  std::strncpy(d.StyleName, style, 31);
  std::strncpy(d.FilePath, path.c_str(), 259);
  std::strncpy(d.OutlinePath, outline.c_str(), 259);
  return d;
}

// NamesLength counts the terminator, hence the minus one. A TrueType record holds full name, tab
// and style: "Gara Bold", a tab and "Bold" make 14 characters and a stored length of 15.
std::string Names(const FontRecord& r) {
  return std::string(reinterpret_cast<const char*>(&Strings()[r.StringOffset]), r.NamesLength - 1);
}
// The path lies directly behind the terminator of the names, so one offset and two lengths locate
// both strings.
std::string StoredPath(const FontRecord& r) {
  return std::string(reinterpret_cast<const char*>(&Strings()[r.StringOffset + r.NamesLength]),
                     r.PathLength - 1);
}
}  // namespace

TEST(EnterRecord, SameFaceTwiceLeavesOneRecordAndAppendsItsStringsAgain) {
  ScriptedFiles files;
  FreshDatabase();
  FontFileRecord a = Described("Gara", 32, "Gara Bold", "Bold", "C:\\F\\GARAB.TTF");
  ASSERT_EQ(EnterFontRecord(&a), 0);
  // The first byte, then 14 characters of names and 14 of path, each with a terminator: 31 bytes
  // in all.
  EXPECT_EQ(Strings().size(), 1u + 15 + 15);
  EXPECT_TRUE(DatabaseModified());
  FontFileRecord again = Described("Gara", 32, "Gara Bold", "Bold", "C:\\F\\GARAB2.TTF");
  // A changed weight shows that the second entry replaces the record's fields, and does not just
  // find the face and leave it.
  again.Record.Weight = 700;
  ASSERT_EQ(EnterFontRecord(&again), 0);
  ASSERT_EQ(Records().size(), 1u);
  const FontRecord& r = Records()[0];
  EXPECT_EQ(r.Weight, 700);
  EXPECT_EQ(Names(r), "Gara Bold\tBold");
  EXPECT_EQ(r.NamesLength, 15);
  EXPECT_EQ(StoredPath(r), "C:\\F\\GARAB2.TTF");
  // The update adds 15 bytes of names and 16 of path behind the old 31, giving 62. The record's
  // offset moves to the new strings and nothing refers to the first pair any longer.
  EXPECT_EQ(Strings().size(), 1u + 15 + 15 + 15 + 16) << "the old strings stay until the write-back";
  // The position is reported back in the caller's description.
  EXPECT_EQ(again.Record.RecordIndex, 0);

  // Another format with the same full name is another face.
  FontFileRecord otf = Described("Gara", 65, "Gara Bold", "Bold", "C:\\F\\GARAB.OTF");
  ASSERT_EQ(EnterFontRecord(&otf), 0);
  ASSERT_EQ(Records().size(), 2u);
  EXPECT_EQ(otf.Record.RecordIndex, 1);
  EXPECT_EQ(Names(Records()[1]), "Gara Bold") << "only TrueType stores the style name";
}

TEST(EnterRecord, KeysStampAndFlagsAsStored) {
  ScriptedFiles files;
  FreshDatabase();
  gEntry.dwFileAttributes = 0x20;
  gEntry.ftCreationTime = {0x89ABCDEF, 0x01D00000};
  // If these two words were counted they would add minus 2 modulo 2^32, and the stamp would come
  // out different.
  gEntry.ftLastAccessTime = {0xFFFFFFFF, 0xFFFFFFFF};  // never counted
  gEntry.ftLastWriteTime = {0x12345678, 0x01D10000};
  gEntry.nFileSizeHigh = 0;
  gEntry.nFileSizeLow = 0x00031000;
  // The words add up to 0x9F843487. Folding adds the upper half 0x9F84 to the lower half 0x3487,
  // which gives the stamp 0xD40B.
  uint32_t s = 0x20u + 0x89ABCDEFu + 0x01D00000u + 0x12345678u + 0x01D10000u + 0x00031000u;
  uint16_t stamp = static_cast<uint16_t>(s + (s >> 16));

  FontFileRecord d = Described("Myri", 17, "Myriad-Roman", "", "C:\\PS\\PFM\\MYRI.PFM", "C:\\PS\\MYRI.PFB");
  // A mix of bits that must be dropped and one, 0x01, that must survive. The drive bit is wrong
  // for a fixed drive, so it has to be worked out again and not merely added to.
  d.Record.Flags = record_flags::Discarded | record_flags::Hidden | 0x01 | record_flags::OnNetworkDrive;
  d.Record.Installed = 1;
  ASSERT_EQ(EnterFontRecord(&d), 0);
  const FontRecord& r = Records()[0];
  EXPECT_EQ(r.FileStamp, stamp);
  // The expected keys are taken from texts in another letter case, so these checks also hold the
  // key function to ignoring case.
  EXPECT_EQ(r.FamilyKey, FamilyKey("myri"));
  EXPECT_EQ(r.FullNameKey, FamilyKey("MYRIAD-ROMAN"));
  EXPECT_EQ(r.FilePathKey, FamilyKey("c:\\ps\\pfm\\myri.pfm"));
  // The parent-folder bit was not in the description. It comes from comparing the two paths: the
  // metrics file is in C:\PS\PFM and the outline one level up in C:\PS.
  EXPECT_EQ(r.Flags, 0x01 | record_flags::OutlineInParentFolder) << "discarded, hidden and the old drive bit cleared";
  EXPECT_EQ(r.Installed, 1) << "the description's other fields are stored as they are";
  EXPECT_EQ(gAskedRoot, "C:\\");
  // Comparing whole records as bytes covers the computed stamp, keys, offset and lengths as well
  // as the fields the caller supplied.
  EXPECT_EQ(std::memcmp(&r, &d.Record, sizeof r), 0) << "the caller sees what was stored";

  // An outline beside the metrics file, in another letter case: no parent-folder flag.
  FontFileRecord beside = Described("Myri", 18, "Myriad-MM", "", "C:\\PS\\PFM\\MYRIMM.PFM", "c:\\ps\\pfm\\MYRIMM.PFB");
  // The flag is set beforehand, so the test fails if the entry only sets it and does not clear it
  // when the folders agree.
  beside.Record.Flags = record_flags::OutlineInParentFolder;
  ASSERT_EQ(EnterFontRecord(&beside), 0);
  EXPECT_EQ(Records()[1].Flags & record_flags::OutlineInParentFolder, 0);
  // Changing nothing but the size changes the stamp.
  gEntry.nFileSizeLow += 1;
  // The copy keeps the full name and format of record 0, so it updates that record and the count
  // stays at two. One more byte of size moves the stamp from 0xD40B to 0xD40C.
  FontFileRecord grown = d;
  ASSERT_EQ(EnterFontRecord(&grown), 0);
  EXPECT_NE(Records()[0].FileStamp, stamp);
  EXPECT_EQ(Records().size(), 2u);
}

TEST(EnterRecord, DriveKinds) {
  ScriptedFiles files;
  // Each row gives a path and the two system answers, then the drive bits and the path expected in
  // the record. A path that begins with two backslashes counts as a network path whatever the
  // drive type says, and so does a bare file name. A remote drive without a connection keeps its
  // letter but still gets the network bit.
  struct Case {
    const char* path;
    UINT driveType;
    const char* remote;
    uint8_t flags;
    const char* stored;
  } cases[] = {
      {"A:\\GARA.TTF", DRIVE_REMOVABLE, "", record_flags::OnRemovableDrive, "A:\\GARA.TTF"},
      {"D:\\FONTS\\GARA.TTF", DRIVE_CDROM, "", record_flags::OnRemovableDrive, "D:\\FONTS\\GARA.TTF"},
      {"C:\\FONTS\\GARA.TTF", DRIVE_FIXED, "", 0, "C:\\FONTS\\GARA.TTF"},
      {"C:\\FONTS\\GARA.TTF", DRIVE_RAMDISK, "", 0, "C:\\FONTS\\GARA.TTF"},
      {"Z:\\Type1\\Gara.ttf", DRIVE_REMOTE, "\\\\srv\\fonts", record_flags::OnNetworkDrive,
       "\\\\srv\\fonts\\Type1\\Gara.ttf"},
      {"Z:\\Type1\\Gara.ttf", DRIVE_REMOTE, "", record_flags::OnNetworkDrive, "Z:\\Type1\\Gara.ttf"},
      {"\\\\srv\\fonts\\GARA.TTF", DRIVE_FIXED, "\\\\other", record_flags::OnNetworkDrive, "\\\\srv\\fonts\\GARA.TTF"},
      {"GARA.TTF", DRIVE_FIXED, "", record_flags::OnNetworkDrive, "GARA.TTF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Every row starts from an empty database, since all of them describe the same face and the
    // checks read record 0.
    FreshDatabase();
    gDriveType = c.driveType;
    gRemoteName = c.remote;
    FontFileRecord d = Described("Gara", 32, "Gara", "Regular", c.path);
    // Both drive bits are set on the way in, so each row also proves that the bits that do not
    // apply are cleared.
    d.Record.Flags = record_flags::OnRemovableDrive | record_flags::OnNetworkDrive;
    ASSERT_EQ(EnterFontRecord(&d), 0);
    const FontRecord& r = Records()[0];
    EXPECT_EQ(r.Flags & (record_flags::OnRemovableDrive | record_flags::OnNetworkDrive), c.flags);
    EXPECT_EQ(StoredPath(r), c.stored);
    EXPECT_EQ(r.FilePathKey, FamilyKey(c.stored)) << "the path key is taken after the UNC form";
  }
}

TEST(EnterRecord, NetworkPathsOfEveryFileOfAType1Face) {
  ScriptedFiles files;
  FreshDatabase();
  gDriveType = DRIVE_REMOTE;
  gRemoteName = "\\\\srv\\ps";
  // All three files are on the mapped drive. The remote name replaces just the two characters
  // "Y:", so the rest of each path, from the backslash on, is kept.
  FontFileRecord d = Described("Myri", 18, "Myriad-MM", "", "Y:\\PFM\\MYRI.PFM", "Y:\\MYRI.PFB");
  std::strcpy(d.MultipleMasterPath, "Y:\\PFM\\MYRI.MMM");
  ASSERT_EQ(EnterFontRecord(&d), 0);
  // The conversion is done in the caller's description, not just in the stored strings.
  EXPECT_STREQ(d.FilePath, "\\\\srv\\ps\\PFM\\MYRI.PFM");
  EXPECT_STREQ(d.OutlinePath, "\\\\srv\\ps\\MYRI.PFB");
  EXPECT_STREQ(d.MultipleMasterPath, "\\\\srv\\ps\\PFM\\MYRI.MMM");
  // A remote form too long for a path keeps the drive letter.
  char path[260];
  // This path has 249 characters. Replacing "Y:" with the 31-character share name would make 278,
  // more than the 259 a 260-byte buffer holds beside the terminator.
  std::string deep = "Y:\\" + std::string(240, 'd') + "\\X.PFM";
  std::strcpy(path, deep.c_str());
  gRemoteName = "\\\\server-with-a-long-name\\share";
  ToUncPath(path);
  EXPECT_EQ(std::string(path), deep);
}

TEST(EnterRecord, EmptyFullNameAndStrings) {
  ScriptedFiles files;
  FreshDatabase();
  FontFileRecord d = Described("Gara", 17, "", "", "C:\\PS\\GARA.PFM", "C:\\PS\\GARA.PFB");
  ASSERT_EQ(EnterFontRecord(&d), 0);
  const FontRecord& r = Records()[0];
  // With neither name nor style the names are just a terminator, yet they still take one byte, so
  // the path starts at offset 2.
  EXPECT_EQ(r.NamesLength, 1);
  EXPECT_EQ(r.StringOffset, 1u);
  EXPECT_EQ(StoredPath(r), "C:\\PS\\GARA.PFM");
  const long end = long(Strings().size());
  // The return value is the offset at which the new string begins, which is the size of the block
  // before the call. An empty string still adds its terminator, so the next one gets an offset of
  // its own.
  EXPECT_EQ(AppendString(""), end);
  EXPECT_EQ(Strings().size(), size_t(end) + 1);
  EXPECT_EQ(Strings().back(), 0);
  long at = AppendString("abc");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&Strings()[size_t(at)])), "abc");
}

TEST(EnterRecord, FailuresStoreNothing) {
  ScriptedFiles files;
  FreshDatabase();
  FontFileRecord first = Described("Gara", 32, "Gara", "Regular", "C:\\F\\GARA.TTF");
  ASSERT_EQ(EnterFontRecord(&first), 0);
  // These are copies, not references, so later changes to the held database cannot alter what it
  // is compared with.
  const StringBlock strings = Strings();
  const RecordArray records = Records();
  // The version must stand still as well, so that a refused entry does not pass for a change of
  // the records.
  const uint32_t version = RecordsVersion();
  auto unchanged = [&](const char* what) {
    EXPECT_EQ(Strings(), strings) << what;
    // The size is asserted before the bytes are compared, because memcmp reads the old number of
    // records from both arrays. A failed assertion leaves the lambda, not the test.
    ASSERT_EQ(Records().size(), records.size()) << what;
    EXPECT_EQ(std::memcmp(Records().data(), records.data(), records.size() * sizeof(FontRecord)), 0) << what;
    EXPECT_EQ(RecordsVersion(), version) << what;
  };

  EXPECT_EQ(EnterFontRecord(nullptr), -7);
  EXPECT_EQ(AppendRecord(nullptr), -7);
  EXPECT_EQ(UpdateRecord(nullptr, 0), -7);
  // The database holds one record, so index 5 is out of range.
  EXPECT_EQ(UpdateRecord(&first, 5), -7);
  FontFileRecord noFamily = Described("", 32, "Nameless", "Regular", "C:\\F\\X.TTF");
  EXPECT_EQ(EnterFontRecord(&noFamily), -7);
  unchanged("no family");
  // A path of 255 characters does not fit the one-byte length of the file.
  FontFileRecord longPath = Described("Gara", 32, "Gara Long", "Regular", "C:\\" + std::string(248, 'p') + ".TTF");
  ASSERT_EQ(std::strlen(longPath.FilePath), 255u);
  EXPECT_EQ(EnterFontRecord(&longPath), -7);
  // This one has the full name and format of the stored face, so it takes the update branch, which
  // must refuse the long path just as the append does.
  FontFileRecord updateLong = Described("Gara", 32, "Gara", "Regular", longPath.FilePath);
  EXPECT_EQ(EnterFontRecord(&updateLong), -7);
  unchanged("long path");
  // One character fewer gives 254, and with the terminator exactly 255, the largest stored length.
  FontFileRecord fits = Described("Gara", 32, "Gara Fits", "Regular", "C:\\" + std::string(247, 'p') + ".TTF");
  EXPECT_EQ(EnterFontRecord(&fits), 0) << "254 characters fit";
  EXPECT_EQ(Records().back().PathLength, 255);
}

TEST(EnterRecord, MissingFileIsMinusEight) {
  // No scripted calls here: the search goes to the real file system.
  FreshDatabase();
  const std::string folder = MakeTempFolder("enter");
  FontFileRecord d = Described("Gara", 32, "Gara", "Regular", folder + "\\MISSING.TTF");
  EXPECT_EQ(EnterFontRecord(&d), -8);
  EXPECT_TRUE(Records().empty());
  // The search fails before any string is appended, so just the first zero byte is there.
  EXPECT_EQ(Strings().size(), 1u);
  EXPECT_FALSE(DatabaseModified());
  // The real file: stamped from its directory entry.
  ASSERT_TRUE(WriteBytes(folder + "\\GARA.TTF", "12345", 5));
  FontFileRecord real = Described("Gara", 32, "Gara", "Regular", folder + "\\GARA.TTF");
  ASSERT_EQ(EnterFontRecord(&real), 0);
  // The stamp as the format describes it, from the file's own directory entry: nine
  // little-endian words (last-access counted as 0) summed, then folded to 16 bits.
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA(real.FilePath, &entry);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  FindClose(find);
  entry.ftLastAccessTime = FILETIME{};
  // The first 36 bytes of the entry are the attributes (4), three file times (24) and the two
  // halves of the size (8). The file name comes later in the structure and takes no part in the
  // sum.
  uint8_t words[36];
  std::memcpy(words, &entry, sizeof words);
  // The sum is unsigned 32-bit, so overflow wraps around and carries out of the top are dropped
  // before the fold.
  uint32_t sum = 0;
  for (int w = 0; w < 9; ++w)
    sum += uint32_t(words[4 * w]) | uint32_t(words[4 * w + 1]) << 8 | uint32_t(words[4 * w + 2]) << 16 |
           uint32_t(words[4 * w + 3]) << 24;
  EXPECT_EQ(Records()[0].FileStamp, uint16_t(sum + (sum >> 16)));
  EXPECT_EQ(entry.nFileSizeLow, 5u) << "the entry read is the file's";
  EXPECT_EQ(Records()[0].Flags & 0xC0, 0) << "drive C: of the prefix is a fixed drive";
}

TEST(EnterRecord, RecordCountIsBoundedByTheIndexWidth) {
  // One slot is left free, so the next entry gets the highest index, 65535, and the one after it
  // finds the array full.
  FreshDatabase(kMaxRecords - 1);
  ScriptedFiles files;
  FontFileRecord last = Described("Gara", 32, "Gara", "Regular", "C:\\F\\GARA.TTF");
  ASSERT_EQ(EnterFontRecord(&last), 0);
  EXPECT_EQ(last.Record.RecordIndex, 65535);
  // The string size is compared as well, because a refusal that came after the names or path were
  // appended would leave them behind.
  const size_t strings = Strings().size();
  FontFileRecord over = Described("Gara", 32, "Gara Bold", "Bold", "C:\\F\\GARAB.TTF");
  EXPECT_EQ(EnterFontRecord(&over), -10);
  EXPECT_EQ(Records().size(), kMaxRecords);
  EXPECT_EQ(Strings().size(), strings);
  // Updating a face still works when the array is full.
  FontFileRecord update = Described("Gara", 32, "Gara", "Regular", "C:\\F\\GARA2.TTF");
  EXPECT_EQ(EnterFontRecord(&update), 0);
  EXPECT_EQ(update.Record.RecordIndex, 65535);
}

TEST(EnterRecord, UpdateKeepsTheIndexInStep) {
  ScriptedFiles files;
  FreshDatabase();
  for (const char* family : {"Abel", "Gara", "Myri"}) {
    FontFileRecord d = Described(family, 32, (std::string(family) + " Regular").c_str(), "Regular",
                                 std::string("C:\\F\\") + family + ".TTF");
    ASSERT_EQ(EnterFontRecord(&d), 0);
  }
  // This lookup comes before the change, so the update has to correct what the lookups already
  // know and cannot rely on a first search after it.
  ASSERT_EQ(FindFace("Gara", 32, 400, 0), 1);
  // The same full name and format, entered under another family name and file.
  FontFileRecord renamed = Described("Garamond", 32, "Gara Regular", "Regular", "C:\\F\\GARAMOND.TTF");
  ASSERT_EQ(EnterFontRecord(&renamed), 0);
  EXPECT_EQ(renamed.Record.RecordIndex, 1);
  // The old family name and the old path must stop leading to the record, or lookups would return
  // a face that no longer bears them.
  EXPECT_EQ(FindFace("Gara", 32, 400, 0), kNoRecord);
  EXPECT_EQ(FindFace("Garamond", 32, 400, 0), 1);
  EXPECT_EQ(FindRecordByFilePath(FamilyKey("C:\\F\\GARAMOND.TTF")), 1);
  EXPECT_EQ(FindRecordByFilePath(FamilyKey("C:\\F\\Gara.TTF")), kNoRecord);
}

TEST(EnterRecord, AppendedRecordsAreFoundAtOnce) {
  FreshDatabase();
  {
  // The inner block ends the scripted calls before the write-back further down, which has to work
  // on real files.
  ScriptedFiles files;
  FontFileRecord first = Described("Abel", 32, "Abel Regular", "Regular", "C:\\F\\ABEL.TTF");
  ASSERT_EQ(EnterFontRecord(&first), 0);
  ASSERT_EQ(FindFace("Abel", 32, 400, 0), 0);  // the index exists from here on
  for (int n = 0; n < 200; ++n) {
    std::string family = "Gx" + std::to_string(n);
    FontFileRecord d = Described(family.c_str(), 32, (family + " Regular").c_str(), "Regular",
                                 "C:\\F\\" + family + ".TTF");
    ASSERT_EQ(EnterFontRecord(&d), 0);
    // Records are appended at the end, so the newest is the last one: with "Abel" at 0, round n
    // adds index n + 1.
    const long last = long(Records().size()) - 1;
    ASSERT_EQ(FindFace(family.c_str(), 32, 400, 0), last) << n;
    ASSERT_EQ(FindRecordByFullName(FamilyKey((family + " Regular").c_str()), 32), last);
    ASSERT_EQ(FindRecordByFilePath(FamilyKey(d.FilePath)), last);
    // The copy was taken after the first entry, so it carries the index and keys filled in there.
    // Entering it must still update, leaving n + 2 records.
    FontFileRecord again = d;
    ASSERT_EQ(EnterFontRecord(&again), 0);
    ASSERT_EQ(Records().size(), size_t(n) + 2) << "entered again: updated, not appended";
  }
  }
  // The write-back sorts the records in place: the lookups follow them.
  ASSERT_EQ(WriteDatabase(), 0);
  ASSERT_STREQ(Records()[0].FamilyName, "Abel");
  // The loop walks a copy of the array, so it does not depend on the held records while the
  // lookups run.
  for (const FontRecord& r : RecordArray(Records())) {
    long found = FindFace(r.FamilyName, 32, 400, 0);
    ASSERT_EQ(found, LinearFindFace(r.FamilyName)) << r.FamilyName;
    // Sorting moves records, so each one's own index must have been renumbered to its new
    // position.
    ASSERT_EQ(RecordAt(found)->RecordIndex, found);
    ASSERT_EQ(FindRecordByFullName(r.FullNameKey, 32), found) << r.FamilyName;
  }
}
