/*
 * Fills the table from the header's two macro lists, so a new entry there needs no edit here.
 */
#include "sys/syscalls.h"

SystemCallTable RealSystemCalls() {
  SystemCallTable table;
#define DA3ZOR_SYSCALL_REAL(name) table.name = &::name;
  DA3ZOR_SYSCALLS(DA3ZOR_SYSCALL_REAL)
#undef DA3ZOR_SYSCALL_REAL
  HMODULE kernel = ::GetModuleHandleA("kernel32.dll");
#define DA3ZOR_LATER_SYSCALL_REAL(name, type) \
  table.name = reinterpret_cast<SystemCallTable::name##Fn>(      \
      reinterpret_cast<void*>(kernel ? ::GetProcAddress(kernel, #name) : nullptr));
  DA3ZOR_LATER_SYSCALLS(DA3ZOR_LATER_SYSCALL_REAL)
#undef DA3ZOR_LATER_SYSCALL_REAL
  return table;
}

// Filled during static initialization: an initializer in another file that runs earlier finds null
// entries.
SystemCallTable Sys = RealSystemCalls();
