// In-memory databases for tests: records with their strings, as entering faces makes them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/text.h"
#include "db/database_image.h"

struct TestFace {
  const char* family;
  uint8_t code;
  uint16_t weight = 400;
  uint8_t italic = 0;
  uint8_t flags = 0;
  std::string names = "";  // names string (TrueType: full name, tab, style name)
  std::string path = "";
};

// Appends a record for face with its names and path strings to image; the family and
// full-name keys are computed through codec. A missing leading zero byte is added first.
void AppendTestFace(DatabaseImage* image, const TestFace& face, const TextCodec& codec);

DatabaseImage MakeTestImage(const std::vector<TestFace>& faces, const TextCodec& codec);
