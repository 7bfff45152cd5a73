// The commands of gxfont, registered on the command-line parser by the file that runs them.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "client.h"

namespace gxfont {

// The parsed subcommand's work, run after the whole command line has been checked.
class CommandSet {
 public:
  void Add(CLI::App* sub, std::function<int()> run) { commands_.push_back({sub, std::move(run)}); }
  const std::function<int()>* Chosen() const {
    for (const auto& c : commands_)
      if (c.sub->parsed()) return &c.run;
    return nullptr;
  }

 private:
  struct Entry {
    CLI::App* sub;
    std::function<int()> run;
  };
  std::vector<Entry> commands_;
};

// Options shared by the commands that take font files.
struct FileArguments {
  std::vector<std::string> paths;
  std::string listFile;
  void AddTo(CLI::App* sub) {
    sub->add_option("FILE", paths, "font files and folders (their font files, recursively)");
    sub->add_option("--from", listFile, "also the paths listed in this file, one a line (- for standard input)");
  }
  // The collected paths, refused ones included; a usage error when there are none.
  std::vector<FontPath> Collect(const char* command) const;
};

// "--level 1|2"
CLI::Option* AddLevel(CLI::App* sub, int* level);
// "--format WORDS" of the commands that filter by format.
CLI::Option* AddFormatFilter(CLI::App* sub, std::string* format);

// A refused path as an output line: textLine for people, a JSON object for scripts.
void ReportRefused(const FontPath& path, const std::string& textLine);
// The JSON line that ends a command over files when some of them failed.
void ReportFileFailures(size_t failed, size_t total, const char* what);

void AddFileCommands(CLI::App& app, CommandSet& set);       // caps, describe, size, delete
void AddCatalogueCommands(CLI::App& app, CommandSet& set);  // refresh, list, families, info, metrics
void AddDuplicatesCommand(CLI::App& app, CommandSet& set);  // duplicates
void AddInstallCommands(CLI::App& app, CommandSet& set);    // install, remove, remove-process, add
void AddChooserCommands(CLI::App& app, CommandSet& set);    // choose

}  // namespace gxfont
