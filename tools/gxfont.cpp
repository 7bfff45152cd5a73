// gxfont: command-line client of DA3ZOR.dll. Loads the library beside it, calls its
// exports and prints what they answer: a table for people, --json for scripts (one
// JSON object per line). Exit codes: 0 success, 1 the library reported a failure (the
// message names the result code), some files failed or nothing matched, 2 bad usage,
// 3 the DLL or the command's export missing. Under --json every failure, usage errors
// included, ends in one object with "ok" false, the exit code and the message.
#include <windows.h>

#include <shellapi.h>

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

int Run(const std::vector<std::string>& args) {
  Program program;
  if (args.size() == 2 && args[0] == "--write-help-texts") return WriteHelpTexts(program, args[1]);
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
  } catch (const CLI::ParseError& e) {
    UsageError(std::string(e.what()) + "; gxfont " + (word.empty() ? std::string() : word + " ") +
               "--help gives the usage");
  }
  const std::function<int()>* run = program.commands.Chosen();
  if (!run) UsageError("a command is missing; gxfont --help lists the commands");
  return (*run)();
}

}  // namespace

int main() {
  try {
    return Run(WideArguments());
  } catch (const gxfont::CommandError& e) {
    if (gxfont::Out().json) {
      gxfont::Json j = gxfont::FailureJson(e.code, e.message);
      if (e.hasResult) j.update({{"result", e.result}, {"meaning", ::result::Name(e.result)}});
      gxfont::Out().JsonLine(j);
    }
    gxfont::Out().Error(e.message);
    return e.code;
  } catch (const std::exception& e) {
    std::string message = std::string("internal error: ") + e.what();
    if (gxfont::Out().json) gxfont::Out().JsonLine(gxfont::FailureJson(gxfont::exit_code::Failed, message));
    gxfont::Out().Error(message);
    return gxfont::exit_code::Failed;
  }
}
