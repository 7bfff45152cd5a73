// Database files built and read byte by byte, independently of the library's code,
// so the DLL tests check the file format from outside.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct FaceSpec {
  std::string family;
  uint8_t format;
  uint16_t weight;
  uint8_t italic;
  std::string names;  // names string (TrueType: full name, tab, style name)
  std::string path;
  uint8_t flags = 0;
  uint8_t installed = 0;
  uint32_t widthChecksum = 0;
  uint32_t kernChecksum = 0;
  uint8_t styleClass = 0x02;  // StyleClass bits; unclassified unless a test says otherwise
};

// FamilyKey of an ASCII text, computed from its definition.
uint32_t TestFamilyKey(const std::string& text);

// A complete database file holding the faces in the given order.
std::string BuildDatabase(const std::vector<FaceSpec>& faces);

struct ParsedFace {
  uint16_t recordIndex;
  std::string family;
  uint8_t format, italic, flags, installed;
  uint16_t weight;
  uint32_t familyKey;
  std::string names, path;
};
struct ParsedDatabase {
  bool ok = false;
  uint32_t version = 0, recordBlockOffset = 0, recordBlockSize = 0, stringBlockOffset = 0, stringBlockSize = 0;
  std::vector<ParsedFace> faces;
  std::string strings;
};
ParsedDatabase ParseDatabaseBytes(const std::string& bytes);
