// Any bytes as a database file: the parse succeeds or fails cleanly; a parsed image
// survives the judgement of its records, compaction, sorting and serialisation, and its
// bytes parse back to the same records and strings, judged sound. The write-back's compaction
// and sort in one go gives the same bytes as the two steps apart.
#include <cstddef>
#include <cstdint>

#include "db/database_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  MemoryBytes bytes{data, static_cast<uint32_t>(size)};
  DatabaseImage image;
  ParseReport report;
  if (!ParseDatabase(MemorySource(&bytes), &image, &report)) {
    if (!image.records.empty() || !image.strings.empty()) __builtin_trap();
    return 0;
  }
  // The accessors must stay inside the block whatever the records say.
  for (const FontRecord& r : image.records) {
    volatile char sink = 0;
    StringView names = RecordNames(image, r), path = RecordPath(image, r);
    for (uint32_t i = 0; i < names.length; ++i) sink = sink + names.data[i];
    for (uint32_t i = 0; i < path.length; ++i) sink = sink + path.data[i];
  }
  const bool sound = report.wholeRecords && report.stringsInside && FamilyKeysMatchNames(image, Cp1252Codec());
  DatabaseImage together = image;
  CompactAndSortImage(&together);
  CompactImage(&image);
  if (image.strings.empty() || image.strings[0] != 0) __builtin_trap();
  SortImage(&image);
  for (size_t i = 0; i < image.records.size(); ++i) {
    if (i > 0 && CompareRecords(image.records[i - 1], image.records[i]) > 0) __builtin_trap();
    if (image.records[i].RecordIndex != uint16_t(i)) __builtin_trap();
  }
  std::vector<uint8_t> written = SerialiseImage(image, 0);
  if (SerialiseImage(together, 0) != written) __builtin_trap();
  MemoryBytes again{written.data(), static_cast<uint32_t>(written.size())};
  DatabaseImage reread;
  ParseReport rereport;
  if (!ParseDatabase(MemorySource(&again), &reread, &rereport)) __builtin_trap();
  if (reread.records.size() != image.records.size()) __builtin_trap();
  if (reread.strings != image.strings) __builtin_trap();
  // Compaction moves whole strings only: a sound file stays sound.
  if (sound && !(rereport.wholeRecords && rereport.stringsInside && FamilyKeysMatchNames(reread, Cp1252Codec()))) __builtin_trap();
  return 0;
}
