// TrueType and OpenType reader: fills a FontFileRecord from the few sfnt tables
// that describe a face ('OS/2', 'head', 'name', 'hmtx', 'kern', 'cmap', 'DSIG').
// Pure code over a ByteSource; the Windows shell is truetype_file.h.
#pragma once
#include <cstdint>
#include <vector>

#include "base/byte_source.h"
#include "da3zor_fdb.h"
#include "fontfile/reader_env.h"
#include "fontfile/sfnt_state.h"

// What one read learns on the way; it lives for that read only.
// One directory entry's place in the file.
struct SfntTable {
  uint32_t offset;
  uint32_t length;
};

constexpr int kMaxSfntTables = 40;
// Marlett, the system's own symbol font, is never catalogued: the reader knows it by its
// family key, and a listed face resolved to a file by the file's name.
constexpr uint32_t kMarlettFamilyKey = 0x1936BA62;  // FamilyKey of "MARLETT"
// True when path contains "MARLETT.TTF" (letter case ignored).
bool IsMarlettFile(const char* path);

// Reads the file and fills the record (zeroed by the caller). False when the file
// is not a usable face; the record is then partly filled and must be discarded.
bool ReadSfnt(const ByteSource& file, const ReaderEnv& env, FontFileRecord* record);

// The per-table steps.
bool ReadOs2Table(const ByteSource& file, const SfntTable& table, FontFileRecord* record,
                  SfntReadState* state);
bool ReadHeadTable(const ByteSource& file, const SfntTable& table, bool os2Read,
                   FontFileRecord* record, SfntReadState* state);
// Adds every whole little-endian 32-bit word of the table to *field.
bool SumTableWords(const ByteSource& file, const SfntTable& table, uint32_t* field);
// Sets Coverage bits for the probe characters of the (3,1) format-4 'cmap' subtable.
void ProbeCmapCoverage(const ByteSource& file, const SfntTable& table, FontFileRecord* record);

// Windows pitch-and-family byte (family in the high nibble) from the ten PANOSE bytes.
uint8_t PanoseToPitchAndFamily(const uint8_t panose[10]);
// One StyleClass bit from a pitch-and-family byte (also used for PFM files).
uint8_t StyleClassFromPitchAndFamily(uint8_t pitchAndFamily);


