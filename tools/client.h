// gxfont: the command-line client of DA3ZOR.dll. Shared pieces of its commands: the
// library and its exports, the output (UTF-8, line by line, a progress bar on a
// terminal), the arguments that name files and folders, and the words for the codes.
// Only the public header of the library is used.
#pragma once
#include <windows.h>

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "da3zor.h"

namespace gxfont {

// JSON objects keep their keys in the order written ("ok" first).
using Json = nlohmann::ordered_json;

// Exit codes of the program.
namespace exit_code {
constexpr int Ok = 0;
constexpr int Failed = 1;     // the library answered a failure, some files failed, nothing matched
constexpr int Usage = 2;      // bad arguments, files that cannot be handed over
constexpr int NoLibrary = 3;  // DA3ZOR.dll missing, or without the command's export
}  // namespace exit_code

// A failure that ends the command: the message (UTF-8), the exit code and, when the
// library answered it, the library's result code.
struct CommandError {
  std::string message;
  int code;
  int32_t result = 0;
  bool hasResult = false;
  Json details = nullptr;  // more fields of the command's failure object under --json
};
[[noreturn]] void Refuse(const std::string& message, int code = exit_code::Usage);
// Exit code 1 for a result code of the library; the message gets the code and its meaning.
[[noreturn]] void LibraryFailure(const std::string& what, int32_t result);
// The one JSON object of a failed command: "ok" false, the exit code, the message.
Json FailureJson(int exitCode, const std::string& message);

// ---- Text ------------------------------------------------------------------
std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);
// Library texts (ANSI, the system code page) to UTF-8; `size` bounds fixed fields.
std::string AnsiToUtf8(const char* text, size_t size = static_cast<size_t>(-1));
// UTF-8 to the system code page with no best-fit mapping: false when any character
// has no exact ANSI form (it would otherwise turn into a look-alike).
bool Utf8ToAnsiExact(const std::string& text, std::string* ansi);
std::string Lower(std::string text);  // ASCII letters only
// "1 file", "3 files"
std::string Count(size_t n, const char* one, const char* many);

// ---- Output ----------------------------------------------------------------
// Every line is written at once, in UTF-8 (a console gets it through the wide console
// call), ending in LF.
class Output {
 public:
  Output();
  bool json = false;
  bool StdoutIsConsole() const { return stdoutConsole_; }
  bool StderrIsConsole() const { return stderrConsole_; }
  void Line(const std::string& utf8);
  void JsonLine(const Json& value);
  void Error(const std::string& utf8);  // "gxfont: ..." on standard error
  // A progress bar on standard error, redrawn in place; lines written meanwhile clear it first.
  void Progress(const std::string& utf8);
  void EndProgress();
  int ConsoleWidth() const;
  int StdoutWidth() const;  // the console's width in characters; 0 when standard output is not one

 private:
  void Write(HANDLE handle, bool console, const std::string& utf8);
  void ClearProgress();
  HANDLE out_, err_;
  bool stdoutConsole_, stderrConsole_;
  bool progressShown_ = false;
};
Output& Out();

// Shows "done of total" with a bar, bytes and the current item, when standard error is a
// terminal and there are at least kManyFiles items; otherwise it does nothing.
class ProgressBar {
 public:
  static constexpr size_t kManyFiles = 20;
  ProgressBar(size_t total, bool wanted);
  ~ProgressBar();
  bool Active() const { return active_; }
  void Update(size_t done, uint64_t bytes, const std::string& current, size_t failures);

 private:
  size_t total_;
  bool active_;
  DWORD lastDraw_ = 0;
};

// Columns padded to the widest cell (counted in characters of the UTF-8 text); no
// trailing spaces. On a console the table fits its width: the columns marked in `cut`
// ('e' keeps a cell's start, 's' its end, for paths) lose characters, shown as "…", the
// widest first; elsewhere (pipes, files) every cell is whole.
void PrintTable(const std::vector<std::vector<std::string>>& rows, const std::string& cut = "");

// ---- The library -----------------------------------------------------------
// DA3ZOR.dll from the program's own folder, loaded once.
HMODULE LibraryModule();
// The export, or a run-time refusal naming it when this DLL does not have it yet.
FARPROC FindExport(const char* name, const char* command);
#define GX_EXPORT(name, command) \
  reinterpret_cast<name##Fn>(reinterpret_cast<void*>(::gxfont::FindExport(#name, command)))

using Faces = std::vector<FontDescription>;
// Every visible face of the catalogue whose format matches the library mask (a refresh first).
Faces EnumerateFaces(int level, uint8_t mask, const char* command);
// The faces of one family (live installed check), or one face per family and format
// when `family` is empty.
Faces EnumerateFamily(const std::string& familyAnsi, int level, uint8_t mask, const char* command);
// A fixed text field of a description, in UTF-8.
std::string FieldText(const char* field, size_t size);
#define GX_FIELD(d, name) ::gxfont::FieldText((d).name, sizeof((d).name))

// ---- Arguments -------------------------------------------------------------
// A font file to hand to the library: its full Windows path in ANSI, and as shown. A file
// found in a folder that the library cannot take (its name outside the code page, its
// path too long) is kept in the list with the reason and no ANSI path.
struct FontPath {
  std::string ansi;
  std::string shown;    // UTF-8
  std::string refusal;  // why it is not handed over; empty for a usable path
  std::string refusalKind;  // "name" or "length"
  bool found = false;       // found in a folder (not named outright)
  bool Refused() const { return !refusal.empty(); }
};
struct PathSources {
  std::vector<std::string> arguments;  // files and folders, UTF-8
  std::string listFile;                // file with one path per line, "-" standard input
};
// Every argument as a full path; folders give their font files, recursively, in name
// order. Files named outright must exist and be usable (else a refusal of the command).
std::vector<FontPath> CollectFontPaths(const PathSources& sources);
size_t CountRefused(const std::vector<FontPath>& paths);
// A folder argument (the destination of add): full path, ANSI, at most `maxLength` characters.
std::string FullAnsiPath(const std::string& utf8, size_t maxLength);
// A family name for the library: ANSI, at most 31 characters.
std::string FamilyArgument(const std::string& utf8);
// The library's path list: each path NUL-terminated, an empty text at the end.
std::string PathList(const std::vector<FontPath>& paths);

// ---- Format words ------------------------------------------------------------
// One vocabulary for the format of every command. As a filter (list, families, info,
// delete, choose) a word stands for a set of format codes; as a code (install, remove,
// metrics) for one code. Numbers 0..255 are taken as the library takes them.
struct FormatFilter {
  std::string text;            // as given
  uint8_t mask = format_code::Any;        // the library mask that covers the set
  uint8_t lookupMask = format_code::Any;  // the narrowest mask for a lookup's first match
  std::bitset<256> codes;      // the codes meant
  bool exact = false;          // the set is narrower than what `mask` matches
  bool Accepts(uint8_t code) const { return codes.test(code); }
};
FormatFilter ParseFormatFilter(const std::string& text);
uint8_t ParseFormatCode(const std::string& text);
// The word of a format code of a record ("truetype", "opentype-ps"), or its number.
std::string FormatWord(int code);
// The vocabulary, for --help.
std::string FormatWordsHelp();

// ---- Words -----------------------------------------------------------------
const char* FormatName(int code);
std::string StyleClassName(int bits);
const char* ModeName(int mode);
// Why a file was not described, in words, when its name tells more than the code.
std::string ExplainFileResult(const std::string& path, int result);
std::string ResultText(int result);  // "-301 (not a font file)"
std::string HumanSize(uint64_t bytes);
// The style of a face: its own style name when it has one, else by the weight class and
// slant the chooser uses (550 and above counts as bold).
std::string StyleOf(const FontDescription& d);
// The kind of outlines in a font file, which the format code does not tell: code 32 is any
// unsigned sfnt font, TrueType or CFF. "truetype", "cff", "type1", or "" when unknown.
std::string OutlineKind(const std::string& ansiPath, int formatCode);
std::string OutlineName(const std::string& kind);
// The file a description names as the font itself (ANSI): its FontFile, except for a
// signed CFF font (66), whose FontFile is the outline path the library derives for every
// format but TrueType and whose own file is in MetricsFile. Empty below level 2.
std::string MainFontFile(const FontDescription& d);

// A description as text lines or as one JSON object; `file` is the font file when the
// description does not name it (level 1).
void PrintDescription(const std::string& title, const FontDescription& d, int level, const std::string& file = "");
Json DescriptionJson(const FontDescription& d, int level, const std::string& file = "");

}  // namespace gxfont
