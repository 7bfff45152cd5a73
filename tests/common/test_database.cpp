/*
 * Builds font records in memory and packs their strings into one byte pool, each record pointing
 * at its own names and path.
 */
#include "common/test_database.h"

#include <cstring>

void AppendTestFace(DatabaseImage* image, const TestFace& f, const TextCodec& codec) {
  if (image->strings.empty()) image->strings.push_back(0);
  FontRecord r{};
  std::strncpy(r.FamilyName, f.family, sizeof r.FamilyName - 1);
  r.FormatCode = f.code;
  r.Weight = f.weight;
  r.Italic = f.italic;
  r.Flags = f.flags;
  r.FamilyKey = ComputeFamilyKey(f.family, codec);
  r.FullNameKey = ComputeFamilyKey(f.names.c_str(), codec);
  r.StringOffset = static_cast<uint32_t>(image->strings.size());
  // Both lengths count the NUL. In a new image, names "Arial" start at offset 1 with length 6, so
  // the path follows at 7.
  r.NamesLength = static_cast<uint8_t>(f.names.size() + 1);
  r.PathLength = static_cast<uint8_t>(f.path.size() + 1);
  image->strings.insert(image->strings.end(), f.names.c_str(), f.names.c_str() + f.names.size() + 1);
  image->strings.insert(image->strings.end(), f.path.c_str(), f.path.c_str() + f.path.size() + 1);
  // Taken before the record is added, so it equals the record's position.
  r.RecordIndex = static_cast<uint16_t>(image->records.size());
  image->records.push_back(r);
}

DatabaseImage MakeTestImage(const std::vector<TestFace>& faces, const TextCodec& codec) {
  DatabaseImage image;
  image.strings.push_back(0);
  for (const TestFace& f : faces) AppendTestFace(&image, f, codec);
  return image;
}
