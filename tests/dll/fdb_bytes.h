// Database files built and read byte by byte, independently of the library's code,
// so the DLL tests check the file format from outside.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct StoredFace {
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

// Keys of the texts the DLL tests store, written down once as the library computes
// them (lower-cased in code page 1252, then summed), so that a change of the key
// shows as a failing test rather than moving the tests along with it.
struct KnownKey {
  const char* text;
  uint32_t key;
};
extern const std::vector<KnownKey> kKnownKeys;

// The key of a text of kKnownKeys; any other text fails the test (add it to the
// table with the key that build/native/bin/family_key prints for it).
uint32_t KnownFamilyKey(const std::string& text);

// A complete database file holding the faces in the given order; their family,
// full-name (up to the tab) and path keys come from kKnownKeys.
std::string BuildDatabase(const std::vector<StoredFace>& faces);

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
