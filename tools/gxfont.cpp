// gxfont: command-line client of DA3ZOR.dll.
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  HMODULE lib = LoadLibraryA("DA3ZOR.dll");
  if (!lib) {
    std::fprintf(stderr, "gxfont: DA3ZOR.dll cannot be loaded\n");
    return 2;
  }
  auto caps = reinterpret_cast<int(WINAPI*)(unsigned*)>(reinterpret_cast<void*>(GetProcAddress(lib, "gxGetCapabilities")));
  unsigned v = 0;
  int mode = caps(&v);
  std::printf("database mode %d, Type 1 manager version %u\n", mode, v);
  FreeLibrary(lib);
  return 0;
}
