/* The font database file of DA3ZOR.dll (".fdb": the library's own FontData.fdb, or the
 * main application's Glyphex.fdb), for programs that read or write such files
 * themselves. No export takes these records: applications that only call the library
 * need da3zor.h alone, which this header includes.
 *
 * The file, all numbers little-endian, no gaps:
 *   FontDatabaseHeader (24 bytes)
 *   the record block: RecordBlockSize / 98 FontRecords, at RecordBlockOffset
 *   the string block: StringBlockSize bytes at StringBlockOffset. Byte 0 is 0 and
 *     belongs to no record. A record's two strings lie back to back at its StringOffset:
 *     the names (NamesLength bytes, NUL included: the full name; for FormatCode 32 the
 *     full name, a tab and the style name), then the path of the font file or, for
 *     Type 1, of its ".pfm" file (PathLength bytes, NUL included).
 * A record whose FamilyKey is 0 is deleted.
 */
#ifndef DA3ZOR_FDB_H
#define DA3ZOR_FDB_H

#include "da3zor.h"

#define GX_FDB_FORMAT_VERSION 0x20000 /* the only FormatVersion a reader accepts */
#define GX_FDB_HEADER_SIZE 24
#define GX_FDB_RECORD_SIZE 98

/* Flags bits of a FontRecord. */
#define GX_RECORD_DISCARDED 0x02                /* dropped by the next write-back */
#define GX_RECORD_HIDDEN 0x04                   /* skipped by every lookup */
#define GX_RECORD_OUTLINE_IN_PARENT_FOLDER 0x20 /* Type 1: outline beside the metrics' folder */
#define GX_RECORD_ON_REMOVABLE_DRIVE 0x40
#define GX_RECORD_ON_NETWORK_DRIVE 0x80

#pragma pack(push, 1)

/* The first 24 bytes of the file. */
typedef struct FontDatabaseHeader {
  uint32_t FormatVersion;      /* GX_FDB_FORMAT_VERSION */
  uint32_t RecordBlockOffset;  /* 24 as the library writes it */
  uint32_t RecordBlockSize;    /* a multiple of 98 */
  uint32_t StringBlockOffset;
  uint32_t StringBlockSize;
  uint32_t WriteTime;          /* Unix time of the last write, low 32 bits */
} FontDatabaseHeader;

/* One face of the font database file, stored as is in the file (98 bytes). */
typedef struct FontRecord {
  uint16_t RecordIndex;
  char FamilyName[32];
  uint8_t FormatCode;
  uint8_t Italic;
  uint16_t Weight;
  uint8_t StyleClass;
  uint8_t Flags;             /* GX_RECORD_... bits */
  uint8_t Installed;
  uint8_t SystemListed;
  uint32_t FamilyKey;
  uint32_t FullNameKey;
  uint32_t FilePathKey;
  uint16_t FileStamp;
  uint32_t StringOffset;
  uint8_t NamesLength;
  uint8_t PathLength;
  uint32_t WidthChecksum;
  uint32_t KernChecksum;
  uint8_t Panose[10];
  uint16_t AverageWidth;
  uint8_t InstalledByLibrary;
  uint8_t Reserved;
  uint32_t Coverage[3];
  uint8_t EmbeddingFlags;
  uint8_t VendorIndex;
} FontRecord;

/* A stored record with its names and paths spelled out (974 bytes); the library's
 * working form of one face, never stored as such. */
typedef struct FontFileRecord {
  FontRecord Record;
  char FullName[64];
  char StyleName[32];
  char FilePath[260];
  char OutlinePath[260];
  char MultipleMasterPath[260];
} FontFileRecord;

#pragma pack(pop)

GX_LAYOUT_CHECK(FontDatabaseHeader_size, sizeof(FontDatabaseHeader) == GX_FDB_HEADER_SIZE);
GX_OFFSET_CHECK(FontDatabaseHeader, RecordBlockOffset, 4);
GX_OFFSET_CHECK(FontDatabaseHeader, RecordBlockSize, 8);
GX_OFFSET_CHECK(FontDatabaseHeader, StringBlockOffset, 12);
GX_OFFSET_CHECK(FontDatabaseHeader, StringBlockSize, 16);
GX_OFFSET_CHECK(FontDatabaseHeader, WriteTime, 20);

GX_LAYOUT_CHECK(FontRecord_size, sizeof(FontRecord) == GX_FDB_RECORD_SIZE);
GX_OFFSET_CHECK(FontRecord, RecordIndex, 0);
GX_OFFSET_CHECK(FontRecord, FamilyName, 2);
GX_OFFSET_CHECK(FontRecord, FormatCode, 34);
GX_OFFSET_CHECK(FontRecord, Italic, 35);
GX_OFFSET_CHECK(FontRecord, Weight, 36);
GX_OFFSET_CHECK(FontRecord, StyleClass, 38);
GX_OFFSET_CHECK(FontRecord, Flags, 39);
GX_OFFSET_CHECK(FontRecord, Installed, 40);
GX_OFFSET_CHECK(FontRecord, SystemListed, 41);
GX_OFFSET_CHECK(FontRecord, FamilyKey, 42);
GX_OFFSET_CHECK(FontRecord, FullNameKey, 46);
GX_OFFSET_CHECK(FontRecord, FilePathKey, 50);
GX_OFFSET_CHECK(FontRecord, FileStamp, 54);
GX_OFFSET_CHECK(FontRecord, StringOffset, 56);
GX_OFFSET_CHECK(FontRecord, NamesLength, 60);
GX_OFFSET_CHECK(FontRecord, PathLength, 61);
GX_OFFSET_CHECK(FontRecord, WidthChecksum, 62);
GX_OFFSET_CHECK(FontRecord, KernChecksum, 66);
GX_OFFSET_CHECK(FontRecord, Panose, 70);
GX_OFFSET_CHECK(FontRecord, AverageWidth, 80);
GX_OFFSET_CHECK(FontRecord, InstalledByLibrary, 82);
GX_OFFSET_CHECK(FontRecord, Reserved, 83);
GX_OFFSET_CHECK(FontRecord, Coverage, 84);
GX_OFFSET_CHECK(FontRecord, EmbeddingFlags, 96);
GX_OFFSET_CHECK(FontRecord, VendorIndex, 97);

GX_LAYOUT_CHECK(FontFileRecord_size, sizeof(FontFileRecord) == 974);
GX_OFFSET_CHECK(FontFileRecord, FullName, 98);
GX_OFFSET_CHECK(FontFileRecord, StyleName, 162);
GX_OFFSET_CHECK(FontFileRecord, FilePath, 194);
GX_OFFSET_CHECK(FontFileRecord, OutlinePath, 454);
GX_OFFSET_CHECK(FontFileRecord, MultipleMasterPath, 714);

#ifdef __cplusplus
namespace record_flags {
constexpr uint8_t Discarded = GX_RECORD_DISCARDED;
constexpr uint8_t Hidden = GX_RECORD_HIDDEN;
constexpr uint8_t OutlineInParentFolder = GX_RECORD_OUTLINE_IN_PARENT_FOLDER;
constexpr uint8_t OnRemovableDrive = GX_RECORD_ON_REMOVABLE_DRIVE;
constexpr uint8_t OnNetworkDrive = GX_RECORD_ON_NETWORK_DRIVE;
}  // namespace record_flags
#endif /* __cplusplus */

#endif /* DA3ZOR_FDB_H */
