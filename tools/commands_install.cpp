// install, remove, remove-process, add: changing the fonts of the system and of the catalogue.
#include <cstring>
#include <map>

#include "commands.h"

namespace gxfont {
namespace {

struct FamilyArguments {
  std::string family;
  std::string format;
  bool unregistered = false;
  bool noPrompt = false;
};

int Install(const FamilyArguments& a) {
  std::string family = FamilyArgument(a.family);
  uint8_t code = ParseFormatCode(a.format);
  int r = GX_EXPORT(gxInstallFontFamily, "install")(family.c_str(), code, a.unregistered ? 1 : 0,
                                                    a.noPrompt ? GX_NEVER_PROMPT : nullptr);
  if (r == result::DiskPromptCancelled) Refuse("install cancelled at the disk prompt", exit_code::LibraryFailed);
  if (r != result::Ok) Refuse("install failed: " + ResultText(r), exit_code::LibraryFailed);
  if (Out().json)
    Out().JsonLine({{"ok", true}, {"installed", a.family}, {"formatCode", code}, {"registered", !a.unregistered}});
  else
    Out().Line("installed " + a.family + " (" + FormatName(code) + ")" +
               (a.unregistered ? " for this session, not registered" : ""));
  return exit_code::Ok;
}

int Remove(const FamilyArguments& a) {
  std::string family = FamilyArgument(a.family);
  uint8_t code = a.format.empty() || a.format == "auto" ? format_code::Any : ParseFormatCode(a.format);
  int r = GX_EXPORT(gxRemoveFontFamily, "remove")(family.c_str(), code, a.unregistered ? 1 : 0);
  if (r != result::Ok) Refuse("remove failed: " + ResultText(r), exit_code::LibraryFailed);
  if (Out().json)
    Out().JsonLine({{"ok", true}, {"removed", a.family}, {"formatCode", code}, {"registered", !a.unregistered}});
  else
    Out().Line("removed " + a.family + (code == format_code::Any ? "" : std::string(" (") + FormatName(code) + ")") +
               (a.unregistered ? ", its registry entry kept" : ""));
  return exit_code::Ok;
}

int RemoveProcess() {
  int r = GX_EXPORT(gxRemoveProcessFonts, "remove-process")();
  if (r != result::Ok) Refuse("remove-process failed: " + ResultText(r), exit_code::LibraryFailed);
  if (Out().json)
    Out().JsonLine({{"ok", true}});
  else
    Out().Line("removed the fonts this process installed");
  return exit_code::Ok;
}

struct AddArguments {
  FileArguments files;
  std::string destination;
  bool install = false;
  bool enter = false;
};

// What the progress callback sees, and the bar it draws.
struct AddRun {
  const std::vector<FontPath>* paths = nullptr;
  ProgressBar* bar = nullptr;
  size_t done = 0;
  uint64_t bytes = 0;
  size_t failures = 0;
  std::map<int, size_t> results;  // result code -> files
  bool install = false;
};

int32_t GX_API AddProgress(const char* path, int32_t result, uint32_t size, uint32_t value) {
  try {
    AddRun& run = *reinterpret_cast<AddRun*>(static_cast<uintptr_t>(value));
    // Paths come back in list order; the shown (UTF-8) form is ours.
    std::string shown = run.done < run.paths->size() ? (*run.paths)[run.done].shown : AnsiToUtf8(path);
    ++run.done;
    run.bytes += size;
    ++run.results[result];
    if (result != result::Ok) ++run.failures;
    if (Out().json) {
      Out().JsonLine({{"path", shown}, {"result", result}, {"meaning", result::Name(result)}, {"size", size}});
    } else if (!run.bar->Active() || result != result::Ok) {
      Out().Line(result == result::Ok
                     ? (run.install ? "installed  " : "added      ") + shown + "  (" + HumanSize(size) + ")"
                     : "skipped    " + shown + ": " + ExplainFileResult(path, result));
    }
    run.bar->Update(run.done, run.bytes, shown, run.failures);
    return 1;
  } catch (...) {
    return 1;  // a failed line of output must not stop the library's work
  }
}

int Add(const AddArguments& a) {
  if (a.destination.empty() && !a.install && !a.enter)
    Refuse("add needs --dest DIR, --install or --enter (otherwise nothing would change)");
  // The library appends a backslash to the destination in place: a buffer of 260 characters.
  char destination[260] = {};
  if (!a.destination.empty()) {
    std::string folder = FullAnsiPath(a.destination, sizeof destination - 2);
    std::memcpy(destination, folder.c_str(), folder.size() + 1);
  }
  size_t skipped = 0;
  std::vector<FontPath> paths = a.files.Collect("add", &skipped);
  auto add = GX_EXPORT(gxAddFontFiles, "add");
  AddRun run;
  run.paths = &paths;
  run.install = a.install;
  std::string list = PathList(paths);
  int r;
  {
    ProgressBar bar(paths.size(), true);
    run.bar = &bar;
    r = add(list.c_str(), destination[0] ? destination : nullptr, a.install ? 1 : 0, a.enter ? 1 : 0, AddProgress,
            static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&run)));
  }
  size_t added = run.results.count(result::Ok) ? run.results[result::Ok] : 0;
  if (Out().json) {
    Json skippedByCode = Json::object();
    for (const auto& entry : run.results)
      if (entry.first != result::Ok) skippedByCode[std::to_string(entry.first)] = entry.second;
    Out().JsonLine({{"ok", r == result::Ok}, {"result", r}, {"added", added}, {"installed", a.install ? added : 0},
                {"skipped", run.failures + skipped}, {"skippedByResult", skippedByCode}, {"bytes", run.bytes}});
  } else {
    Out().Line("added " + std::to_string(added) + " of " + std::to_string(paths.size() + skipped) + " files (" +
               HumanSize(run.bytes) + ")" + (a.install ? ", installed " + std::to_string(added) : ""));
    for (const auto& entry : run.results)
      if (entry.first != result::Ok)
        Out().Line("  skipped " + std::to_string(entry.second) + ": " + ResultText(entry.first));
    if (skipped) Out().Line("  skipped " + std::to_string(skipped) + ": names the library cannot take");
  }
  if (r != result::Ok) Refuse("add failed: " + ResultText(r), exit_code::LibraryFailed);
  return run.failures || skipped ? exit_code::LibraryFailed : exit_code::Ok;
}

}  // namespace

void AddInstallCommands(CLI::App& app, CommandSet& set) {
  static FamilyArguments install;
  CLI::App* i = app.add_subcommand("install", "install a catalogued family into the system");
  i->add_option("FAMILY", install.family, "family name")->required();
  i->add_option("--format", install.format, "format code: a number or type1, truetype, opentype-tt, opentype-ps, ...")
      ->required();
  i->add_flag("--unregistered", install.unregistered, "for this session only: no registry entry, no broadcast");
  i->add_flag("--no-prompt", install.noPrompt, "never ask for a disk; a missing file on a removable drive fails");
  set.Add(i, [] { return Install(install); });

  static FamilyArguments remove;
  CLI::App* r = app.add_subcommand("remove", "remove a family from the system");
  r->add_option("FAMILY", remove.family, "family name")->required();
  r->add_option("--format", remove.format, "format code, or auto: the format the system has installed")
      ->default_str("auto");
  r->add_flag("--unregistered", remove.unregistered, "leave the registry entry in place");
  set.Add(r, [] { return Remove(remove); });

  set.Add(app.add_subcommand("remove-process", "remove the fonts this process installed"), RemoveProcess);

  static AddArguments add;
  CLI::App* a = app.add_subcommand("add", "copy, install and catalogue font files");
  add.files.AddTo(a);
  a->add_option("--dest", add.destination, "copy the fonts' files into this folder (made when missing)");
  a->add_flag("--install", add.install, "install each font into the system");
  a->add_flag("--enter", add.enter, "enter each font into the catalogue");
  set.Add(a, [] { return Add(add); });
}

}  // namespace gxfont
