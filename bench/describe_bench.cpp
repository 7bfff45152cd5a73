// describe_bench: describes every font file of a folder tree at level 2 through
// DA3ZOR.dll's gxGetFontData in one process, beside the floor of the same work: the bare
// system calls that any reader of those files needs (CreateFileA, one 20 KB ReadFile,
// CloseHandle), over the same files in the same process. Several rounds, after one untimed
// pass of each side that brings the files into the cache; a round takes the files 50 at a
// time through both sides in turn, so that both are timed in the same moments.
//   describe_bench FOLDER [--rounds N]
// Prints "key value" lines: files, successes, rounds; floor_seconds and describe_seconds as
// min median max; floor_files_per_second and describe_files_per_second (of the medians);
// ratio (describe files/s over floor files/s) and the same of the fastest rounds; the time of the first call (the library's
// initialisation) and a count per failure code.
// Exit code 0 when it ran, 2 on bad usage or a missing library or export.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "timing.h"
#include "da3zor.h"

namespace {

constexpr DWORD kFloorReadSize = 20 * 1024;
constexpr size_t kBlockFiles = 50;

bool IsFontFile(const char* name) {
  const char* dot = std::strrchr(name, '.');
  if (!dot) return false;
  for (const char* ext : {".ttf", ".otf", ".pfm", ".pfb"})
    if (lstrcmpiA(dot, ext) == 0) return true;
  return false;
}

void CollectFonts(const std::string& folder, std::vector<std::string>* out) {
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (std::strcmp(entry.cFileName, ".") == 0 || std::strcmp(entry.cFileName, "..") == 0) continue;
    std::string path = folder + "\\" + entry.cFileName;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      CollectFonts(path, out);
    else if (IsFontFile(entry.cFileName))
      out->push_back(path);
  } while (FindNextFileA(find, &entry));
  FindClose(find);
}


// The floor: open, one read of the size that covers a font's directory and small tables
// in most fonts, close. Answers the bytes read, so that the work cannot be left out.
uint64_t FloorPass(const std::string* first, const std::string* last, std::vector<char>* buffer) {
  uint64_t total = 0;
  for (const std::string* p = first; p != last; ++p) {
    const std::string& path = *p;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) continue;
    DWORD read = 0;
    if (ReadFile(file, buffer->data(), kFloorReadSize, &read, nullptr)) total += read;
    CloseHandle(file);
  }
  return total;
}

size_t DescribePass(gxGetFontDataFn describe, const std::string* first, const std::string* last,
                    std::map<int, size_t>* failures) {
  FontDescription description;
  size_t successes = 0;
  for (const std::string* p = first; p != last; ++p) {
    const std::string& path = *p;
    int32_t result = describe(path.c_str(), 2, &description);
    if (result == result::Ok)
      ++successes;
    else
      ++(*failures)[result];
  }
  return successes;
}


double Rate(size_t files, double seconds) { return seconds > 0 ? double(files) / seconds : 0.0; }

}  // namespace

int main(int argc, char** argv) {
  std::string folder;
  int rounds = 5;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      rounds = std::atoi(argv[++i]);
    } else if (folder.empty() && argv[i][0] != '-') {
      folder = argv[i];
    } else {
      folder.clear();
      break;
    }
  }
  if (folder.empty() || rounds < 1) {
    std::fprintf(stderr, "usage: describe_bench FOLDER [--rounds N]\n");
    return 2;
  }
  while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();

  HMODULE library = LoadLibraryA("DA3ZOR.dll");
  if (!library) {
    std::fprintf(stderr, "describe_bench: cannot load DA3ZOR.dll (error %lu)\n", GetLastError());
    return 2;
  }
  auto describe = reinterpret_cast<gxGetFontDataFn>(reinterpret_cast<void*>(GetProcAddress(library, "gxGetFontData")));
  if (!describe) {
    std::fprintf(stderr, "describe_bench: DA3ZOR.dll has no export gxGetFontData\n");
    return 2;
  }

  std::vector<std::string> files;
  CollectFonts(folder, &files);
  if (files.empty()) {
    std::fprintf(stderr, "describe_bench: no .ttf, .otf, .pfm or .pfb file under %s\n", folder.c_str());
    return 2;
  }

  // The first export call initialises the library; its cost is reported apart.
  FontDescription description;
  const double start = NowSeconds();
  describe("", 2, &description);
  const double initialisation = NowSeconds() - start;

  // Untimed: every byte that either side reads comes into the cache first.
  std::vector<char> buffer(kFloorReadSize);
  const std::string* all = files.data();
  const std::string* end = all + files.size();
  uint64_t floorBytes = FloorPass(all, end, &buffer);
  std::map<int, size_t> failures;
  size_t successes = DescribePass(describe, all, end, &failures);

  // Each round walks the files in blocks, each block through both sides in turn (which goes
  // first alternates), so that both meet the same moments of the machine's other work.
  std::vector<double> floorTimes, describeTimes;
  for (int round = 0; round < rounds; ++round) {
    double floorTime = 0, describeTime = 0;
    successes = 0;
    failures.clear();
    size_t block = 0;
    for (const std::string* first = all; first != end; ++block) {
      const std::string* last = first + std::min<size_t>(kBlockFiles, size_t(end - first));
      for (int half = 0; half < 2; ++half) {
        const double t = NowSeconds();
        if ((round + block + half) % 2 == 0) {
          floorBytes += FloorPass(first, last, &buffer);
          floorTime += NowSeconds() - t;
        } else {
          successes += DescribePass(describe, first, last, &failures);
          describeTime += NowSeconds() - t;
        }
      }
      first = last;
    }
    floorTimes.push_back(floorTime);
    describeTimes.push_back(describeTime);
  }

  const Spread floor = SpreadOf(floorTimes), described = SpreadOf(describeTimes);
  const double floorRate = Rate(files.size(), floor.median), describeRate = Rate(files.size(), described.median);
  std::printf("files %zu\n", files.size());
  std::printf("successes %zu\n", successes);
  std::printf("rounds %d\n", rounds);
  std::printf("floor_seconds %.6f %.6f %.6f\n", floor.min, floor.median, floor.max);
  std::printf("describe_seconds %.6f %.6f %.6f\n", described.min, described.median, described.max);
  std::printf("floor_files_per_second %.1f\n", floorRate);
  std::printf("describe_files_per_second %.1f\n", describeRate);
  std::printf("floor_us_per_file %.1f\n", 1e6 * floor.median / double(files.size()));
  std::printf("describe_us_per_file %.1f\n", 1e6 * described.median / double(files.size()));
  std::printf("ratio %.3f\n", floorRate > 0 ? describeRate / floorRate : 0.0);
  // The fastest rounds are the least disturbed by other work on the machine.
  std::printf("ratio_of_fastest %.3f\n", described.min > 0 ? floor.min / described.min : 0.0);
  std::printf("initialisation_seconds %.6f\n", initialisation);
  // The row of scripts/bench's table: time per file beside the floor's, and their ratio
  // (the inverse of the files-per-second ratio above).
  const double perFile = 1e6 / double(files.size());
  std::printf("row describe %zu us/file %.1f %.1f %.1f %.1f %.1f %.1f %.2f\n", files.size(), described.min * perFile,
              described.median * perFile, described.max * perFile, floor.min * perFile, floor.median * perFile,
              floor.max * perFile, floor.median > 0 ? described.median / floor.median : 0.0);
  std::printf("floor_bytes_read %llu\n", static_cast<unsigned long long>(floorBytes));
  for (const auto& f : failures) std::printf("result %d %zu\n", f.first, f.second);
  FreeLibrary(library);
  return 0;
}
