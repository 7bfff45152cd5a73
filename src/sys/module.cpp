/*
 * Keeps one module handle for the process; SetLibraryModule must record it before
 * LoadLibraryString looks in it.
 */
#include "sys/module.h"

#include "sys/syscalls.h"

namespace {
HMODULE libraryModule = nullptr;
}  // namespace

void SetLibraryModule(HMODULE module) { libraryModule = module; }

HMODULE LibraryModule() { return libraryModule; }

int LoadLibraryString(unsigned id, char* out, int size) {
  char buffer[1024];
  if (size <= 0) return 0;
  int n = Sys.LoadStringA(libraryModule, id, buffer, sizeof buffer);
  if (n <= 0) return 0;
  // Leaves room for the NUL: size 4 keeps 3 characters.
  if (n > size - 1) n = size - 1;
  for (int i = 0; i < n; ++i) out[i] = buffer[i];
  out[n] = 0;
  return n;
}
