// Puts a database image in place the way the library meets one: written to a file of a
// fresh folder and loaded through the database's own operations.
#pragma once
#include <string>

#include "db/database_image.h"

// Resets the library state, writes image as FontData.fdb into a fresh folder, chooses it
// and loads it (a test failure when that fails). The path of the file.
std::string HoldImage(const DatabaseImage& image);
