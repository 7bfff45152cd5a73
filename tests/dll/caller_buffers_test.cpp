// What a caller sees of its own buffers while and after an export works on them: the
// library works on copies, so these show that every byte the caller could look at is
// the same as when the library wrote into the caller's memory itself.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/requests.h"
#include "common/wine_paths.h"
#include "da3zor.h"
#include "dll/fdb_bytes.h"
#include "dll/install_support.h"
#include "dll/library.h"

namespace {
// Not zero, so that a zero written by the library shows up as a change.
constexpr char kMark = 0x5A;

// Fills every byte, padding and the space behind text ends included, so any byte the library
// writes with another value can be found by Marked.
FontDescription MarkedDescription() {
  FontDescription d;
  std::memset(&d, kMark, sizeof d);
  return d;
}

// True when bytes [from, to) of the description still hold the mark.
bool Marked(const FontDescription& d, size_t from, size_t to) {
  const char* bytes = reinterpret_cast<const char*>(&d);
  for (size_t i = from; i < to; ++i)
    if (bytes[i] != kMark) return false;
  return true;
}

// Keeps the paths as bare pointers, because the test compares addresses, but copies the
// destination text at each call, because the buffer may change later.
struct Seen {
  const char* destination;
  std::vector<const char*> paths;
  std::vector<std::string> destinations;
};

// Reads the destination through the caller's own pointer while the export is still running, which
// is the only way to see when the backslash arrives. Returning 1 lets the second path follow.
int32_t GX_API Watch(const char* path, int32_t, uint32_t, uint32_t value) {
  auto* seen = reinterpret_cast<Seen*>(value);
  seen->paths.push_back(path);
  seen->destinations.push_back(seen->destination);
  return 1;
}
}  // namespace

TEST(CallerBuffers, ProgressHearsThePathsInTheCallersListAndSeesTheDestinationsBackslash) {
  Library lib;
  auto add = lib.Get<gxAddFontFilesFn>("gxAddFontFiles");
  std::string first = FixturePath("sfnt/base.ttf"), second = CopyFixture("install/alpha.ttf");
  std::string list = PathList({first, second});
  std::string target = MakeTempFolder("copies") + "\\here";
  char destination[260] = {0};
  std::strcpy(destination, target.c_str());
  Seen seen{destination, {}, {}};
  ASSERT_EQ(add(list.c_str(), destination, 0, 0, Watch, reinterpret_cast<uint32_t>(&seen)), 0);
  ASSERT_EQ(seen.paths.size(), 2u);
  // Both sides are const char*, so EXPECT_EQ compares the addresses and not the text; an equal
  // copy elsewhere would fail.
  EXPECT_EQ(seen.paths[0], list.c_str()) << "the path as it stands in the caller's list, not a copy of it";
  // The second path starts behind the first one and its NUL, hence the 1 added.
  EXPECT_EQ(seen.paths[1], list.c_str() + first.size() + 1);
  EXPECT_EQ(seen.destinations[0], target + "\\") << "the backslash is in the caller's buffer before the first path";
  EXPECT_EQ(std::string(destination), target + "\\");
}

TEST(CallerBuffers, DescriptionsKeepTheBytesTheLevelDoesNotWrite) {
  Library lib;
  auto describe = lib.Get<gxGetFontDataFn>("gxGetFontData");
  std::string path = FixturePath("sfnt/base.ttf");
  FontDescription level1 = MarkedDescription(), level2 = MarkedDescription();
  ASSERT_EQ(describe(path.c_str(), 1, &level1), 0);
  ASSERT_EQ(describe(path.c_str(), 2, &level2), 0);
  EXPECT_TRUE(Marked(level1, kDescriptionBasicSize, sizeof level1)) << "level 1 writes bytes 0..68 only";
  size_t nameEnd = std::strlen(level2.FamilyName) + 1;
  // Makes sure that there are bytes left behind the NUL; for an empty range Marked answers true
  // and the next check would prove nothing.
  ASSERT_LT(nameEnd, sizeof level2.FamilyName);
  EXPECT_TRUE(Marked(level2, nameEnd, sizeof level2.FamilyName)) << "a text field keeps the bytes past its NUL";
  EXPECT_STREQ(level2.FontFile, path.c_str());
  // The basic part has to be the same at both levels, including the bytes that neither call wrote,
  // as both started from the same mark.
  EXPECT_EQ(std::memcmp(&level1, &level2, kDescriptionBasicSize), 0);
}

TEST(CallerBuffers, RequestArraysShowWhatTheLibraryWroteAndNothingElse) {
  // The face is stored with italic 1 while the request below asks with 5: it must still match, and
  // the request then reads 1.
  std::string bytes = BuildDatabase({{"Zorbat", 32, 700, 1, "Zorbat Bold\tBold", "C:\\fonts\\zorbatb.ttf"}});
  ASSERT_TRUE(WriteBytes(OwnDatabasePath(), bytes.data(), bytes.size()));
  Library lib;
  auto infoIndirect = lib.Get<gxGetFontInfoIndirectFn>("gxGetFontInfoIndirect");
  FontRequest requests[2] = {MakeRequest("Zorbat", 255, 700, 5, 0, 12345), MakeRequest("Nonesuch", 255, 700, 0, 0, 1)};
  FontDescription slots[2] = {MarkedDescription(), MarkedDescription()};
  // The second request finds nothing, so the call as a whole reports RequestsFailed although the
  // first was answered in full.
  EXPECT_EQ(infoIndirect(requests, 2, slots), result::RequestsFailed);
  EXPECT_EQ(requests[0].Result, 0);
  EXPECT_EQ(requests[0].Italic, 1) << "the lookup's normalised italic byte is the caller's to see";
  EXPECT_EQ(requests[1].Result, result::NoMatch);
  EXPECT_STREQ(slots[0].FullName, "Zorbat Bold");
  EXPECT_TRUE(Marked(slots[1], 0, sizeof slots[1])) << "the slot of a request without a match is left alone";

  // Removal writes the kind it found over a FormatCode of 255.
  auto add = lib.Get<gxAddFontFilesFn>("gxAddFontFiles");
  // The removal needs an installed font to find, so the file is added to the database and
  // installed for this process first.
  auto install = lib.Get<gxInstallFontFamilyFn>("gxInstallFontFamily");
  auto removeIndirect = lib.Get<gxRemoveFontFamilyIndirectFn>("gxRemoveFontFamilyIndirect");
  std::string list = PathList({CopyFixture("install/alpha.ttf")});
  ASSERT_EQ(add(list.c_str(), nullptr, 0, 1, nullptr, 0), 0);
  ASSERT_EQ(install("Gxinst Alpha", 32, 1, GX_NEVER_PROMPT), 0);
  // Asks with 255 and no particular kind; the font was installed as 32, and that is the value
  // FormatCode must hold afterwards.
  FontRequest removal = MakeRequest("Gxinst Alpha", 255, 0, 0, 0, 12345);
  EXPECT_EQ(removeIndirect(&removal, 1, 1), 0);
  EXPECT_EQ(removal.Result, 0);
  EXPECT_EQ(removal.FormatCode, 32);
  EXPECT_EQ(FacesHere("Gxinst Alpha"), 0);
}
