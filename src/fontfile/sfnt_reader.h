// TrueType and OpenType reader: fills a FontFileRecord from the few sfnt tables
// that describe a face ('OS/2', 'head', 'name', 'hmtx', 'kern', 'cmap', 'DSIG').
// A font collection ('ttcf': .ttc, .otc) holds several faces, each with a table directory
// of its own (tables may be shared); a single font is a file of one face, face 0.
// Pure code over a ByteSource; the Windows shell is truetype_file.h.
#pragma once
#include <cstdint>
#include <vector>

#include "base/byte_source.h"
#include "da3zor_fdb.h"
#include "fontfile/reader_env.h"
#include "fontfile/sfnt_state.h"

// One directory entry's place in the file.
struct SfntTable {
  uint32_t offset;
  uint32_t length;
};

constexpr int kMaxSfntTables = 40;
// A collection that claims more faces is refused: the largest real ones hold a few dozen.
constexpr uint32_t kMaxCollectionFaces = 256;
// Marlett, the system's own symbol font, is never catalogued: the reader knows it by its
// family key, and a listed face resolved to a file by the file's name.
constexpr uint32_t kMarlettFamilyKey = 0x1936BA62;  // FamilyKey of "MARLETT"
// True when path contains "MARLETT.TTF" (letter case ignored).
bool IsMarlettFile(const char* path);

// Reads one face of the file and fills the record (zeroed by the caller). False when the
// file holds no such face or it is not a usable one; the record is then partly filled and
// must be discarded. ReadSfnt reads the first face.
bool ReadSfntFace(const ByteSource& file, const ReaderEnv& env, uint32_t face, FontFileRecord* record);
bool ReadSfnt(const ByteSource& file, const ReaderEnv& env, FontFileRecord* record);

// The faces a file holds: 1 for a single font (whether or not it reads), the count of a
// collection (1 to kMaxCollectionFaces); 0 for a collection whose header is damaged or
// a file too short to tell.
uint32_t CountSfntFaces(const ByteSource& file);
// True when the file starts with a collection's header.
bool IsSfntCollection(const ByteSource& file);
// The first face whose full name equals fullName as records compare full names (at most 63
// characters, letter case folded as their keys fold it); -1 when no face has it. Only the
// names of the faces before it are read.
int32_t FindSfntFace(const ByteSource& file, const ReaderEnv& env, const char* fullName);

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


