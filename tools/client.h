// gxfont: the command-line client of DA3ZOR.dll. Shared pieces of its commands: the
// library and its exports, the output (UTF-8, line by line, a progress bar on a
// terminal), the arguments that name files and folders, and the words for the codes.
// Only the public header of the library is used.
#pragma once
#include <windows.h>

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
constexpr int LibraryFailed = 1;   // the library answered a failure, or some files failed
constexpr int Usage = 2;           // bad arguments, files that cannot be handed over
constexpr int NoLibrary = 3;       // DA3ZOR.dll missing, or without the command's export
}  // namespace exit_code

// A failure that ends the command: the message (UTF-8) and the exit code.
struct CommandError {
  std::string message;
  int code;
};
[[noreturn]] void Refuse(const std::string& message, int code = exit_code::Usage);

// ---- Text ------------------------------------------------------------------
std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);
// Library texts (ANSI, the system code page) to UTF-8; `size` bounds fixed fields.
std::string AnsiToUtf8(const char* text, size_t size = static_cast<size_t>(-1));
// UTF-8 to the system code page with no best-fit mapping: false when any character
// has no exact ANSI form (it would otherwise turn into a look-alike).
bool Utf8ToAnsiExact(const std::string& text, std::string* ansi);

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

// ---- The library -----------------------------------------------------------
// DA3ZOR.dll from the program's own folder, loaded once.
HMODULE LibraryModule();
// The export, or a run-time refusal naming it when this DLL does not have it yet.
FARPROC FindExport(const char* name, const char* command);
#define GX_EXPORT(name, command) \
  reinterpret_cast<name##Fn>(reinterpret_cast<void*>(::gxfont::FindExport(#name, command)))

// ---- Arguments -------------------------------------------------------------
// A font file handed to the library: its full Windows path in ANSI, and as shown.
struct FontPath {
  std::string ansi;
  std::string shown;  // UTF-8
};
struct PathSources {
  std::vector<std::string> arguments;  // files and folders, UTF-8
  std::string listFile;                // file with one path per line, "-" standard input
};
// Every argument as a full path; folders give their font files, recursively, in name
// order. Files named outright must exist and be representable in ANSI (else a refusal);
// files found in folders that are not are reported and counted in `skipped`.
std::vector<FontPath> CollectFontPaths(const PathSources& sources, size_t* skipped);
// A folder argument (the destination of add): full path, ANSI, at most `maxLength` characters.
std::string FullAnsiPath(const std::string& utf8, size_t maxLength);
// A family name for the library: ANSI, at most 31 characters.
std::string FamilyArgument(const std::string& utf8);
// The library's path list: each path NUL-terminated, an empty text at the end.
std::string PathList(const std::vector<FontPath>& paths);

// ---- Words -----------------------------------------------------------------
const char* FormatName(int code);
std::string StyleClassName(int bits);
const char* ModeName(int mode);
// Why a file was not described, in words, when its name tells more than the code.
std::string ExplainFileResult(const std::string& path, int result);
std::string ResultText(int result);  // "-301 (not a font file)"
// "--format" values: a number (0..255) or a word; masks and codes have their own words.
uint8_t ParseFormatMask(const std::string& text);
uint8_t ParseFormatCode(const std::string& text);
std::string HumanSize(uint64_t bytes);

// A description as text lines or as one JSON object.
void PrintDescription(const std::string& title, const FontDescription& d, int level);
Json DescriptionJson(const FontDescription& d, int level);

}  // namespace gxfont
