// caps, describe, size, delete: the library's state and the font files named on the command line.
#include "commands.h"

namespace gxfont {

// Turns the command's arguments into a list that is never empty: no argument at all and arguments
// that lead to no file are refused with different messages. An entry of the list may itself be
// refused, so callers test path.Refused() before they hand path.ansi to the library.
std::vector<FontPath> FileArguments::Collect(const char* command) const {
  if (paths.empty() && listFile.empty())
    Refuse(std::string(command) + " needs font files or folders (or --from LIST)");
  // paths and listFile go in together, so files named directly and files from --from end up in one
  // list.
  std::vector<FontPath> found = CollectFontPaths(PathSources{paths, listFile});
  if (found.empty()) Refuse(std::string("no font files to ") + command);
  return found;
}

// The pointer is bound now and written when the command line is parsed, so it must outlive this
// call. capture_default_str reads the variable at once for the help text, so its default has to be
// set before.
CLI::Option* AddLevel(CLI::App* sub, int* level) {
  return sub->add_option("--level", *level, "1: the basic fields, 2: also names, files and vendor")
      ->check(CLI::IsMember({1, 2}))
      ->capture_default_str();
}

// Stores the text as typed. The words and numbers in it are checked when a command passes it to
// ParseFormatFilter, not while the options are parsed.
CLI::Option* AddFormatFilter(CLI::App* sub, std::string* format) {
  return sub->add_option("--format", *format, "formats: words joined by commas, or a mask 0..255 (gxfont --help)")
      ->capture_default_str();
}

// Writes one refused path in the current output form. textLine serves the text form alone, since
// the JSON line is built from the path's own fields. Counting the failure stays with the caller.
void ReportRefused(const FontPath& path, const std::string& textLine) {
  if (Out().json)
    Out().JsonLine({{"ok", false}, {"path", path.shown}, {"refused", path.refusalKind}, {"explanation", path.refusal}});
  else
    Out().Line(textLine);
}

// Closing line of a run over many files, silent when nothing failed. total counts every path,
// refused ones too: 2 failures among 5 paths give "2 of 5 files not described".
void ReportFileFailures(size_t failed, size_t total, const char* what) {
  if (!failed) return;
  std::string message = std::to_string(failed) + " of " + Count(total, "file", "files") + " " + what;
  if (Out().json) Out().JsonLine(FailureJson(exit_code::Failed, message));
  else Out().Error(message);
}

namespace {

int Caps() {
  uint32_t version = 0;
  int mode = GX_EXPORT(gxGetCapabilities, "caps")(&version);
  // The version holds major * 256 + minor, so 768 is 3.0, the lowest that counts as present.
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
  // A version below the limit is still printed: 512 gives "absent, version 2.0 (512)". With 0
  // there is no version to show and the line ends after the word.
  if (version)
    manager += ", version " + std::to_string(version / 256) + "." + std::to_string(version % 256) + " (" +
               std::to_string(version) + ")";
  Out().Line(manager);
  return exit_code::Ok;
}

// Describes each file on its own and goes on after a failure, so one bad file does not hide the
// rest. The exit code is Failed as soon as one path was refused or not described.
int Describe(const FileArguments& files, int level) {
  std::vector<FontPath> paths = files.Collect("describe");
  auto describe = GX_EXPORT(gxGetFontData, "describe");
  // The bar only where the lines themselves do not show the progress.
  ProgressBar bar(paths.size(), Out().json || !Out().StdoutIsConsole());
  size_t failures = 0;
  for (size_t i = 0; i < paths.size(); ++i) {
    const FontPath& path = paths[i];
    bar.Update(i, 0, path.shown, failures);
    // A refused path is never handed to the library; it counts as a failure and carries its own
    // explanation instead of a result code.
    if (path.Refused()) {
      ++failures;
      ReportRefused(path, path.shown + "\n  not described: " + path.refusal);
      continue;
    }
    // Cleared for each file, so no field of the file before can show up in this description.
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
      j.update(DescriptionJson(d, level, path.ansi));
      Out().JsonLine(j);
    } else {
      PrintDescription(path.shown, d, level, path.ansi);
    }
  }
  ReportFileFailures(failures, paths.size(), "not described");
  return failures ? exit_code::Failed : exit_code::Ok;
}

// One file of size: the library's count, and whether the library reads it as a font.
struct SizedFile {
  // Holds one file's count, so 32 bits do here; the sum in Size is 64 bits wide.
  uint32_t bytes = 0;
  // Result code of the describe call, kept apart from the size because a file can have a size and
  // still not be a font.
  int described = result::Ok;
};

// Asks two things of each file: its size, and whether it can be described. A file that fails the
// second is named but stays in the total.
int Size(const FileArguments& files) {
  std::vector<FontPath> paths = files.Collect("size");
  auto totalSize = GX_EXPORT(gxGetTotalFileSize, "size");
  auto describe = GX_EXPORT(gxGetFontData, "size");
  // One call per file: the sum is not bound to 32 bits, a file counted as 0 can be named,
  // and a long run shows its progress.
  ProgressBar bar(paths.size(), true);
  uint64_t total = 0;
  // These two overlap. With 5 paths, one refused and one unreadable, counted is 4 and failures is
  // 2, so they need not add up to the number of paths.
  size_t counted = 0, failures = 0;
  for (size_t i = 0; i < paths.size(); ++i) {
    const FontPath& path = paths[i];
    bar.Update(i, total, path.shown, failures);
    if (path.Refused()) {
      ++failures;
      ReportRefused(path, path.shown + ": not counted: " + path.refusal);
      continue;
    }
    SizedFile file;
    // The size call takes a path list, hence a list of one; describe below takes the plain ANSI
    // path.
    int r = totalSize(PathList({path}).c_str(), &file.bytes);
    // An error of the size call itself goes to LibraryFailure, unlike an unreadable font, which is
    // noted below while the loop runs on.
    if (r != result::Ok) LibraryFailure("size failed for " + path.shown, r);
    FontDescription d = {};
    file.described = describe(path.ansi.c_str(), 1, &d);
    // Added before the check below, so the total covers the files that are then reported as
    // unreadable.
    total += file.bytes;
    ++counted;
    // Both conditions are needed: a file may describe well and still be counted as 0 bytes.
    if (file.described == result::Ok && file.bytes > 0) continue;
    ++failures;
    std::string why = file.described != result::Ok ? "not a readable font: " + ExplainFileResult(path.ansi, file.described)
                                                  : "the library could not open its files";
    if (Out().json) {
      Json j = {{"ok", false}, {"path", path.shown}, {"bytes", file.bytes}};
      // Left out when the count of 0 is the reason, because the result would then read Ok inside a
      // line that says ok is false.
      if (file.described != result::Ok) j.update({{"result", file.described}, {"meaning", result::Name(file.described)}});
      j["explanation"] = why;
      Out().JsonLine(j);
    } else {
      Out().Line(path.shown + ": counted as " + Count(file.bytes, "byte", "bytes") + ": " + why);
    }
  }
  std::string summary = std::to_string(total) + " bytes (" + HumanSize(total) + ") in " +
                        Count(counted, "file", "files");
  if (failures) summary += "; " + std::to_string(failures) + " of " + Count(paths.size(), "file", "files") +
                           " not readable fonts, or not handed over (above)";
  if (Out().json) {
    Json j = {{"ok", failures == 0}};
    // The summary already names the failures, so it serves as the error text as well.
    if (failures) j.update({{"exitCode", exit_code::Failed}, {"error", summary}});
    j.update({{"files", paths.size()}, {"counted", counted}, {"failed", failures}, {"totalBytes", total}});
    Out().JsonLine(j);
  } else {
    Out().Line(summary);
  }
  return failures ? exit_code::Failed : exit_code::Ok;
}

struct FaceArguments {
  std::string family;
  std::string format;
  unsigned weight = 0;
  bool italic = false;
};

// Names a face for messages. A formatCode of 0 leaves the format out: ("Demo", 0, 700, true) gives
// "Demo (weight 700, italic)".
std::string FaceText(const std::string& family, int formatCode, unsigned weight, bool italic) {
  return family + " (" + (formatCode ? std::string(FormatName(formatCode)) + ", " : std::string()) + "weight " +
         std::to_string(weight) + (italic ? ", italic" : "") + ")";
}

// Predicts which face the library will take, refuses if its format is not one the user named, and
// then deletes by the same mask, weight and slant.
int Delete(const FaceArguments& face) {
  std::string family = FamilyArgument(face.family);
  FormatFilter filter = ParseFormatFilter(face.format);
  // The face the library will take: the first of the family, in catalogue order, that
  // the mask, the weight and the slant match. A word narrower than any mask is checked
  // here, so that a face of another format is never deleted in its place.
  Faces members = EnumerateFamily(family, 1, filter.mask | filter.lookupMask, "delete");
  const FontDescription* target = nullptr;
  for (const FontDescription& m : members)
    if ((m.FormatCode & filter.lookupMask) && m.Weight == face.weight && (m.Italic != 0) == face.italic) {
      // Points into members, which therefore has to stay unchanged while target is in use.
      target = &m;
      break;
    }
  // type1-mm and opentype-ps both look up with 0x02, so a request for one can meet a face of the
  // other first. The check must come before the delete call.
  if (target && !filter.Accepts(target->FormatCode))
    Refuse("the library's mask for --format " + face.format + " finds the " + FormatName(target->FormatCode) +
           " face of '" + face.family + "' first; name its format with a word the face does not share, or a number");
  // No target is not an error yet: the library is still asked, and its result decides. Code and
  // installed state are read before the deletion and used in the report after it.
  int formatCode = target ? target->FormatCode : 0;
  bool installed = target && target->Installed;
  // Must get the lookup mask used in the search above; with another mask the library could take a
  // face that was not checked.
  int r = GX_EXPORT(gxDeletePartialDBFont, "delete")(family.c_str(), filter.lookupMask, face.weight,
                                                      face.italic ? 1 : 0);
  if (r == result::NoMatch)
    LibraryFailure("no face " + FaceText(face.family, 0, face.weight, face.italic) + " of the formats " +
                       face.format + " in the catalogue",
                   r);
  if (r != result::Ok) LibraryFailure("delete failed", r);
  std::string what = FaceText(face.family, formatCode, face.weight, face.italic);
  std::string warning;
  if (installed)
    warning = what + " is installed, so the next refresh enters it again. To remove it for good, take it off "
              "the system first (gxfont remove \"" + face.family + "\" --format " + FormatWord(formatCode) +
              " takes the whole family; fonts the system provides itself, such as the host's fonts under Wine, "
              "stay) and delete it then";
  if (Out().json) {
    Json j = {{"ok", true}, {"deleted", face.family}, {"formatCode", formatCode}, {"weight", face.weight},
              {"italic", face.italic}, {"installed", installed}};
    if (installed) j["warning"] = warning;
    Out().JsonLine(j);
  } else {
    Out().Line("deleted " + what + " from the catalogue");
    if (installed) Out().Error("warning: " + warning);
  }
  return exit_code::Ok;
}

}  // namespace

// Registers the commands. Their arguments are static because CLI11 fills them after this function
// has returned, and because the lambdas, which capture nothing, read them when the command runs.
void AddFileCommands(CLI::App& app, CommandSet& set) {
  CLI::App* caps = app.add_subcommand("caps", "database mode and the Type 1 manager's version");
  set.Add(caps, Caps);

  static FileArguments describeFiles;
  static int describeLevel = 2;
  CLI::App* describe = app.add_subcommand("describe", "every field of each font file's description, and its outlines");
  describeFiles.AddTo(describe);
  AddLevel(describe, &describeLevel);
  set.Add(describe, [] { return Describe(describeFiles, describeLevel); });

  static FileArguments sizeFiles;
  CLI::App* size = app.add_subcommand("size", "total size of the fonts' files; names each file that is not a readable font");
  sizeFiles.AddTo(size);
  set.Add(size, [] { return Size(sizeFiles); });

  static FaceArguments face;
  CLI::App* del = app.add_subcommand("delete", "delete one face from the library's own database");
  del->add_option("FAMILY", face.family, "family name")->required();
  del->add_option("--format", face.format, "formats: words joined by commas, or a mask 0..255 (gxfont --help)")
      ->required();
  // Matched exactly against the stored weight, so 400 does not find a face stored as 399.
  del->add_option("--weight", face.weight, "weight, as stored (400 regular, 700 bold)")->required()->check(CLI::Range(0u, 65535u));
  del->add_flag("--italic", face.italic, "the italic face");
  del->footer("An installed face comes back at the next refresh: remove it from the system first.");
  set.Add(del, [] { return Delete(face); });
}

}  // namespace gxfont
