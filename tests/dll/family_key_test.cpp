// The library keys names as the written-down keys say, lower-casing through the
// system's code page: a face stored under a known key is found by its name in
// another case.
#include <gtest/gtest.h>

#include "common/wine_paths.h"
#include "dll/fdb_bytes.h"
#include "dll/library.h"

TEST(FamilyKey, StoredKnownKeysAreFoundByNameInAnyCase) {
  struct Case {
    const char* stored;  // a text of kKnownKeys
    const char* asked;
  } cases[] = {{"a", "A"},       {"abc", "ABC"},           {"ABC", "aBc"},           {"Zorbat", "zORBAT"},
               {"Gara", "GARA"}, {"Caf\xE9", "CAF\xC9"}, {"CAF\xC9", "caf\xE9"}};
  std::vector<StoredFace> faces;
  for (const Case& c : cases)
    faces.push_back({c.stored, 32, 400, 0, std::string(c.stored) + "\tRegular", "C:\\fonts\\zorbat.ttf"});
  std::string bytes = BuildDatabase(faces);
  ASSERT_TRUE(WriteBytes(OwnDatabasePath(), bytes.data(), bytes.size()));

  Library lib;
  auto del = lib.Get<gxDeletePartialDBFontFn>("gxDeletePartialDBFont");
  EXPECT_EQ(del("Myri", 255, 400, 0), -2) << "a known key of a family not stored";
  for (const Case& c : cases) EXPECT_EQ(del(c.asked, 255, 400, 0), 0) << c.stored << " asked as " << c.asked;
  std::string after;
  ASSERT_TRUE(ReadBytes(OwnDatabasePath(), &after));
  ParsedDatabase db = ParseDatabaseBytes(after);
  ASSERT_TRUE(db.ok);
  EXPECT_TRUE(db.faces.empty());
}
