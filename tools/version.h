// gxfont --version: the version resource of the DA3ZOR.dll that the client loads.
#pragma once
#include <CLI/CLI.hpp>

namespace gxfont {

// Adds --version to the command line; parsing it throws CLI::CallForVersion.
void AddVersionFlag(CLI::App& app);
// Prints the DLL's versions, description and path, and gxfont's own version. The exit code.
int PrintVersion();

}  // namespace gxfont
