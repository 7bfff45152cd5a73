// describe_bench: describes every font file of a folder tree at level 2 through
// DA3ZOR.dll's gxGetFontData in one process and reports the rate.
//   describe_bench FOLDER
// Prints "key value" lines: files, successes, seconds, files_per_second, the time of
// the first call (the library's initialisation) and a count per failure code.
// Exit code 0 when it ran, 2 on bad usage or a missing library or export.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using GxGetFontData = int(WINAPI*)(const char* path, int level, void* description);
constexpr size_t kDescriptionSize = 1009;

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

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to, const LARGE_INTEGER& frequency) {
  return double(to.QuadPart - from.QuadPart) / double(frequency.QuadPart);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: describe_bench FOLDER\n");
    return 2;
  }
  std::string folder = argv[1];
  while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();

  HMODULE library = LoadLibraryA("DA3ZOR.dll");
  if (!library) {
    std::fprintf(stderr, "describe_bench: cannot load DA3ZOR.dll (error %lu)\n", GetLastError());
    return 2;
  }
  auto describe = reinterpret_cast<GxGetFontData>(reinterpret_cast<void*>(GetProcAddress(library, "gxGetFontData")));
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

  std::vector<unsigned char> description(kDescriptionSize);
  LARGE_INTEGER frequency, start, initialised, end;
  QueryPerformanceFrequency(&frequency);

  // The first export call initialises the library; its cost is reported apart.
  QueryPerformanceCounter(&start);
  describe("", 2, description.data());
  QueryPerformanceCounter(&initialised);

  size_t successes = 0;
  std::map<int, size_t> failures;
  for (const std::string& path : files) {
    int result = describe(path.c_str(), 2, description.data());
    if (result == 0)
      ++successes;
    else
      ++failures[result];
  }
  QueryPerformanceCounter(&end);

  double seconds = Seconds(initialised, end, frequency);
  std::printf("files %zu\n", files.size());
  std::printf("successes %zu\n", successes);
  std::printf("seconds %.6f\n", seconds);
  std::printf("files_per_second %.1f\n", seconds > 0 ? double(files.size()) / seconds : 0.0);
  std::printf("initialisation_seconds %.6f\n", Seconds(start, initialised, frequency));
  for (const auto& f : failures) std::printf("result %d %zu\n", f.first, f.second);
  FreeLibrary(library);
  return 0;
}
