#include <gtest/gtest.h>

#include "dll/library.h"

TEST(Capabilities, OwnDatabaseWithoutType1Manager) {
  Library lib;
  unsigned version = 12345;
  EXPECT_EQ(lib.Get<GxGetCapabilities>("gxGetCapabilities")(&version), 2);
  EXPECT_EQ(version, 0u);
}
