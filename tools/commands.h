// The commands of gxfont, registered on the command-line parser by the file that runs them.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "client.h"

namespace gxfont {

// The parsed subcommand's work, run after the whole command line has been checked. The
// arguments of the commands live here too, one set per parser, so that every command line
// of a batch starts from the defaults.
class CommandSet {
 public:
  void Add(CLI::App* sub, std::function<int()> run) { commands_.push_back({sub, std::move(run)}); }
  template <typename T, typename... Init>
  T& Keep(Init&&... init) {
    auto kept = std::make_shared<T>(std::forward<Init>(init)...);
    kept_.push_back(kept);
    return *kept;
  }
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
  std::vector<std::shared_ptr<void>> kept_;
};

// "--verbose": every file that failed on its own line.
void AddVerbose(CLI::App* sub, bool* verbose);

// Options shared by the commands that take font files.
struct FileArguments {
  std::vector<std::string> paths;
  std::string listFile;
  bool verbose = false;
  void AddTo(CLI::App* sub) {
    sub->add_option("FILE", paths, "font files and folders (their font files, recursively)");
    sub->add_option("--from", listFile, "also the paths listed in this file, one a line (- for standard input)");
    AddVerbose(sub, &verbose);
  }
  // The collected paths, refused ones included; a usage error when there are none.
  std::vector<FontPath> Collect(const char* command) const;
};

// A check of a whole number option that names the option and what it takes when a value
// is not a number or out of range: WholeNumber("--weight", 1, 1000, "400 regular, 700 bold").
CLI::Validator WholeNumber(const std::string& option, unsigned long long min, unsigned long long max,
                           const std::string& meaning = "");

// "--level 1|2"
CLI::Option* AddLevel(CLI::App* sub, int* level);
// "--format WORDS" of the commands that filter by format.
CLI::Option* AddFormatFilter(CLI::App* sub, std::string* format);

// The files a command could not use. A file named outright is reported at once, on its own
// line (a JSON object); those found in folders are counted by reason and reported in one line
// per reason after the others (every one on its own line with --verbose). Under --json each
// report is also said on standard error.
class FileFailures {
 public:
  FileFailures(std::string what, bool verbose) : what_(std::move(what)), verbose_(verbose) {}
  // `text`: the line for people; `json`: the file's object ("ok" false, "path", ...);
  // `reason`: what files of one summary line share; `bytes`: what size counted for it.
  void Add(const FontPath& path, const std::string& text, const Json& json, const std::string& reason,
           uint64_t bytes = 0);
  // A path the client does not hand over (its name or its length).
  void AddRefused(const FontPath& path, const std::string& separator);
  size_t Count() const { return count_; }
  // The summary lines, by reason in the order first met.
  void Summarise(bool withBytes = false);

 private:
  struct Group {
    std::string reason;
    Json sample;
    std::vector<std::string> paths;
    uint64_t bytes = 0;
  };
  std::string what_;
  bool verbose_;
  size_t count_ = 0;
  std::vector<Group> groups_;
};

// The JSON line (and the message on standard error) that ends a command over files when
// some of them failed.
void ReportFileFailures(size_t failed, size_t total, const char* what);

void AddFileCommands(CLI::App& app, CommandSet& set);       // caps, describe, size, delete
void AddCatalogueCommands(CLI::App& app, CommandSet& set);  // refresh, list, families, info, metrics
void AddDuplicatesCommand(CLI::App& app, CommandSet& set);  // duplicates
void AddInstallCommands(CLI::App& app, CommandSet& set);    // install, remove, remove-process, add
void AddChooserCommands(CLI::App& app, CommandSet& set);    // choose

// batch: command lines from a file or standard input, run one after another in this process.
struct BatchArguments {
  std::string file = "-";
  bool json = false;
  bool stopOnFailure = false;
};
CLI::App* AddBatchCommand(CLI::App& app, BatchArguments* batch);
// Whether the command runs inside a batch (set by the batch for its whole run).
bool& InBatch();
// The lines of a batch, read as they come (a program at the other end of a pipe gets each
// answer before it writes the next line). UTF-8; a BOM and CR line ends are dropped.
class BatchLines {
 public:
  explicit BatchLines(const std::string& file);
  ~BatchLines();
  bool Next(std::string* line);
  size_t Number() const { return number_; }

 private:
  HANDLE handle_;
  bool own_;
  std::string pending_;
  bool end_ = false;
  size_t number_ = 0;
};
// Splits a command line into words at blanks; "..." and '...' quote blanks (no escapes, so
// that Windows paths keep their backslashes). An error text, or empty.
std::string SplitCommandLine(const std::string& line, std::vector<std::string>* words);

}  // namespace gxfont
