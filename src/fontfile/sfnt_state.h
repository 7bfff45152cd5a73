// What the table readers of an sfnt file share while one file is read, and the read of a
// whole table. Pure code.
#pragma once
#include <cstdint>

#include "base/byte_source.h"

struct SfntReadState {
  bool os2Read = false;
  bool hasSignature = false;  // the directory lists 'DSIG'
  int16_t unitsPerEm = 0;
  uint8_t pitchAndFamily = 0;
  bool symbolEncoding = false;  // the family-name record is in the symbol encoding
};

// A whole table's bytes (in place when the source holds them in memory); false when it
// reaches past the end of the data, on a short read, or when memory runs out.
bool ReadWholeTable(const ByteSource& file, uint32_t offset, uint32_t length, HeldBytes* bytes);
