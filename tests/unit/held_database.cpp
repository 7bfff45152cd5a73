/*
 * Resets the library first, writes the serialised image into a new folder, then chooses that path
 * before loading, since LoadDatabase takes no path itself.
 */
#include "unit/held_database.h"

#include <gtest/gtest.h>

#include <vector>

#include "api/library_state.h"
#include "common/wine_paths.h"
#include "db/font_database.h"

std::string HoldImage(const DatabaseImage& image) {
  ResetLibraryState();
  std::string path = MakeTempFolder("held") + "\\FontData.fdb";
  std::vector<uint8_t> bytes = SerialiseImage(image, 1);
  EXPECT_TRUE(WriteBytes(path, bytes.data(), bytes.size()));
  SetDatabasePath(path.c_str());
  EXPECT_TRUE(LoadDatabase());
  return path;
}
