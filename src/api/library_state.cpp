#include "api/library_state.h"

#include "sys/syscalls.h"

LibraryState State;

void ResetLibraryState() {
  HMODULE module = State.ModuleHandle;
  State = LibraryState();
  State.ModuleHandle = module;
}

int LoadLibraryString(unsigned id, char* out, int size) {
  char buffer[1024];
  if (size <= 0) return 0;
  int n = Sys.LoadStringA(State.ModuleHandle, id, buffer, sizeof buffer);
  if (n <= 0) return 0;
  if (n > size - 1) n = size - 1;
  for (int i = 0; i < n; ++i) out[i] = buffer[i];
  out[n] = 0;
  return n;
}
