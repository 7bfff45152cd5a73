/*
 * Expands the header's call list into one assignment per table entry.
 */
#include "sys/syscalls.h"

SystemCallTable RealSystemCalls() {
  SystemCallTable table;
#define DA3ZOR_SYSCALL_REAL(name) table.name = &::name;
  DA3ZOR_SYSCALLS(DA3ZOR_SYSCALL_REAL)
#undef DA3ZOR_SYSCALL_REAL
  return table;
}

// Static initialisers in other files may run before this.
SystemCallTable Sys = RealSystemCalls();
