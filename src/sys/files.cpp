#include "sys/files.h"

#include <cstring>
#include <utility>

#include "base/path.h"

bool FindFileEntry(const char* path, WIN32_FIND_DATAA* entry) {
  UniqueFind find(Sys.FindFirstFileA(path, entry));
  return find.Valid();
}

bool FileAttributeData(const char* path, WIN32_FILE_ATTRIBUTE_DATA* data) {
  return Sys.GetFileAttributesExA(path, GetFileExInfoStandard, data) != FALSE;
}

bool FileExists(const char* path) {
  if (std::strlen(path) > kMaxPath - 1) return false;
  WIN32_FIND_DATAA entry;
  return FindFileEntry(path, &entry) && !(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

UniqueFile OpenForReading(const char* path, ReadSharing sharing) {
  DWORD share = sharing == ReadSharing::Readers ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_DELETE;
  return UniqueFile(Sys.CreateFileA(path, GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool FileSizeOf(HANDLE file, uint32_t* size) {
  DWORD high = 0;
  DWORD low = Sys.GetFileSize(file, &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return false;
  *size = low;
  return true;
}

namespace {
// A read at offset on a handle opened for synchronous use. The seek is made only when the
// file pointer is not already there: a read that goes on where the last one stopped (the
// first read of a file, at 0) is one call. A positioned ReadFile (an OVERLAPPED offset)
// would also be one call, but under Wine each such read reports its completion to the
// server, which costs more than the seek it saves.
bool ReadHandleAt(HANDLE file, uint64_t* position, uint32_t offset, void* out, uint32_t count, uint32_t* got) {
  *got = 0;
  if (*position != offset) {
    LONG high = 0;
    if (Sys.SetFilePointer(file, static_cast<LONG>(offset), &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
        GetLastError() != NO_ERROR) {
      *position = UINT64_MAX;  // unknown: the next read seeks
      return false;
    }
    *position = offset;
  }
  DWORD read = 0;
  if (!Sys.ReadFile(file, out, count, &read, nullptr)) {
    *position = UINT64_MAX;
    return false;
  }
  *position += read;
  *got = read;
  return true;
}

bool ReadThroughHandlePointer(void* context, uint32_t offset, void* out, uint32_t count, uint32_t* got) {
  uint64_t unknown = UINT64_MAX;  // the owner of the handle may have moved its pointer
  return ReadHandleAt(*static_cast<const HANDLE*>(context), &unknown, offset, out, count, got);
}

bool ReadThroughCursor(void* context, uint32_t offset, void* out, uint32_t count, uint32_t* got) {
  auto* cursor = static_cast<FileCursor*>(context);
  return ReadHandleAt(cursor->file, &cursor->position, offset, out, count, got);
}

// Every ANSI code page holds ASCII as it is, and the system lower-cases it A-Z to a-z only:
// a text of ASCII alone needs no call (keys are computed for every lookup).
void LowerSystem(char* text, size_t length) {
  size_t i = 0;
  while (i < length && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  if (i < length) {
    Sys.CharLowerBuffA(text, static_cast<DWORD>(length));
    return;
  }
  for (i = 0; i < length; ++i)
    if (text[i] >= 'A' && text[i] <= 'Z') text[i] = static_cast<char>(text[i] - 'A' + 'a');
}

bool FromUtf16System(const uint16_t* units, size_t count, char* out, size_t outSize) {
  if (count == 0) {
    if (outSize < 1) return false;
    out[0] = 0;
    return true;
  }
  // Convert into a scratch area first so that out stays as it was when the text does not fit.
  char scratch[1024];
  if (count > 256 || outSize > sizeof scratch) return false;
  wchar_t wide[256];
  for (size_t i = 0; i < count; ++i) wide[i] = static_cast<wchar_t>(units[i]);
  int n = Sys.WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(count), scratch,
                                  static_cast<int>(sizeof scratch), nullptr, nullptr);
  if (n <= 0 || size_t(n) + 1 > outSize) return false;
  for (int i = 0; i < n; ++i) out[i] = scratch[i];
  out[n] = 0;
  return true;
}

const TextCodec kSystemCodec = {LowerSystem, FromUtf16System};
}  // namespace

ByteSource FileByteSource(const HANDLE* file, uint32_t size) {
  ByteSource source;
  source.context = const_cast<HANDLE*>(file);
  source.readAt = ReadThroughHandlePointer;
  source.size = size;
  return source;
}

FileSource OpenFileSource(const char* path, ReadSharing sharing) {
  FileSource opened;
  UniqueFile file = OpenForReading(path, sharing);
  uint32_t size = 0;
  if (!file || !FileSizeOf(file.Get(), &size)) return opened;
  // The cursor lives on the heap, so the source stays valid when the owner moves.
  opened.cursor.reset(new FileCursor{file.Get(), 0});
  opened.source.context = opened.cursor.get();
  opened.source.readAt = ReadThroughCursor;
  opened.source.size = size;
  opened.file = std::move(file);
  return opened;
}

bool WriteAll(HANDLE file, const void* data, uint32_t count) {
  DWORD written = 0;
  return Sys.WriteFile(file, data, count, &written, nullptr) && written == count;
}

const TextCodec& SystemCodec() { return kSystemCodec; }
