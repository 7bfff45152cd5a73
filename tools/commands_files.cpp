// caps, describe, size, delete: the library's state and the font files named on the command line.
#include "commands.h"

namespace gxfont {

std::vector<FontPath> FileArguments::Collect(const char* command, size_t* skipped) const {
  if (paths.empty() && listFile.empty())
    Refuse(std::string(command) + " needs font files or folders (or --from LIST)");
  std::vector<FontPath> found = CollectFontPaths(PathSources{paths, listFile}, skipped);
  if (found.empty() && *skipped == 0) Refuse(std::string("no font files to ") + command);
  return found;
}

CLI::Option* AddLevel(CLI::App* sub, int* level) {
  return sub->add_option("--level", *level, "1: the basic fields, 2: also names, files and vendor")
      ->check(CLI::IsMember({1, 2}))
      ->capture_default_str();
}

namespace {

int Caps() {
  uint32_t version = 0;
  int mode = GX_EXPORT(gxGetCapabilities, "caps")(&version);
  bool present = version >= 768;
  if (Out().json) {
    Out().JsonLine({{"ok", true},
                {"databaseMode", mode},
                {"databaseModeName", ModeName(mode)},
                {"type1ManagerVersion", version},
                {"type1ManagerPresent", present}});
    return exit_code::Ok;
  }
  Out().Line("database mode        " + std::to_string(mode) + " (" + ModeName(mode) + ")");
  std::string manager = std::string("Type 1 manager       ") + (present ? "present" : "absent");
  if (version)
    manager += ", version " + std::to_string(version / 256) + "." + std::to_string(version % 256) + " (" +
               std::to_string(version) + ")";
  Out().Line(manager);
  return exit_code::Ok;
}

int Describe(const FileArguments& files, int level) {
  size_t skipped = 0;
  std::vector<FontPath> paths = files.Collect("describe", &skipped);
  auto describe = GX_EXPORT(gxGetFontData, "describe");
  // The bar only where the lines themselves do not show the progress.
  ProgressBar bar(paths.size(), Out().json || !Out().StdoutIsConsole());
  size_t failures = 0;
  for (size_t i = 0; i < paths.size(); ++i) {
    const FontPath& path = paths[i];
    bar.Update(i, 0, path.shown, failures);
    FontDescription d = {};
    int r = describe(path.ansi.c_str(), level, &d);
    if (r != result::Ok) {
      ++failures;
      if (Out().json)
        Out().JsonLine({{"ok", false},
                    {"path", path.shown},
                    {"result", r},
                    {"meaning", result::Name(r)},
                    {"explanation", ExplainFileResult(path.ansi, r)}});
      else
        Out().Line(path.shown + "\n  not described: " + ExplainFileResult(path.ansi, r));
      continue;
    }
    if (Out().json) {
      Json j = {{"ok", true}, {"path", path.shown}};
      j.update(DescriptionJson(d, level));
      Out().JsonLine(j);
    } else {
      PrintDescription(path.shown, d, level);
    }
  }
  return failures || skipped ? exit_code::LibraryFailed : exit_code::Ok;
}

int Size(const FileArguments& files) {
  size_t skipped = 0;
  std::vector<FontPath> paths = files.Collect("size", &skipped);
  auto totalSize = GX_EXPORT(gxGetTotalFileSize, "size");
  // One call per file: the sum is not bound to 32 bits, and a long run shows its progress.
  ProgressBar bar(paths.size(), true);
  uint64_t total = 0;
  for (size_t i = 0; i < paths.size(); ++i) {
    bar.Update(i, total, paths[i].shown, 0);
    uint32_t size = 0;
    int r = totalSize(PathList({paths[i]}).c_str(), &size);
    if (r != result::Ok) Refuse("size failed: " + ResultText(r), exit_code::LibraryFailed);
    total += size;
  }
  if (Out().json)
    Out().JsonLine({{"ok", true}, {"files", paths.size()}, {"skipped", skipped}, {"totalBytes", total}});
  else
    Out().Line(std::to_string(total) + " bytes (" + HumanSize(total) + ") in " + std::to_string(paths.size()) +
               " files");
  return skipped ? exit_code::LibraryFailed : exit_code::Ok;
}

struct FaceArguments {
  std::string family;
  std::string format;
  unsigned weight = 0;
  bool italic = false;
};

int Delete(const FaceArguments& face) {
  std::string family = FamilyArgument(face.family);
  uint8_t mask = ParseFormatMask(face.format);
  int r = GX_EXPORT(gxDeletePartialDBFont, "delete")(family.c_str(), mask, face.weight, face.italic ? 1 : 0);
  if (r != result::Ok) Refuse("delete failed: " + ResultText(r), exit_code::LibraryFailed);
  if (Out().json)
    Out().JsonLine({{"ok", true}, {"deleted", face.family}, {"formatMask", mask}, {"weight", face.weight},
                {"italic", face.italic}});
  else
    Out().Line("deleted " + face.family + " (format mask " + std::to_string(mask) + ", weight " +
               std::to_string(face.weight) + (face.italic ? ", italic" : "") + ") from the database");
  return exit_code::Ok;
}

}  // namespace

void AddFileCommands(CLI::App& app, CommandSet& set) {
  CLI::App* caps = app.add_subcommand("caps", "database mode and the Type 1 manager's version");
  set.Add(caps, Caps);

  static FileArguments describeFiles;
  static int describeLevel = 2;
  CLI::App* describe = app.add_subcommand("describe", "every field of each font file's description");
  describeFiles.AddTo(describe);
  AddLevel(describe, &describeLevel);
  set.Add(describe, [] { return Describe(describeFiles, describeLevel); });

  static FileArguments sizeFiles;
  CLI::App* size = app.add_subcommand("size", "total size of the fonts' files");
  sizeFiles.AddTo(size);
  set.Add(size, [] { return Size(sizeFiles); });

  static FaceArguments face;
  CLI::App* del = app.add_subcommand("delete", "delete one face from the library's own database");
  del->add_option("FAMILY", face.family, "family name")->required();
  del->add_option("--format", face.format, "format mask: a number or type1, truetype, opentype, any")->required();
  del->add_option("--weight", face.weight, "weight, as stored (400 regular, 700 bold)")->required()->check(CLI::Range(0u, 65535u));
  del->add_flag("--italic", face.italic, "the italic face");
  set.Add(del, [] { return Delete(face); });
}

}  // namespace gxfont
