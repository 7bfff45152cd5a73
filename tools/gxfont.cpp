// gxfont: command-line client of DA3ZOR.dll. Loads the library beside it, calls its
// exports and prints what they answer: a table for people, --json for scripts (one
// JSON object per line). Exit codes: 0 success, 1 the library reported a failure (the
// message names the result code), some files failed or nothing matched, 2 bad usage,
// 3 the DLL or the command's export missing. Under --json every failure, usage errors
// included, ends in one object with "ok" false, the exit code and the message.
#include <windows.h>

#include <shellapi.h>

#include <algorithm>

#include "commands.h"
#include "version.h"

namespace {

using namespace gxfont;

// The arguments as the user typed them, in UTF-8: the ANSI argv of main would already
// have mapped characters outside the code page to look-alikes.
std::vector<std::string> WideArguments() {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 1; wide && i < count; ++i) args.push_back(WideToUtf8(wide[i]));
  if (wide) LocalFree(wide);
  return args;
}

// Options that answer by themselves, without a command.
bool IsHelp(const std::string& a) { return a == "-h" || a == "--help" || a == "--version"; }

// The first word that is not an option: the command, or empty.
std::string CommandWord(const std::vector<std::string>& args) {
  for (const std::string& a : args)
    if (!(a.size() > 1 && a[0] == '-')) return a;
  return std::string();
}

const char kFooter[] =
    "Paths may be files or folders (their font files, recursively); --from LIST reads more paths from a\n"
    "file or from standard input (-). Exit codes: 0 ok; 1 the library reported a failure, some files failed\n"
    "or nothing matched; 2 bad usage; 3 DA3ZOR.dll or the command's export missing. Under --json every\n"
    "failure ends in one object {\"ok\":false,\"exitCode\":N,\"error\":...}. gxfont COMMAND --help describes one\n"
    "command.";

struct Program {
  CLI::App app{"gxfont: lists, describes, installs and removes fonts through DA3ZOR.dll", "gxfont"};
  CommandSet commands;
  BatchArguments batch;
  CLI::App* batchCommand = nullptr;
  Program() {
    app.allow_windows_style_options(false);  // "/x" is a path here, never an option
    app.fallthrough();                       // --json anywhere on the line
    app.require_subcommand(1);
    app.add_flag("--json", Out().json, "one JSON object per line, for scripts");
    app.footer(std::string(kFooter) + "\n\n" + FormatWordsHelp());
    AddFileCommands(app, commands);
    AddCatalogueCommands(app, commands);
    AddDuplicatesCommand(app, commands);
    AddInstallCommands(app, commands);
    AddChooserCommands(app, commands);
    batchCommand = AddBatchCommand(app, &batch);
    AddVersionFlag(app);
  }
  const CLI::App* Command(const std::string& word) const {
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
      if (sub->check_name(word)) return sub;
    return nullptr;
  }
};

// The help texts of this build, one file per command and gxfont.txt, exactly as --help
// prints them: scripts/gxfont answers --help from them without starting the program.
int WriteHelpTexts(Program& program, const std::string& folder) {
  auto write = [&](const std::string& name, const std::string& text) {
    std::string bytes = text + "\n";
    HANDLE file = CreateFileW(Utf8ToWide(folder + "\\" + name + ".txt").c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) Refuse(folder + ": the help texts cannot be written", exit_code::Failed);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
  };
  write("gxfont", program.app.help());
  for (const CLI::App* sub : program.app.get_subcommands([](const CLI::App*) { return true; }))
    write(sub->get_name(), sub->help());
  // Brings up the desktop of this Wine session now, while nobody's output is attached.
  GetDesktopWindow();
  return exit_code::Ok;
}

[[noreturn]] void UsageError(const std::string& message) { throw CommandError{message, exit_code::Usage}; }

// Arguments the command does not take, in the order given (the parser reads them from the
// end and names them backwards): each option named as one the command lacks.
std::string ExtrasMessage(const std::string& parserText, const std::string& command) {
  std::vector<std::string> extras;
  size_t colon = parserText.find(": ");
  std::string list = colon == std::string::npos ? std::string() : parserText.substr(colon + 2);
  for (size_t start = 0; start < list.size();) {
    size_t space = list.find(' ', start);
    if (space == std::string::npos) space = list.size();
    if (space > start) extras.insert(extras.begin(), list.substr(start, space - start));
    start = space + 1;
  }
  std::string given, options;
  for (const std::string& x : extras) {
    given += (given.empty() ? "" : " ") + x;
    if (x.size() > 1 && x[0] == '-') options += (options.empty() ? "" : ", ") + x;
  }
  std::string what = command.empty() ? std::string("gxfont") : command;
  std::string message = given.empty() ? parserText
                                      : what + " does not take '" + given + "'" +
                                            (options.empty() ? std::string(": no further argument")
                                                             : ": it has no option " + options);
  return message + "; gxfont " + (command.empty() ? std::string() : command + " ") + "--help lists what it takes";
}

int RunBatch(const BatchArguments& batch);

int Run(const std::vector<std::string>& args, bool inBatch) {
  Program program;
  if (!inBatch && args.size() == 2 && args[0] == "--write-help-texts") return WriteHelpTexts(program, args[1]);
  // Known before parsing, so that a usage error is reported in the form asked for.
  for (const std::string& a : args)
    if (a == "--json") Out().json = true;
  std::string word = CommandWord(args);
  bool help = false;
  for (const std::string& a : args) help = help || IsHelp(a);
  if (word.empty() && !help)
    UsageError("a command is missing" + (Out().json ? std::string("; gxfont --help lists the commands")
                                                    : "\n" + program.app.help()));
  if (!word.empty() && !program.Command(word))
    UsageError("unknown command '" + word + "'; gxfont --help lists the commands");
  if (inBatch && (word == "batch" || word == "choose"))
    UsageError(word + " cannot run inside a batch" +
               (word == "choose" ? std::string(": the chooser needs a session of its own (gxfont choose)") : ""));
  try {
    program.app.parse(std::vector<std::string>(args.rbegin(), args.rend()));
  } catch (const CLI::CallForHelp&) {
    const CLI::App* sub = program.Command(word);
    Out().Line(sub ? sub->help() : program.app.help());
    return exit_code::Ok;
  } catch (const CLI::CallForVersion&) {
    return PrintVersion();
  } catch (const CLI::CallForAllHelp&) {
    Out().Line(program.app.help("", CLI::AppFormatMode::All));
    return exit_code::Ok;
  } catch (const CLI::ExtrasError& e) {
    UsageError(ExtrasMessage(e.what(), word));
  } catch (const CLI::ParseError& e) {
    UsageError(std::string(e.what()) + "; gxfont " + (word.empty() ? std::string() : word + " ") +
               "--help gives the usage");
  }
  if (program.batchCommand->parsed()) {
    program.batch.json = Out().json;
    return RunBatch(program.batch);
  }
  const std::function<int()>* run = program.commands.Chosen();
  if (!run) UsageError("a command is missing; gxfont --help lists the commands");
  return (*run)();
}

// A failure as the program reports it: under --json as the one closing object, and
// always on standard error. The exit code.
int ReportFailure(const CommandError& e) {
  if (Out().json) {
    Json j = FailureJson(e.code, e.message);
    if (e.hasResult) j.update({{"result", e.result}, {"meaning", ::result::Name(e.result)}});
    if (e.details.is_object()) j.update(e.details);
    Out().JsonLine(j);
  }
  Out().Error(e.message);
  return e.code;
}

// One command line, answered as the program answers it. The exit code.
int RunCommand(const std::vector<std::string>& args, bool inBatch) {
  Out().json = false;
  try {
    return Run(args, inBatch);
  } catch (const CommandError& e) {
    return ReportFailure(e);
  } catch (const std::exception& e) {
    return ReportFailure(CommandError{std::string("internal error: ") + e.what(), exit_code::Failed});
  }
}

// Each line of the batch is a command line of its own, answered as if gxfont ran it alone,
// but in this one process: Wine starts once, the library loads its catalogue once and keeps
// what it learnt, and the fonts this process installed stay known to remove-process.
int RunBatch(const BatchArguments& batch) {
  bool standardInput = batch.file == "-";
  BatchLines lines(batch.file);
  InBatch() = true;
  int first = exit_code::Ok;
  std::string line;
  while (lines.Next(&line)) {
    std::vector<std::string> words;
    std::string problem = SplitCommandLine(line, &words);
    if (problem.empty() && (words.empty() || words[0][0] == '#')) continue;
    if (batch.json) words.push_back("--json");
    for (size_t i = 0; problem.empty() && standardInput && i + 1 < words.size(); ++i)
      if (words[i] == "--from" && words[i + 1] == "-")
        problem = "--from - in a batch that reads standard input: name a list file instead";
    int code;
    if (problem.empty()) {
      code = RunCommand(words, true);
    } else {
      Out().json = batch.json || std::find(words.begin(), words.end(), "--json") != words.end();
      code = ReportFailure(CommandError{"batch line " + std::to_string(lines.Number()) + ": " + problem,
                                        exit_code::Usage});
    }
    if (first == exit_code::Ok) first = code;
    if (code != exit_code::Ok && batch.stopOnFailure) break;
  }
  return first;
}

}  // namespace

int main() { return RunCommand(WideArguments(), false); }
