// Small file services over the system-call table, shared by every module.
#pragma once
#include <cstdint>
#include <memory>

#include "base/byte_source.h"
#include "base/text.h"
#include "sys/handles.h"

// Directory search for path; true and the first entry when it finds one.
bool FindFileEntry(const char* path, WIN32_FIND_DATAA* entry);

// What the system keeps of path (attributes, times, size), asked without a directory search
// and without opening it; false when nothing stands there or it cannot be asked. Under Wine
// this is no request to the server, as a directory search is.
bool FileAttributeData(const char* path, WIN32_FILE_ATTRIBUTE_DATA* data);

// True when a directory search for path finds an entry that is not a folder; false for
// paths longer than 259 characters.
bool FileExists(const char* path);

// Opens an existing file for reading, shared for reading.
UniqueFile OpenForReading(const char* path);

// Size of an open file (low 32 bits); false when it cannot be read.
bool FileSizeOf(HANDLE file, uint32_t* size);

// A ByteSource over an open file: each read seeks to its offset, then reads.
// The handle must outlive the source.
ByteSource FileByteSource(const HANDLE* file, uint32_t size);

// Where the file pointer of an open file stands after the last read through its source.
struct FileCursor {
  HANDLE file;
  uint64_t position;
};

// An open file and a ByteSource over it (reads at offsets that seek only when the file
// pointer is elsewhere; the size is taken at opening); the file is closed when the owner
// goes. Moving the owner keeps the source valid.
struct FileSource {
  UniqueFile file;
  std::unique_ptr<FileCursor> cursor;
  ByteSource source;
  explicit operator bool() const { return file.Valid(); }
};

// Opens path for reading, shared for reading, and takes its size; an empty FileSource
// (false) when it cannot be opened or its size cannot be read (the file is closed again).
FileSource OpenFileSource(const char* path);

// Writes all count bytes; false on any shortfall.
bool WriteAll(HANDLE file, const void* data, uint32_t count);

// The system's ANSI code page services (CharLowerBuffA, WideCharToMultiByte with CP_ACP).
const TextCodec& SystemCodec();
