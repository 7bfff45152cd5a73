// The owning file source: reads at offsets in any order, the end of the file, the calls it
// makes, and the handle closed with its owner.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "common/wine_paths.h"
#include "sys/files.h"
#include "sys/syscalls.h"

namespace {

int gSeeks = 0, gReads = 0, gCloses = 0;
DWORD WINAPI CountingSetFilePointer(HANDLE file, LONG low, PLONG high, DWORD method) {
  ++gSeeks;
  return RealSystemCalls().SetFilePointer(file, low, high, method);
}
BOOL WINAPI CountingReadFile(HANDLE file, LPVOID out, DWORD count, LPDWORD read, LPOVERLAPPED overlapped) {
  ++gReads;
  return RealSystemCalls().ReadFile(file, out, count, read, overlapped);
}
BOOL WINAPI CountingCloseHandle(HANDLE h) {
  ++gCloses;
  return RealSystemCalls().CloseHandle(h);
}

std::string MakeFile(size_t size) {
  std::string path = MakeTempFolder("src") + "\\bytes.bin";
  std::string bytes(size, 0);
  for (size_t i = 0; i < size; ++i) bytes[i] = char(i * 13 + 1);
  EXPECT_TRUE(WriteBytes(path, bytes.data(), bytes.size()));
  return path;
}

std::string ReadAt(const ByteSource& source, uint32_t offset, uint32_t count, bool* ok) {
  std::string out(count, '\xEE');
  uint32_t got = 99;
  *ok = source.readAt(source.context, offset, &out[0], count, &got);
  out.resize(got);
  return out;
}

}  // namespace

TEST(FileSource, ReadsAtOffsetsSeekingOnlyWhenThePointerIsElsewhere) {
  const std::string path = MakeFile(1000);
  std::string whole;
  ASSERT_TRUE(ReadBytes(path, &whole));

  SyscallOverride<decltype(Sys.SetFilePointer)> seeks(Sys.SetFilePointer, CountingSetFilePointer);
  SyscallOverride<decltype(Sys.ReadFile)> reads(Sys.ReadFile, CountingReadFile);
  gSeeks = gReads = 0;
  FileSource file = OpenFileSource(path.c_str());
  ASSERT_TRUE(file);
  EXPECT_EQ(file.source.size, 1000u);

  struct Case {
    uint32_t offset, count;
    size_t got;
    int seeks;  // made by this read
  } cases[] = {
      {0, 100, 100, 0},    // where a new file's pointer stands
      {100, 50, 50, 0},    // goes on where the last read stopped
      {900, 200, 100, 1},  // reaches past the end: what there is
      {1000, 10, 0, 0},    // the end itself, where the last read stopped
      {5, 1, 1, 1},        // back again
      {999, 1, 1, 1},      // the last byte
      {1000, 1, 0, 0},     // one past it
      {4000, 8, 0, 1},     // far past the end: no bytes, no failure
  };
  for (const Case& c : cases) {
    const int before = gSeeks;
    bool ok = false;
    const std::string got = ReadAt(file.source, c.offset, c.count, &ok);
    EXPECT_TRUE(ok) << c.offset;
    EXPECT_EQ(got, whole.substr(c.offset < whole.size() ? c.offset : whole.size(), c.got)) << c.offset;
    EXPECT_EQ(gSeeks - before, c.seeks) << c.offset;
  }
  EXPECT_EQ(gReads, int(sizeof cases / sizeof cases[0]));
}

TEST(FileSource, TheOwnerClosesTheFileAndMayMove) {
  const std::string path = MakeFile(64);
  SyscallOverride<decltype(Sys.CloseHandle)> closes(Sys.CloseHandle, CountingCloseHandle);
  gCloses = 0;
  {
    FileSource first = OpenFileSource(path.c_str());
    ASSERT_TRUE(first);
    FileSource moved = std::move(first);  // the source travels with it
    bool ok = false;
    EXPECT_EQ(ReadAt(moved.source, 60, 4, &ok).size(), 4u);
    EXPECT_TRUE(ok);
    EXPECT_EQ(gCloses, 0);
  }
  EXPECT_EQ(gCloses, 1);

  FileSource missing = OpenFileSource((MakeTempFolder("src") + "\\missing.bin").c_str());
  EXPECT_FALSE(missing);
  EXPECT_EQ(missing.source.size, 0u);
}
