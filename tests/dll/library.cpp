/*
 * Holds DA3ZOR.dll loaded for the object's lifetime; Unload clears the handle, so an early call
 * and the destructor free it only once.
 */
#include "dll/library.h"

Library::Library() : module_(LoadLibraryA("DA3ZOR.dll")) {
  if (!module_) throw std::runtime_error("DA3ZOR.dll cannot be loaded");
}

Library::~Library() { Unload(); }

void Library::Unload() {
  if (module_) FreeLibrary(module_);
  module_ = nullptr;
}

std::string OwnDatabasePath() {
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, MAX_PATH);
  return std::string(windows) + "\\FontData.fdb";
}
