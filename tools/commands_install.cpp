// install, remove, remove-process, add: changing the fonts of the system and of the catalogue.
#include <algorithm>
#include <cstring>
#include <map>

#include "commands.h"

namespace gxfont {
namespace {

// What this process installed, for remove-process: the library keeps its own list for the
// life of the process, and so does the client, to say what remove-process can take away.
std::vector<std::string>& InstalledHere() {
  // A function-local static is built on first use and lives until the process ends, so the list
  // spans the commands of a batch. Install and AddProgress append to it; RemoveProcess reads and
  // empties it.
  static std::vector<std::string> installed;
  return installed;
}

struct FamilyArguments {
  std::string family;
  std::string format;
  bool unregistered = false;
  bool noPrompt = false;
};

// The family goes to the library in the form FamilyArgument returns, while messages and the list
// for remove-process keep the text as the user gave it.
int Install(const FamilyArguments& a) {
  std::string family = FamilyArgument(a.family);
  uint8_t code = ParseFormatCode(a.format);
  int r = GX_EXPORT(gxInstallFontFamily, "install")(family.c_str(), code, a.unregistered ? 1 : 0,
                                                    a.noPrompt ? GX_NEVER_PROMPT : nullptr);
  // The two results with a message of their own are tested before the general check, which would
  // otherwise report them as a plain failed install.
  if (r == result::DiskPromptCancelled) LibraryFailure("install cancelled at the disk prompt", r);
  if (r == result::NoMatch) LibraryFailure("no family '" + a.family + "' of the format " + a.format + " in the catalogue", r);
  if (r != result::Ok) LibraryFailure("install failed", r);
  // Recorded after the result checks, so that a family whose install failed is not later reported
  // as removed by remove-process.
  InstalledHere().push_back(a.family + " (" + FormatName(code) + ")");
  if (Out().json)
    Out().JsonLine({{"ok", true}, {"installed", a.family}, {"formatCode", code}, {"registered", !a.unregistered}});
  else
    Out().Line("installed " + a.family + " (" + FormatName(code) + ")" +
               (a.unregistered ? " for this session, not registered" : ""));
  return exit_code::Ok;
}

// For -9 under --format auto: the system lists the family as a PostScript-flavoured face,
// which the library's rule takes for Type 1; the catalogue may know its real format.
std::string AutoRemovalHint(const std::string& familyAnsi, const std::string& family) {
  // Gathers each format code once, in the order of the catalogue's faces. Faces with a Type 1 code
  // are left out, since for them the automatic choice of Type 1 was no mistake.
  std::vector<int> codes;
  for (const FontDescription& d : EnumerateFamily(familyAnsi, 1, format_code::Any, "remove"))
    if (!(d.FormatCode & format_code::Type1Group) &&
        std::find(codes.begin(), codes.end(), d.FormatCode) == codes.end())
      codes.push_back(d.FormatCode);
  // An empty hint tells RemovalFailed that the catalogue explains nothing, and it goes on to its
  // plain message.
  if (codes.empty()) return "";
  std::string words;
  // With two codes the words read "x or y", to offer both as values of --format; the sentence
  // below names the first code alone as the catalogue's format.
  for (int c : codes) words += (words.empty() ? "" : " or ") + FormatWord(c);
  return "; the system lists '" + family + "' as a PostScript-flavoured face, which --format auto takes for "
         "Type 1, while the catalogue has it as " + FormatName(codes.front()) + ": try gxfont remove \"" + family +
         "\" --format " + words;
}

// The value is the address of a pair: the format code looked for and the flag that reports a
// match. Returning 0 ends the enumeration at the first match, 1 asks for the next face.
int CALLBACK NoteListedFace(const LOGFONTA*, const TEXTMETRICA* metrics, DWORD type, LPARAM value) {
  auto* state = reinterpret_cast<std::pair<uint8_t, bool>*>(value);
  DWORD flags = reinterpret_cast<const NEWTEXTMETRICEXA*>(metrics)->ntmTm.ntmFlags;
  bool type1 = (flags & (NTM_TYPE1 | NTM_MULTIPLEMASTER)) || type == DEVICE_FONTTYPE;
  // TrueType and both OpenType flavours count as one kind here, so a removal of one of them is
  // reported as incomplete while a face of another in the same family is still listed.
  bool sfnt = type == TRUETYPE_FONTTYPE || (flags & (NTM_PS_OPENTYPE | NTM_TT_OPENTYPE));
  uint8_t code = state->first;
  // The code is tested bit by bit against the groups: a Type 1 code needs a Type 1 face, a
  // TrueType or OpenType code needs an sfnt face, and Any accepts whatever is listed under the
  // name.
  bool wanted = code == format_code::Any || ((code & format_code::Type1Group) && type1) ||
                ((code & (format_code::TrueTypeGroup | format_code::OpenTypeGroup)) && sfnt);
  if (wanted) state->second = true;
  return wanted ? 0 : 1;
}

// Whether the system lists a face of the family in the kind of the format code after a
// removal: the library answers 0 also when the system keeps fonts it provides itself.
bool SystemStillLists(const std::string& familyAnsi, uint8_t code) {
  LOGFONTA font = {};
  // DEFAULT_CHARSET with a face name makes GDI list that family in all its character sets; a
  // particular charset could miss a face that is still there.
  font.lfCharSet = DEFAULT_CHARSET;
  // Copies at most LF_FACESIZE - 1 characters and always ends the name with a null, so a longer
  // name is looked up by its first 31 bytes.
  lstrcpynA(font.lfFaceName, familyAnsi.c_str(), LF_FACESIZE);
  std::pair<uint8_t, bool> state{code, false};
  HDC dc = GetDC(nullptr);
  // The enumeration is synchronous, so the pair on the stack is still alive at each callback, and
  // its flag is final when the call returns.
  EnumFontFamiliesExA(dc, &font, NoteListedFace, reinterpret_cast<LPARAM>(&state), 0);
  ReleaseDC(nullptr, dc);
  return state.second;
}

struct RemoveArguments {
  std::vector<std::string> families;  // UTF-8, as given
  std::string format;
  bool unregistered = false;
};

// One remove command: the families in ANSI, in the order given, and the format asked for.
struct Removal {
  // A reference, not a copy: the arguments must outlive the Removal. Entry i of ansi belongs to
  // entry i of a.families, and the functions below use one index for both.
  const RemoveArguments& a;
  std::vector<std::string> ansi;
  // Kept apart from the code because messages depend on whether the user named a format: the Type
  // 1 hint, for one, makes sense only when the choice was automatic.
  bool automatic = true;
  uint8_t code = format_code::Any;
};

// A name that fills its field may have no closing null; strnlen stops at the field's size, so the
// read never runs into the next field.
std::string FieldAnsi(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// Compares without regard to case. Remove uses this to refuse a family given twice, and
// OtherInstalledFamilies to leave out those the command already names.
bool Named(const Removal& removal, const std::string& familyAnsi) {
  for (const std::string& n : removal.ansi)
    if (Lower(n) == Lower(familyAnsi)) return true;
  return false;
}

// A collection file of the family whose other installed families, none of them named in the
// command, keep the file from being removed: a font resource is a whole file.
struct SharedCollection {
  std::string file;                  // UTF-8
  std::vector<std::string> families;  // UTF-8, each once
};

// Works in two passes over one enumeration: first the files that hold faces of the family, then
// the installed families with a face in one of those files. If A and B share x.ttc and the command
// names A alone, the result is x.ttc with B; if it names both, the result is empty.
SharedCollection OtherInstalledFamilies(const Removal& removal, const std::string& familyAnsi) {
  Faces faces = EnumerateFaces(2, format_code::Any, "remove");
  std::vector<std::string> files;
  // Faces without a main file are passed over, so no empty name enters the list and the second
  // pass cannot match two families merely because both lack a file.
  for (const FontDescription& d : faces)
    if (Lower(FieldAnsi(d.FamilyName, sizeof d.FamilyName)) == Lower(familyAnsi) && !MainFontFile(d).empty())
      files.push_back(Lower(MainFontFile(d)));
  SharedCollection shared;
  for (const FontDescription& d : faces) {
    std::string family = FieldAnsi(d.FamilyName, sizeof d.FamilyName);
    std::string file = MainFontFile(d);
    if (!d.Installed || Named(removal, family) || std::find(files.begin(), files.end(), Lower(file)) == files.end())
      continue;
    std::string shown = AnsiToUtf8(family.c_str());
    // A family has a record for each face, such as regular and bold, but should appear once in the
    // message and in the suggested command.
    if (std::find(shared.families.begin(), shared.families.end(), shown) == shared.families.end())
      shared.families.push_back(shown);
    // Keeps the first shared file found; the message names this one even if the family has faces
    // in several collections.
    if (shared.file.empty()) shared.file = AnsiToUtf8(file.c_str());
  }
  return shared;
}

// For the suggested command line: a name with a space must be quoted or it would be read as
// several families.
std::string Quoted(const std::string& family) {
  return family.find(' ') == std::string::npos ? family : "\"" + family + "\"";
}

// The failure of -104: which installed families share the file, and the command that
// removes them all at once.
CommandError CollectionInUse(const Removal& removal, size_t at, const std::string& what) {
  const std::string& family = removal.a.families[at];
  SharedCollection shared = OtherInstalledFamilies(removal, removal.ansi[at]);
  std::string message = what + ": " + ResultText(result::CollectionInUse);
  // The library reported a shared file but the enumeration found no other installed family, so the
  // advice stays general and names no one.
  if (shared.families.empty()) {
    message += "; a font resource is a whole file: name every installed family of its collection in one gxfont remove";
  } else {
    std::string names, command = "gxfont remove " + Quoted(family);
    // Builds the list for the sentence and the command side by side. For family "My Font" with
    // others Foo and Bar Two, names becomes 'Foo', 'Bar Two' and the command ends in "My Font" Foo
    // "Bar Two".
    for (const std::string& other : shared.families) {
      names += (names.empty() ? "'" : ", '") + other + "'";
      command += " " + Quoted(other);
    }
    message += ": " + shared.file + " also holds the installed " +
               (shared.families.size() == 1 ? "family " : "families ") + names +
               ". A font resource is a whole file: naming them all in one gxfont remove removes the file: " + command;
  }
  // The collection is a JSON null, not an empty string, when no file was found, so the key is
  // present either way.
  Json details = {{"family", family}, {"collection", shared.file.empty() ? Json() : Json(shared.file)},
                  {"otherFamilies", shared.families}};
  return CommandError{message, exit_code::Failed, result::CollectionInUse, true, details};
}

// Why the family at `at` was not removed, from the library's answer for it; false when it was.
bool RemovalFailed(const Removal& removal, size_t at, int32_t r, CommandError* failure) {
  const std::string& family = removal.a.families[at];
  const std::string& ansi = removal.ansi[at];
  // With several families each message must say which one it is about; with one, the command line
  // already tells.
  std::string what = removal.ansi.size() == 1 ? "remove failed" : "remove of '" + family + "' failed";
  Json details = {{"family", family}};
  // Without a hint this falls through to the general failure further down, so the result is still
  // reported.
  if (r == result::Type1ManagerAbsent && removal.automatic) {
    std::string hint = AutoRemovalHint(ansi, family);
    if (!hint.empty()) {
      *failure = CommandError{what + ": " + ResultText(r) + hint, exit_code::Failed, r, true, details};
      return true;
    }
  }
  if (r == result::CollectionInUse) {
    *failure = CollectionInUse(removal, at, what);
    return true;
  }
  if (r == result::NoMatch) {
    std::string none = "no family '" + family + "'" +
                       (removal.automatic ? " among the installed fonts" : " of the format " + removal.a.format +
                                                                               " in the catalogue");
    *failure = CommandError{none + ": " + ResultText(r), exit_code::Failed, r, true, details};
    return true;
  }
  if (r != result::Ok) {
    *failure = CommandError{what + ": " + ResultText(r), exit_code::Failed, r, true, details};
    return true;
  }
  // Reached only when the library answered Ok, which does not prove the family is gone. As there
  // is no failing result code to show, the error is built with hasResult false, and the JSON
  // output then carries no "result" or "meaning".
  if (SystemStillLists(ansi, removal.code)) {
    *failure = CommandError{
        "the library removed what it could of '" + family + "', but the system still lists the family" +
            (removal.code == format_code::Any ? std::string() : std::string(" as ") + FormatName(removal.code)) +
            ": fonts the system provides itself (under Wine, the host's fonts) cannot be removed, and "
            "the next refresh marks them installed again",
        exit_code::Failed, 0, false, details};
    return true;
  }
  return false;
}

void ReportRemoved(const Removal& removal, size_t at) {
  const std::string& family = removal.a.families[at];
  uint8_t code = removal.code;
  if (Out().json)
    Out().JsonLine({{"ok", true}, {"removed", family}, {"formatCode", code}, {"registered", !removal.a.unregistered}});
  else
    Out().Line("removed " + family + (code == format_code::Any ? "" : std::string(" (") + FormatName(code) + ")") +
               (removal.a.unregistered ? ", its registry entry kept" : ""));
}

// Several families in one call: the families of one collection file can only go together.
// Each family's outcome is reported as the command for one family reports it.
int RemoveSeveral(const Removal& removal) {
  // One request for each family, in command order. The library writes its answer into the
  // request's Result, which the loop after the call reads by the same index.
  std::vector<FontRequest> requests(removal.ansi.size());
  for (size_t i = 0; i < requests.size(); ++i) {
    FontRequest& q = requests[i];
    // Clearing comes first: the copy below brings no closing null, so the zeroes left behind the
    // name are what end it.
    std::memset(&q, 0, sizeof q);
    std::memcpy(q.FamilyName, removal.ansi[i].c_str(), removal.ansi[i].size());
    q.FormatCode = removal.code;  // auto: the library asks the system for every family first
  }
  int r = GX_EXPORT(gxRemoveFontFamilyIndirect, "remove")(requests.data(), static_cast<int32_t>(requests.size()),
                                                          removal.a.unregistered ? 1 : 0);
  // 0 also when some found nothing; -3 when some failed otherwise: each request says which.
  if (r != result::Ok && r != result::RequestsFailed) LibraryFailure("remove failed", r);
  size_t failed = 0;
  for (size_t i = 0; i < requests.size(); ++i) {
    CommandError failure;
    // RemovalFailed also checks the system's list, so a family can count as failed here although
    // its request says Ok.
    if (!RemovalFailed(removal, i, requests[i].Result, &failure)) {
      ReportRemoved(removal, i);
      continue;
    }
    ++failed;
    // Builds the same object a single-family failure ends in, but goes on with the next family
    // instead of throwing.
    if (Out().json) {
      Json j = FailureJson(failure.code, failure.message);
      if (failure.hasResult) j.update({{"result", failure.result}, {"meaning", ::result::Name(failure.result)}});
      j.update(failure.details);
      Out().JsonLine(j);
    }
    Out().Error(failure.message);
  }
  if (!failed) return exit_code::Ok;
  // Closes the output with one object for the whole command, after the objects of the families, so
  // that a script can read the last line for the overall outcome.
  std::string message = std::to_string(failed) + " of " + Count(requests.size(), "family", "families") + " not removed";
  if (Out().json) Out().JsonLine(FailureJson(exit_code::Failed, message));
  Out().Error(message);
  return exit_code::Failed;
}

int Remove(const RemoveArguments& a) {
  Removal removal{a, {}};
  for (const std::string& family : a.families) {
    std::string ansi = FamilyArgument(family);
    // Tested before the name is added, or it would match itself. "Arial" and "arial" count as the
    // same name.
    if (Named(removal, ansi)) Refuse("'" + family + "' is named twice");
    removal.ansi.push_back(ansi);
  }
  // A missing --format and the word auto in any case mean the same. The word must not reach
  // ParseFormatCode, hence the choice on the next line.
  removal.automatic = a.format.empty() || Lower(a.format) == "auto";
  removal.code = removal.automatic ? format_code::Any : ParseFormatCode(a.format);
  // Needs the final code and the full list of names, so it comes after both. A single family takes
  // the plain export, whose return value is itself the answer for that family.
  if (removal.ansi.size() > 1) return RemoveSeveral(removal);
  int r = GX_EXPORT(gxRemoveFontFamily, "remove")(removal.ansi[0].c_str(), removal.code, a.unregistered ? 1 : 0);
  CommandError failure;
  if (RemovalFailed(removal, 0, r, &failure)) throw failure;
  ReportRemoved(removal, 0);
  return exit_code::Ok;
}

int RemoveProcess() {
  int r = GX_EXPORT(gxRemoveProcessFonts, "remove-process")();
  if (r != result::Ok) LibraryFailure("remove-process failed", r);
  // A reference to the shared list, not a copy: the list must not be emptied until the messages
  // below are written.
  const std::vector<std::string>& installed = InstalledHere();
  std::string what;
  for (const std::string& family : installed) what += (what.empty() ? "" : ", ") + family;
  std::string message =
      installed.empty() && InBatch()
          ? "nothing to remove: no command of this batch before it installed a font"
      : installed.empty()
          ? "nothing to remove: this process installed no font. The library removes only the fonts its own "
            "process installed, and every gxfont command is a process of its own; run install (or add "
            "--install) and remove-process in one gxfont batch"
          : "removed what this process installed (" + what + "), except families the system listed before";
  if (Out().json)
    Out().JsonLine({{"ok", true}, {"installedHere", installed}, {"message", message}});
  else
    Out().Line(message);
  // Emptied once the fonts are gone, so that a second remove-process in the same batch does not
  // report them again.
  InstalledHere().clear();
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
  // These point into Add's vector of usable paths, which must neither grow nor be destroyed while
  // the library runs.
  std::vector<const FontPath*> paths;  // the ones handed to the library, in list order
  std::vector<uint32_t> ownSizes;      // without a destination: each font's size, taken before
  std::string destination;             // UTF-8, ending in a backslash; empty: files stay in place
  ProgressBar* bar = nullptr;
  bool install = false;
  // Counts the callbacks so far and thereby also gives the index of the next path; Add compares it
  // with the number of usable paths to find those never reached.
  size_t done = 0;
  uint64_t bytes = 0;  // of the fonts added
  size_t failures = 0;
  std::map<int, size_t> results;  // result code -> files
};

// Accepts both separators: "C:\fonts\a.ttf" and "C:/fonts/a.ttf" give "a.ttf", and a path without
// a separator is returned whole.
std::string FileName(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int32_t GX_API AddProgress(const char* path, int32_t result, uint32_t size, uint32_t value) {
  try {
    // The value is the address of the AddRun that Add passed along with this callback.
    AddRun& run = *reinterpret_cast<AddRun*>(static_cast<uintptr_t>(value));
    // Paths come back in list order; the shown (UTF-8) form is ours.
    size_t at = run.done++;
    // Should there be more callbacks than paths, the library's own path is converted and shown
    // instead of reading past the end.
    std::string shown = at < run.paths.size() ? run.paths[at]->shown : AnsiToUtf8(path);
    // For fonts left in place the size measured by Add replaces the library's, so that the line,
    // the JSON object and the running total agree.
    if (run.destination.empty() && at < run.ownSizes.size()) size = run.ownSizes[at];
    ++run.results[result];
    std::string went =
        run.destination.empty() || result != result::Ok ? std::string() : run.destination + FileName(shown);
    if (result == result::Ok) run.bytes += size;
    else ++run.failures;
    if (result == result::Ok && run.install) InstalledHere().push_back(FileName(shown) + " (added)");
    if (Out().json) {
      Json j = {{"ok", result == result::Ok}, {"path", shown}};
      j["destination"] = went.empty() ? Json() : Json(went);
      j.update({{"result", result}, {"meaning", result::Name(result)}, {"bytes", size}});
      Out().JsonLine(j);
      if (result != result::Ok) Out().Error(shown + ": skipped: " + ExplainFileResult(path, result));
    } else if (result == result::Ok) {
      Out().Line("added    " + shown + (run.destination.empty() ? " (in place, " : " -> " + went + " (") +
                 HumanSize(size) + ")");
    } else {
      Out().Line("skipped  " + shown + ": " + ExplainFileResult(path, result));
    }
    // Comes after the counters are updated, so the bar includes this file, whether added or
    // skipped.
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
    // The limit is 260 - 2 = 258 bytes: with the backslash the library may append and the closing
    // null, the buffer is exactly full.
    std::string folder = FullAnsiPath(a.destination, sizeof destination - 2);
    std::memcpy(destination, folder.c_str(), folder.size() + 1);
  }
  std::vector<FontPath> paths = a.files.Collect("add");
  auto add = GX_EXPORT(gxAddFontFiles, "add");
  AddRun run;
  run.install = a.install;
  std::vector<FontPath> usable;
  std::map<std::string, size_t> refused;  // "name" or "length" -> files
  for (const FontPath& p : paths) {
    // A refused path is reported here and never handed to the library, yet it stays in paths and
    // so counts as skipped in the summary.
    if (p.Refused()) {
      ++refused[p.refusalKind];
      if (Out().json) {
        Out().JsonLine({{"ok", false}, {"path", p.shown}, {"refused", p.refusalKind}, {"explanation", p.refusal}});
        Out().Error(p.shown + ": skipped: " + p.refusal);
      } else {
        Out().Line("skipped  " + p.shown + ": " + p.refusal);
      }
    } else {
      usable.push_back(p);
    }
  }
  // The addresses are taken only once usable is complete, because a push_back can move its
  // elements and leave earlier pointers dangling.
  for (const FontPath& p : usable) run.paths.push_back(&p);
  if (destination[0]) {
    run.destination = AnsiToUtf8(destination);
    if (run.destination.back() != '\\') run.destination += '\\';
  } else {
    // The library reports a size only for the files it copies.
    auto totalSize = GX_EXPORT(gxGetTotalFileSize, "add");
    for (const FontPath& p : usable) {
      uint32_t size = 0;
      // Asked for one file at a time, and pushed even when it stays 0, so that entry i of ownSizes
      // belongs to entry i of run.paths.
      totalSize(PathList({p}).c_str(), &size);
      run.ownSizes.push_back(size);
    }
  }
  int r = result::Ok;
  // If every path was refused, the library is not called and r stays Ok; the skipped count then
  // makes the command fail.
  if (!usable.empty()) {
    ProgressBar bar(usable.size(), true);
    run.bar = &bar;
    std::string list = PathList(usable);
    r = add(list.c_str(), destination[0] ? destination : nullptr, a.install ? 1 : 0, a.enter ? 1 : 0, AddProgress,
            static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&run)));
  }
  size_t added = run.results.count(result::Ok) ? run.results[result::Ok] : 0;
  // Taken from all the paths, so it covers each way of not being added. With 10 paths, 2 refused,
  // 7 added, 1 failed in the library, skipped is 3, and the reasons below add up to 3 as well.
  size_t skipped = paths.size() - added;
  std::map<std::string, size_t> byReason = refused;
  // Result codes become decimal text here to share one map with the refusal words; the summary
  // turns them back into numbers.
  for (const auto& entry : run.results)
    if (entry.first != result::Ok) byReason[std::to_string(entry.first)] += entry.second;
  // Paths the library never reached (it stopped, or failed as a whole).
  if (usable.size() > run.done) byReason["not reached"] += usable.size() - run.done;
  std::string what;
  if (!run.destination.empty()) what = "copied to " + run.destination;
  if (a.enter) what += (what.empty() ? "" : ", ") + std::string("entered in the catalogue");
  if (a.install) what += (what.empty() ? "" : ", ") + std::string("installed");
  std::string summary = "added " + std::to_string(added) + " of " + Count(paths.size(), "file", "files") + " (" +
                        HumanSize(run.bytes) + "): " + what;
  // Both tests are needed: the call can answer Ok although single files were refused or failed.
  bool ok = r == result::Ok && skipped == 0;
  int exitCode = ok ? exit_code::Ok : exit_code::Failed;
  if (Out().json) {
    Json j = {{"ok", ok}};
    // The library's failure takes precedence as the error text; otherwise the summary says how
    // many files were added. The key is set whenever ok is false, which the error line below
    // relies on.
    if (!ok) j.update({{"exitCode", exitCode}, {"error", r != result::Ok ? "add failed: " + ResultText(r) : summary}});
    j.update({{"result", r}, {"files", paths.size()}, {"added", added}, {"skipped", skipped},
              {"skippedByReason", byReason}, {"bytes", run.bytes}});
    j["destination"] = run.destination.empty() ? Json() : Json(run.destination);
    j.update({{"enter", a.enter}, {"install", a.install}});
    Out().JsonLine(j);
    if (!ok) Out().Error(j["error"].get<std::string>());
  } else {
    Out().Line(summary);
    for (const auto& entry : byReason) {
      // The words must be sorted out before std::stoi, which throws on text that is not a number;
      // what remains is a result code.
      std::string reason = entry.first;
      if (reason == "name") reason = "names outside the ANSI code page";
      else if (reason == "length") reason = "paths longer than 259 characters";
      else if (reason != "not reached") reason = ResultText(std::stoi(reason));
      Out().Line("  skipped " + std::to_string(entry.second) + ": " + reason);
    }
    if (r != result::Ok) Out().Error("add failed: " + ResultText(r));
  }
  return exitCode;
}

}  // namespace

void AddInstallCommands(CLI::App& app, CommandSet& set) {
  // The options write into this object while parsing, and the action reads it later through a
  // captured reference, so it has to outlive this function; set.Keep holds it. The other commands
  // with arguments follow the same pattern.
  FamilyArguments& install = set.Keep<FamilyArguments>();
  CLI::App* i = app.add_subcommand("install", "install a catalogued family into the system");
  i->add_option("FAMILY", install.family, "family name")->required();
  i->add_option("--format", install.format, "format code: a number or type1, truetype, opentype-tt, opentype-ps, ...")
      ->required();
  i->add_flag("--unregistered", install.unregistered, "for this session only: no registry entry, no broadcast");
  i->add_flag("--no-prompt", install.noPrompt, "never ask for a disk; a missing file on a removable drive fails");
  set.Add(i, [&install] { return Install(install); });

  RemoveArguments& remove = set.Keep<RemoveArguments>();
  CLI::App* r = app.add_subcommand("remove", "remove families from the system");
  r->add_option("FAMILY", remove.families, "family names")->required();
  // The default string is for the help text and does not fill in the field: without the option the
  // format stays empty, which Remove takes as auto.
  r->add_option("--format", remove.format, "format code, or auto: the format the system has installed")
      ->default_str("auto");
  r->add_flag("--unregistered", remove.unregistered, "leave the registry entry in place");
  r->footer(
      "A font resource is a whole file: a family whose faces lie in a collection (.ttc, .otc) that also\n"
      "holds other installed families is removed only together with them, named in one remove\n"
      "(gxfont remove \"WenQuanYi Zen Hei\" \"WenQuanYi Zen Hei Mono\" \"WenQuanYi Zen Hei Sharp\"); alone it\n"
      "fails with -104 and names them. Each family's outcome is reported on its own.");
  set.Add(r, [&remove] { return Remove(remove); });

  CLI::App* p = app.add_subcommand("remove-process", "remove the fonts this process installed");
  p->footer(
      "The library removes only the fonts that its own process installed, and families the system listed\n"
      "before stay. Every gxfont command is a process of its own, so remove-process alone removes nothing;\n"
      "inside one gxfont batch it removes what install and add --install did earlier in the batch.");
  // This command has no arguments, so the function itself is registered, with no kept object or
  // lambda.
  set.Add(p, RemoveProcess);

  AddArguments& add = set.Keep<AddArguments>();
  CLI::App* a = app.add_subcommand("add", "copy, install and catalogue font files");
  add.files.AddTo(a);
  a->add_option("--dest", add.destination, "copy the fonts' files into this folder (made when missing)");
  // None of the three options is marked as required, since any one of them is enough; Add itself
  // refuses a command that gives none.
  a->add_flag("--install", add.install, "install each font into the system");
  a->add_flag("--enter", add.enter, "enter each font into the catalogue");
  set.Add(a, [&add] { return Add(add); });
}

}  // namespace gxfont
