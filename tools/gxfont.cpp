// gxfont: command-line client of DA3ZOR.dll. Loads the library beside it, calls its
// exports and prints what they answer: a table for people, --json for scripts (one
// JSON object per line). Exit codes: 0 success, 1 the library reported a failure (the
// message names the result code), 2 bad usage, 3 the DLL or the command's export missing.
#include <windows.h>

#include <shellapi.h>

#include <set>

#include "commands.h"
#include "version.h"

namespace {

// The arguments as the user typed them, in UTF-8: the ANSI argv of main would already
// have mapped characters outside the code page to look-alikes.
std::vector<std::string> WideArguments() {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 1; wide && i < count; ++i) args.push_back(gxfont::WideToUtf8(wide[i]));
  if (wide) LocalFree(wide);
  return args;
}

// The first word that is not an option must name a command.
bool NamesUnknownCommand(const CLI::App& app, const std::vector<std::string>& args, std::string* word) {
  for (const std::string& a : args) {
    if (a.size() > 1 && a[0] == '-') continue;
    *word = a;
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
      if (sub->check_name(a)) return false;
    return true;
  }
  return false;
}

int Run(const std::vector<std::string>& args) {
  using namespace gxfont;
  CLI::App app{"gxfont: lists, describes, installs and removes fonts through DA3ZOR.dll", "gxfont"};
  app.allow_windows_style_options(false);  // "/x" is a path here, never an option
  app.fallthrough();                       // --json anywhere on the line
  app.require_subcommand(1);
  app.add_flag("--json", Out().json, "one JSON object per line, for scripts");
  app.footer(
      "Paths may be files or folders (their font files, recursively); --from LIST reads more paths from a\n"
      "file or from standard input (-). Exit codes: 0 ok, 1 the library reported a failure, 2 bad usage,\n"
      "3 DA3ZOR.dll or the command's export missing. gxfont COMMAND --help describes one command.");
  CommandSet commands;
  AddFileCommands(app, commands);
  AddCatalogueCommands(app, commands);
  AddInstallCommands(app, commands);
  AddChooserCommands(app, commands);
  AddVersionFlag(app);
  if (args.empty()) {
    Out().Error("a command is missing\n" + app.help());
    return exit_code::Usage;
  }
  std::string word;
  if (NamesUnknownCommand(app, args, &word)) {
    Out().Error("unknown command '" + word + "'; gxfont --help lists the commands");
    return exit_code::Usage;
  }
  try {
    app.parse(std::vector<std::string>(args.rbegin(), args.rend()));
  } catch (const CLI::CallForHelp&) {
    const CLI::App* sub = nullptr;
    for (const CLI::App* s : app.get_subcommands()) sub = s;
    Out().Line(sub ? sub->help() : app.help());
    return exit_code::Ok;
  } catch (const CLI::CallForVersion&) {
    return PrintVersion();
  } catch (const CLI::CallForAllHelp&) {
    Out().Line(app.help("", CLI::AppFormatMode::All));
    return exit_code::Ok;
  } catch (const CLI::ParseError& e) {
    std::string what = e.what();
    const CLI::App* sub = nullptr;
    for (const CLI::App* s : app.get_subcommands()) sub = s;
    Out().Error(what + "\nRun 'gxfont " + (sub ? sub->get_name() + " " : std::string()) +
                "--help' for the usage.");
    return exit_code::Usage;
  }
  const std::function<int()>* run = commands.Chosen();
  if (!run) return exit_code::Usage;
  return (*run)();
}

}  // namespace

int main() {
  try {
    return Run(WideArguments());
  } catch (const gxfont::CommandError& e) {
    if (gxfont::Out().json)
      gxfont::Out().JsonLine({{"ok", false}, {"error", e.message}, {"exitCode", e.code}});
    gxfont::Out().Error(e.message);
    return e.code;
  } catch (const std::exception& e) {
    gxfont::Out().Error(std::string("internal error: ") + e.what());
    return gxfont::exit_code::LibraryFailed;
  }
}
