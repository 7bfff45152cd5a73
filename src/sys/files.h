// Small file services over the system-call table, shared by every module.
#pragma once
#include <cstdint>

#include "base/byte_source.h"
#include "base/text.h"
#include "sys/handles.h"

// Directory search for path; true and the first entry when it finds one.
bool FindFileEntry(const char* path, WIN32_FIND_DATAA* entry);

// True when a directory search for path finds an entry that is not a folder; false for
// paths longer than 259 characters.
bool FileExists(const char* path);

// Opens an existing file for reading, shared for reading.
UniqueFile OpenForReading(const char* path);

// Size of an open file (low 32 bits); false when it cannot be read.
bool FileSizeOf(HANDLE file, uint32_t* size);

// A ByteSource over an open file: positioned reads with SetFilePointer + ReadFile.
// The handle must outlive the source.
ByteSource FileByteSource(const HANDLE* file, uint32_t size);

// Writes all count bytes; false on any shortfall.
bool WriteAll(HANDLE file, const void* data, uint32_t count);

// The system's ANSI code page services (CharLowerBuffA, WideCharToMultiByte with CP_ACP).
const TextCodec& SystemCodec();
