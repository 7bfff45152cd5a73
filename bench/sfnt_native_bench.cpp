// The TrueType/OpenType reader on its own, natively: every .ttf/.otf file of a folder
// read through positioned reads (pread), the same work gxGetFontData's reader does,
// without Wine's file layer. Prints files, successes, seconds and files per second.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/text.h"
#include "fontfile/sfnt_reader.h"

namespace {
// Context points to the open descriptor. A short read at the end of the file still succeeds, with
// the smaller count in got; only an error from pread answers false. pread takes its own offset, so
// reads may come in any order.
bool ReadAt(void* context, uint32_t offset, void* out, uint32_t count, uint32_t* got) {
  ssize_t n = pread(*static_cast<int*>(context), out, count, offset);
  if (n < 0) return false;
  *got = static_cast<uint32_t>(n);
  return true;
}

bool IsSfntName(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  // Setting bit 0x20 lowers ASCII letters and leaves the dot (0x2E) as it is, so ".TTF" becomes
  // ".ttf".
  for (char& c : ext) c = static_cast<char>(c | 0x20);
  return ext == ".ttf" || ext == ".otf";
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sfnt_native_bench FOLDER\n");
    return 2;
  }
  std::vector<std::string> files;
  if (DIR* dir = opendir(argv[1])) {
    while (dirent* e = readdir(dir))
      if (IsSfntName(e->d_name)) files.push_back(std::string(argv[1]) + "/" + e->d_name);
    closedir(dir);
  }
  VendorNames vendors = {};
  const char* names[kVendorCount] = {"Quarrytek", "Adobe", "Monotype",  "Corel",     "URW",        "Letraset",
                                     "Agfa", "Bigelow & Holmes", "Font Bureau", "Microsoft", "Miles Inc.",
                                     "Galapagos Design Group"};
  for (int i = 0; i < kVendorCount; ++i) std::strcpy(vendors.names[i], names[i]);
  const ReaderEnv env{&Cp1252Codec(), &vendors};

  size_t ok = 0;
  // The clock starts after the folder is listed, so opening, sizing, reading and closing are timed
  // but the listing is not.
  auto start = std::chrono::steady_clock::now();
  for (const std::string& path : files) {
    int fd = open(path.c_str(), O_RDONLY);
    // A file that cannot be opened still counts in the files total, just not among the successes.
    if (fd < 0) continue;
    struct stat st;
    if (fstat(fd, &st) == 0) {
      ByteSource source;
      // The source borrows the loop's descriptor, so it may be read only before the close below.
      source.context = &fd;
      source.readAt = ReadAt;
      source.size = static_cast<uint32_t>(st.st_size);
      FontFileRecord record;
      std::memset(&record, 0, sizeof record);
      if (ReadSfnt(source, env, &record)) ++ok;
    }
    close(fd);
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The rate divides all listed files, not only successes: 200 files in 0.5 seconds print 400.0.
  std::printf("files %zu\nsuccesses %zu\nseconds %.6f\nfiles_per_second %.1f\n", files.size(), ok, seconds,
              seconds > 0 ? files.size() / seconds : 0.0);
  return 0;
}
