// caps, describe, size, delete: the library's state and the font files named on the command line.
#include <cerrno>
#include <cstdlib>

#include "commands.h"

namespace gxfont {

std::vector<FontPath> FileArguments::Collect(const char* command) const {
  // Two cases are told apart: nothing was asked for, and what was asked for holds no fonts.
  // Callers rely on Refuse not returning, and so on a list with at least one path.
  if (paths.empty() && listFile.empty())
    Refuse(std::string(command) + " needs font files or folders (or --from LIST)");
  std::vector<FontPath> found = CollectFontPaths(PathSources{paths, listFile});
  if (found.empty()) Refuse(std::string("no font files to ") + command);
  return found;
}

CLI::Validator WholeNumber(const std::string& option, unsigned long long min, unsigned long long max,
                           const std::string& meaning) {
  // Built once, so that both messages below end alike: for the weight, "--weight takes a whole
  // number 0..65535" and then the meaning in brackets.
  std::string takes = option + " takes a whole number " + std::to_string(min) + ".." + std::to_string(max) +
                      (meaning.empty() ? "" : " (" + meaning + ")");
  // Captures by value, because the parser calls the check long after the arguments of this
  // function are gone. An empty string returned means the text is accepted.
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        const char* s = text.c_str();
        char* end = nullptr;
        // strtoull sets errno on overflow but does not clear it on success, so an old error would
        // otherwise refuse a good number.
        errno = 0;
        // Base 0 also reads hexadecimal and octal: 400, 0x190 and 0620 all give 400 here. A
        // leading zero therefore changes the value.
        unsigned long long n = std::strtoull(s, &end, 0);
        // strtoull itself takes a minus sign and wraps the value round, so signs are refused
        // first. The end pointer must stand on the terminator, which turns away "400x", and an
        // empty text is no number though its end pointer would pass.
        bool number = !text.empty() && *s != '-' && *s != '+' && end && *end == 0 && errno == 0;
        if (!number) return "'" + text + "' is not a whole number; " + takes;
        if (n < min || n > max) return text + " is out of range; " + takes;
        return std::string();
      },
      "", "");
}

// The default shown in the help is the value that level holds at this call, so the caller must set
// it beforehand.
CLI::Option* AddLevel(CLI::App* sub, int* level) {
  return sub->add_option("--level", *level, "1: the basic fields, 2: also names, files and vendor")
      ->check(WholeNumber("--level", 1, 2, "1 the basic fields, 2 also names, files and vendor"))
      ->capture_default_str();
}

// The text is not checked by the parser; the command itself turns it into a filter, as Delete does
// with ParseFormatFilter.
CLI::Option* AddFormatFilter(CLI::App* sub, std::string* format) {
  return sub->add_option("--format", *format, "formats: words joined by commas, or a mask 0..255 (gxfont --help)")
      ->capture_default_str();
}

// The flag ends up in the FileFailures of each command, where it decides between reporting at once
// and grouping.
void AddVerbose(CLI::App* sub, bool* verbose) {
  sub->add_flag("--verbose", *verbose, "name every file found in a folder that failed, not one line per reason");
}

void FileFailures::Add(const FontPath& path, const std::string& text, const Json& json, const std::string& reason,
                       uint64_t bytes) {
  // Counted before the branch, so Count() covers grouped failures too, and the exit code does not
  // depend on the verbose flag.
  ++count_;
  // A file the user named is always reported by itself and at once; only files found in folders
  // are held back for Summarise.
  if (verbose_ || !path.found) {
    if (Out().json) {
      Out().JsonLine(json);
      Out().Error(path.shown + ": " + what_ + ": " + reason);
    } else {
      Out().Line(text);
    }
    return;
  }
  // Three files that fail for one reason make one group with three paths, while the count rises by
  // three. Reasons are compared as text, so a reason that contains the file's name would put each
  // file in a group of its own.
  for (Group& g : groups_)
    if (g.reason == reason) {
      g.paths.push_back(path.shown);
      g.bytes += bytes;
      return;
    }
  // The JSON of the first file is kept as a sample for the group; that of later files is not
  // stored.
  groups_.push_back(Group{reason, json, {path.shown}, bytes});
}

void FileFailures::AddRefused(const FontPath& path, const std::string& separator) {
  Json j = {{"ok", false}, {"path", path.shown}, {"refused", path.refusalKind}, {"explanation", path.refusal}};
  // A general wording made from the kind of refusal, not the path's own text, so that all files
  // refused for one cause share a group. The detailed text still goes into the line for a single
  // file.
  std::string reason = path.refusalKind == "name"
                           ? "the name has characters outside the ANSI code page (" + std::to_string(GetACP()) +
                                 "), which DA3ZOR.dll cannot open"
                           : "the full path is longer than the 259 characters DA3ZOR.dll takes";
  Add(path, path.shown + separator + what_ + ": " + path.refusal, j, reason);
}

void FileFailures::Summarise(bool withBytes) {
  // Prints the groups in the order their reasons first came up and does not clear them, so it is
  // called once, after the last Add. Without groups it prints nothing.
  for (const Group& g : groups_) {
    // Qualified, because inside the class the plain name finds the member Count() and not the
    // function that words a number.
    std::string files = gxfont::Count(g.paths.size(), "file", "files");
    std::string text = files + " found in folders " + what_ +
                       (withBytes ? " (counted as " + gxfont::Count(g.bytes, "byte", "bytes") + ")" : std::string()) + ": " +
                       g.reason + " (--verbose names them)";
    if (Out().json) {
      Json j = {{"ok", false}, {"files", g.paths.size()}};
      // Carries over only what holds for the whole group; the path in the sample belongs to one
      // file. Refused files have no result and library failures no refusal kind, hence the test:
      // reading a missing key of a const object is undefined.
      for (const char* key : {"result", "meaning", "refused"})
        if (g.sample.contains(key)) j[key] = g.sample[key];
      j["explanation"] = g.reason;
      if (withBytes) j["bytes"] = g.bytes;
      j["paths"] = g.paths;
      Out().JsonLine(j);
      Out().Error(text);
    } else {
      Out().Line(text);
    }
  }
}

void ReportFileFailures(size_t failed, size_t total, const char* what) {
  // Can be called without a check after any run; with no failures it stays silent and adds no
  // record to the JSON.
  if (!failed) return;
  std::string message = std::to_string(failed) + " of " + Count(total, "file", "files") + " " + what;
  if (Out().json) Out().JsonLine(FailureJson(exit_code::Failed, message));
  Out().Error(message);
}

namespace {

int Caps() {
  uint32_t version = 0;
  // One call gives both answers: the return value is the database mode, and the version comes back
  // through the pointer. It starts at zero, which stands for no version found.
  int mode = GX_EXPORT(gxGetCapabilities, "caps")(&version);
  // The version holds the major number times 256 plus the minor one, so 768 is 3.0. A manager
  // older than that is reported as absent, since the library cannot use it.
  bool present = version >= 768;
  if (Out().json) {
    Out().JsonLine({{"ok", true},
                    {"databaseMode", mode},
                    {"databaseModeName", ModeName(mode)},
                    {"type1ManagerVersion", version},
                    {"type1ManagerPresent", present}});
    return exit_code::Ok;
  }
  // A mode outside the known ones gives "unknown", and the number printed after it still shows
  // what the library answered.
  const char* database = mode == database_mode::Own      ? "the library's own: FontData.fdb in the Windows folder"
                         : mode == database_mode::Shared ? "the main application's: Glyphex.fdb in its data folder"
                         : mode == database_mode::None   ? "none: the library found no database and could make none"
                                                         : "unknown";
  Out().Line("database        " + std::string(database) + " (mode " + std::to_string(mode) + ")");
  std::string manager = present ? "present" : "absent";
  // Version 1025 reads "present, version 4.1", as 4 * 256 + 1 is 1025. Version 517 reads "absent
  // (found version 2.5, older than 3.0 ...)", and zero just "absent".
  if (version)
    manager += std::string(present ? ", " : " (found ") + "version " + std::to_string(version / 256) + "." +
               std::to_string(version % 256) + (present ? "" : ", older than 3.0, which the library needs)");
  Out().Line("Type 1 manager  " + manager);
  return exit_code::Ok;
}

// A name that ends in ".ttc" or ".otc" (a face suffix "|N" names one face, not the collection).
bool IsCollectionName(const std::string& ansi) {
  // The length test also protects the substr below: with fewer than four characters the
  // subtraction would wrap to a huge position and substr would throw.
  if (ansi.find('|') != std::string::npos || ansi.size() < 4) return false;
  const std::string extension = Lower(ansi.substr(ansi.size() - 4));
  return extension == ".ttc" || extension == ".otc";
}

int Describe(const FileArguments& files, int level) {
  std::vector<FontPath> paths = files.Collect("describe");
  auto describe = GX_EXPORT(gxGetFontData, "describe");
  // The bar only where the lines themselves do not show the progress.
  ProgressBar bar(paths.size(), Out().json || !Out().StdoutIsConsole());
  FileFailures failures("not described", files.verbose);
  for (size_t i = 0; i < paths.size(); ++i) {
    const FontPath& path = paths[i];
    bar.Update(i, 0, path.shown, failures.Count());
    if (path.Refused()) {
      // Each refused path is counted and the run goes on with the next, so one bad name does not
      // cost the user the other descriptions.
      failures.AddRefused(path, "\n  ");
      continue;
    }
    // A collection is described face by face: its first face under the file's own name,
    // the others as "path|N", until the library answers that the file holds no such face.
    const bool collection = IsCollectionName(path.ansi);
    // No end condition, as the number of faces is not known beforehand. A collection of three
    // faces takes four calls: the plain path, "|1", "|2", and "|3", which the library rejects. Any
    // other file leaves after the first pass.
    for (int face = 0;; ++face) {
      // A copy, so that the suffix does not build up into "|1|2", and so that the found flag goes
      // along and a failing face is still grouped or named like its file.
      FontPath named = path;
      if (face > 0) {
        named.ansi += "|" + std::to_string(face);
        named.shown += "|" + std::to_string(face);
      }
      FontDescription d = {};
      int r = describe(named.ansi.c_str(), level, &d);
      // Only past the first face is this answer the normal end. For face 0 it means the file is no
      // font and is reported below.
      if (face > 0 && r == result::NotFontData) break;
      if (r != result::Ok) {
        std::string why = ExplainFileResult(named.ansi, r);
        failures.Add(named, named.shown + "\n  not described: " + why,
                     {{"ok", false}, {"path", named.shown}, {"result", r}, {"meaning", result::Name(r)},
                      {"explanation", why}},
                     why);
        // Leaving the loop here keeps failures to one per path at most, so the count never exceeds
        // the number of paths in the final message. Faces printed before the failure stay printed.
        break;
      }
      if (Out().json) {
        Json j = {{"ok", true}, {"path", named.shown}};
        j.update(DescriptionJson(d, level, named.ansi));
        Out().JsonLine(j);
      } else {
        PrintDescription(named.shown, d, level, named.ansi);
      }
      if (!collection) break;
    }
  }
  failures.Summarise();
  // Comes after the grouped lines, so the total closes the output. A collection that failed at a
  // later face counts as not described.
  ReportFileFailures(failures.Count(), paths.size(), "not described");
  return failures.Count() ? exit_code::Failed : exit_code::Ok;
}

int Size(const FileArguments& files) {
  std::vector<FontPath> paths = files.Collect("size");
  auto totalSize = GX_EXPORT(gxGetTotalFileSize, "size");
  auto describe = GX_EXPORT(gxGetFontData, "size");
  // One call per file: the sum is not bound to 32 bits, a file counted as 0 can be named,
  // and a long run shows its progress. The library counts a path by its name: a file named
  // as a font counts its bytes whether or not it reads as one, other names count 0; so
  // each file is also described, to name those that are not readable fonts.
  ProgressBar bar(paths.size(), true);
  FileFailures failures("not readable fonts", files.verbose);
  // The library returns 32 bits for each call; the sum is kept in 64, so it can pass 4 GiB.
  uint64_t total = 0;
  size_t counted = 0;
  for (size_t i = 0; i < paths.size(); ++i) {
    const FontPath& path = paths[i];
    bar.Update(i, total, path.shown, failures.Count());
    if (path.Refused()) {
      // Refused paths add to the failures but not to counted. Of ten paths with one refused and
      // two unreadable, nine are counted and three failed.
      failures.AddRefused(path, ": not counted: ");
      continue;
    }
    uint32_t bytes = 0;
    int r = totalSize(PathList({path}).c_str(), &bytes);
    // A failed size call does not go into failures like an unreadable font does: it is an error of
    // the command, not of one file.
    if (r != result::Ok) LibraryFailure("size failed for " + path.shown, r);
    // Level 1 is enough, since only the result is used and the description is thrown away.
    FontDescription d = {};
    int described = describe(path.ansi.c_str(), 1, &d);
    // Added before the check, so the total includes the bytes of files that turn out not to be
    // fonts. A text file of 1200 bytes named notes.ttf adds 1200 and is also named as a failure.
    total += bytes;
    ++counted;
    // Both answers are needed: a file that is described well but counts 0 bytes still makes the
    // total wrong and is reported.
    if (described == result::Ok && bytes > 0) continue;
    std::string why = described != result::Ok ? ExplainFileResult(path.ansi, described)
                                              : "the library could not open its files";
    Json j = {{"ok", false}, {"path", path.shown}, {"bytes", bytes}};
    // The result fields are left out when the description succeeded and only the size was 0, as an
    // Ok result beside ok false would contradict itself.
    if (described != result::Ok) j.update({{"result", described}, {"meaning", result::Name(described)}});
    j["explanation"] = why;
    // The bytes go along so that the group can add them up; Summarise(true) then shows how much of
    // the total comes from files that are not fonts.
    failures.Add(path, path.shown + ": counted as " + Count(bytes, "byte", "bytes") + ", but not a readable font: " + why,
                 j, why, bytes);
  }
  failures.Summarise(true);
  std::string summary = std::to_string(total) + " bytes (" + HumanSize(total) + ") in " +
                        Count(counted, "file", "files");
  if (failures.Count())
    summary += "; " + std::to_string(failures.Count()) + " of " + Count(paths.size(), "file", "files") +
               " not readable fonts, or not handed over (above)";
  // The summary already names the failures, so ReportFileFailures is not called here; in JSON mode
  // the same text also goes to the error output.
  if (Out().json) {
    Json j = {{"ok", failures.Count() == 0}};
    if (failures.Count()) j.update({{"exitCode", exit_code::Failed}, {"error", summary}});
    j.update({{"files", paths.size()}, {"counted", counted}, {"failed", failures.Count()}, {"totalBytes", total}});
    Out().JsonLine(j);
    if (failures.Count()) Out().Error(summary);
  } else {
    Out().Line(summary);
  }
  return failures.Count() ? exit_code::Failed : exit_code::Ok;
}

// Together these pick one face. The parser requires all but the italic flag, so the weight of 0
// set here is never used by accident.
struct FaceArguments {
  std::string family;
  std::string format;
  unsigned weight = 0;
  bool italic = false;
};

// A format code of 0 means the format is not known and is left out: code 0, weight 700 and italic
// give "Family (weight 700, italic)".
std::string FaceText(const std::string& family, int formatCode, unsigned weight, bool italic) {
  return family + " (" + (formatCode ? std::string(FormatName(formatCode)) + ", " : std::string()) + "weight " +
         std::to_string(weight) + (italic ? ", italic" : "") + ")";
}

int Delete(const FaceArguments& face) {
  // The converted name is what the library gets; messages keep using face.family, the text as the
  // user typed it.
  std::string family = FamilyArgument(face.family);
  FormatFilter filter = ParseFormatFilter(face.format);
  // The face the library will take: the first of the family, in catalogue order, that
  // the mask, the weight and the slant match. A word narrower than any mask is checked
  // here, so that a face of another format is never deleted in its place.
  Faces members = EnumerateFamily(family, 1, filter.mask | filter.lookupMask, "delete");
  const FontDescription* target = nullptr;
  for (const FontDescription& m : members)
    if ((m.FormatCode & filter.lookupMask) && m.Weight == face.weight && (m.Italic != 0) == face.italic) {
      target = &m;
      break;
    }
  // Has to stand before the delete call, and relies on Refuse not returning. If the mask covers
  // two formats and the first match has the other one, the command stops with the catalogue
  // untouched.
  if (target && !filter.Accepts(target->FormatCode))
    Refuse("the library's mask for --format " + face.format + " finds the " + FormatName(target->FormatCode) +
           " face of '" + face.family + "' first; name its format with a word the face does not share, or a number");
  // With no match in the list the library is still asked and its answer decides; the code 0 then
  // only drops the format from the text.
  int formatCode = target ? target->FormatCode : 0;
  bool installed = target && target->Installed;
  // Gets the lookup mask and not the filter, which is why the check above is needed: the library
  // cannot be told anything narrower.
  int r = GX_EXPORT(gxDeletePartialDBFont, "delete")(family.c_str(), filter.lookupMask, face.weight,
                                                      face.italic ? 1 : 0);
  // Kept apart from other failures, because here the user's own arguments can be at fault and the
  // message repeats them.
  if (r == result::NoMatch)
    LibraryFailure("no face " + FaceText(face.family, 0, face.weight, face.italic) + " of the formats " +
                       face.format + " in the catalogue",
                   r);
  if (r != result::Ok) LibraryFailure("delete failed", r);
  std::string what = FaceText(face.family, formatCode, face.weight, face.italic);
  std::string warning;
  // The delete has still succeeded: the warning changes neither ok nor the exit code. It is a
  // field of the JSON record, and in text mode goes to the error output.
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

// Every object bound here is kept by the command set, since the parser fills them and the lambdas
// read them only after this function has returned.
void AddFileCommands(CLI::App& app, CommandSet& set) {
  CLI::App* caps = app.add_subcommand("caps", "database mode and the Type 1 manager's version");
  set.Add(caps, Caps);

  FileArguments& describeFiles = set.Keep<FileArguments>();
  // The 2 must be in place before AddLevel, which shows the current value as the default in the
  // help.
  int& describeLevel = set.Keep<int>(2);
  CLI::App* describe = app.add_subcommand("describe", "every field of each font file's description, and its outlines");
  describeFiles.AddTo(describe);
  AddLevel(describe, &describeLevel);
  set.Add(describe, [&describeFiles, &describeLevel] { return Describe(describeFiles, describeLevel); });

  // A separate set of arguments from the one for describe, so that options of one command do not
  // reach the other.
  FileArguments& sizeFiles = set.Keep<FileArguments>();
  CLI::App* size = app.add_subcommand("size", "total size of the fonts' files; names each file that is not a readable font");
  size->footer(
      "The library counts a file by its name: one named as a font (.ttf, .otf, a Type 1 font's files) counts\n"
      "its bytes even when it is not a readable font, and a file of another name counts 0. Each file that is\n"
      "not a readable font is named (with what it was counted as) and makes the exit code 1.");
  sizeFiles.AddTo(size);
  // Size takes no level: it describes each file at a fixed level, only to see whether it can be
  // read.
  set.Add(size, [&sizeFiles] { return Size(sizeFiles); });

  FaceArguments& face = set.Keep<FaceArguments>();
  CLI::App* del = app.add_subcommand("delete", "delete one face from the library's own database");
  del->add_option("FAMILY", face.family, "family name")->required();
  del->add_option("--format", face.format, "formats: words joined by commas, or a mask 0..255 (gxfont --help)")
      ->required();
  // The range is that of 16 bits, and the value must equal the stored weight exactly; 400 does not
  // find a face stored as 390.
  del->add_option("--weight", face.weight, "weight, as stored (400 regular, 700 bold)")->required()
      ->check(WholeNumber("--weight", 0, 65535, "the weight as stored: 400 regular, 700 bold"));
  // Left out, it asks for the upright face and not for either one, because Delete compares the
  // slant for equality.
  del->add_flag("--italic", face.italic, "the italic face");
  del->footer("An installed face comes back at the next refresh: remove it from the system first.");
  set.Add(del, [&face] { return Delete(face); });
}

}  // namespace gxfont
