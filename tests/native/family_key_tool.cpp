// Prints the library's key (FamilyKey, code page 1252) of each argument, for writing
// down the keys the tests store:  build/native/bin/family_key "Zorbat" 'C:\fonts\z.ttf'
#include <cstdio>

#include "base/family_key.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) std::printf("%u\t%s\n", ComputeFamilyKey(argv[i], Cp1252Codec()), argv[i]);
  return 0;
}
