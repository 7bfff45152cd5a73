// The 'name' table: chooses family, style and full names, converts them to the
// system code page, finds the vendor in the notice and tells whether the family
// name is symbol-encoded.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/byte_source.h"
#include "base/text.h"
#include "da3zor_fdb.h"
#include "fontfile/reader_env.h"

struct SfntReadState;

// True when FamilyName, StyleName and FullName are all non-empty at the end.
bool ReadNameTable(const ByteSource& file, uint32_t offset, uint32_t length, const ReaderEnv& env,
                   FontFileRecord* record, SfntReadState* state);

// Converts a big-endian UTF-16 string of byteLength bytes into field (fieldSize bytes,
// NUL-terminated, the rest zero). A string of fieldSize code units or more, or one whose
// converted text does not fit, leaves the field as it was; the answer says whether it was stored.
bool ConvertNameString(char* field, size_t fieldSize, const uint8_t* bytes, size_t byteLength,
                       const TextCodec& codec);
