// Text conversion, the output of gxfont: lines, tables and the progress bar.
#include <algorithm>
#include <cstdio>

#include "client.h"

namespace gxfont {

// Throws instead of exiting, so the stack unwinds and a live ProgressBar takes its line away.
// Callers such as FindExport count on it never returning: they use the pointer right after the
// check.
void Refuse(const std::string& message, int code) { throw CommandError{message, code}; }

// Hands on the numeric result beside the text, so a handler need not parse the message for it. The
// exit code is Failed whatever the result was.
void LibraryFailure(const std::string& what, int32_t result) {
  throw CommandError{what + ": " + ResultText(result), exit_code::Failed, result, true};
}

Json FailureJson(int exitCode, const std::string& message) {
  return {{"ok", false}, {"exitCode", exitCode}, {"error", message}};
}

// Changes ASCII letters only. The bytes of a multi-byte UTF-8 character all lie above 'Z', so they
// pass untouched, and the locale plays no part.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return text;
}

// Zero takes the plural: Count(0, "file", "files") gives "0 files".
std::string Count(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The first call measures, the second fills. The length is passed explicitly, so no terminator is
// counted and embedded NULs survive. Empty text returns early because the API treats a length of
// zero as an error.
std::wstring Utf8ToWide(const std::string& text) {
  if (text.empty()) return std::wstring();
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(n > 0 ? n : 0, L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], n);
  return wide;
}

std::string WideToUtf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                              nullptr);
  std::string out(n > 0 ? n : 0, '\0');
  if (n > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
  return out;
}

// Made for fixed-size character fields, which may be filled to the last byte without a terminator:
// the scan stops at the first NUL or at `size`, whichever comes first.
std::string AnsiToUtf8(const char* text, size_t size) {
  size_t length = 0;
  while (length < size && text[length]) ++length;
  if (length == 0) return std::string();
  int n = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0);
  std::wstring wide(n > 0 ? n : 0, L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), &wide[0], n);
  return WideToUtf8(wide);
}

// True only when the ANSI text stands for exactly the same characters. After false, *ansi may
// still hold a converted text that failed the round trip, so callers must not use it; ToFontPath
// clears it.
bool Utf8ToAnsiExact(const std::string& text, std::string* ansi) {
  ansi->clear();
  std::wstring wide = Utf8ToWide(text);
  // Empty input converts to empty output and succeeds; non-empty input that yields nothing is a
  // failure.
  if (wide.empty()) return text.empty();
  BOOL usedDefault = FALSE;
  // Without WC_NO_BEST_FIT_CHARS Windows may put a similar letter in place of one the code page
  // lacks, and the result would name another file. With the flag such a character becomes the
  // default character and sets usedDefault.
  int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), nullptr,
                              0, nullptr, &usedDefault);
  if (n <= 0 || usedDefault) return false;
  ansi->assign(n, '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), &(*ansi)[0], n,
                      nullptr, &usedDefault);
  // A code page whose conversion does not report the default character: the round
  // trip must give the same text back.
  int m = MultiByteToWideChar(CP_ACP, 0, ansi->data(), n, nullptr, 0);
  std::wstring back(m > 0 ? m : 0, L'\0');
  if (m > 0) MultiByteToWideChar(CP_ACP, 0, ansi->data(), n, &back[0], m);
  return !usedDefault && back == wide;
}

namespace {
// GetConsoleMode succeeds for console handles only, so output redirected to a file or a pipe
// counts as no console. A process without standard handles can get null here.
bool IsConsole(HANDLE handle) {
  DWORD mode;
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode);
}
}  // namespace

// The two flags are computed from the handles, so the class must declare the handles before them:
// members are initialized in order of declaration, not in the order of this list.
Output::Output()
    : out_(GetStdHandle(STD_OUTPUT_HANDLE)),
      err_(GetStdHandle(STD_ERROR_HANDLE)),
      stdoutConsole_(IsConsole(out_)),
      stderrConsole_(IsConsole(err_)) {}

// One object for the whole program, built on first use. Sharing it lets Line and Error know that a
// progress line drawn by a ProgressBar is still on the screen.
Output& Out() {
  static Output output;
  return output;
}

// A console gets UTF-16, which shows correctly under any console code page; a file or pipe gets
// the UTF-8 bytes unchanged.
void Output::Write(HANDLE handle, bool console, const std::string& utf8) {
  if (console) {
    std::wstring wide = Utf8ToWide(utf8);
    DWORD written;
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  DWORD written;
  const char* p = utf8.data();
  size_t left = utf8.size();
  // WriteFile may accept fewer bytes than offered, so the rest is offered again. A write of zero
  // bytes must end the loop, since `left` would no longer shrink.
  while (left > 0) {
    if (!WriteFile(handle, p, static_cast<DWORD>(left), &written, nullptr) || written == 0) return;
    p += written;
    left -= written;
  }
}

void Output::ClearProgress() {
  if (!progressShown_) return;
  // One column short of the width: a blank in the last column could move the cursor to the next
  // row, and the "\r" would then return to the wrong line.
  Write(err_, stderrConsole_, "\r" + std::string(ConsoleWidth() - 1, ' ') + "\r");
  progressShown_ = false;
}

void Output::Line(const std::string& utf8) {
  // With stdout redirected, its lines do not reach the screen, so the progress line can stay.
  if (stdoutConsole_) ClearProgress();
  Write(out_, stdoutConsole_, utf8 + "\n");
}

void Output::JsonLine(const Json& value) {
  // Indent -1 keeps the value on one line. The replace handler puts U+FFFD in place of invalid
  // UTF-8, where the default handler would throw.
  Line(value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

void Output::Error(const std::string& utf8) {
  ClearProgress();
  Write(err_, stderrConsole_, "gxfont: " + utf8 + "\n");
}

void Output::Progress(const std::string& utf8) {
  if (!stderrConsole_) return;
  std::wstring wide = Utf8ToWide(utf8);
  // Cut and padded to a fixed length, so that a short text covers the tail of a longer one before
  // it: on 80 columns 79 UTF-16 units are written each time.
  size_t width = static_cast<size_t>(ConsoleWidth() - 1);
  if (wide.size() > width) wide.resize(width);
  wide.append(width - wide.size(), L' ');
  Write(err_, true, "\r" + WideToUtf8(wide));
  progressShown_ = true;
}

void Output::EndProgress() { ClearProgress(); }

int Output::ConsoleWidth() const {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(err_, &info)) {
    int width = info.srWindow.Right - info.srWindow.Left + 1;
    // An implausibly narrow window, or a stderr without a console, counts as 80 columns; the
    // callers' "minus one" therefore stays positive.
    if (width >= 20) return width;
  }
  return 80;
}

// active_ is settled once here; when it is false, Update and the destructor do nothing.
ProgressBar::ProgressBar(size_t total, bool wanted)
    : total_(total), active_(wanted && total >= kManyFiles && Out().StderrIsConsole()) {}

// Runs during unwinding too, so a command that ends by Refuse leaves no half-drawn bar behind.
ProgressBar::~ProgressBar() {
  if (active_) Out().EndProgress();
}

void ProgressBar::Update(size_t done, uint64_t bytes, const std::string& current, size_t failures) {
  if (!active_) return;
  DWORD now = GetTickCount();
  // At most about 20 redraws a second, but the final state is always drawn because done == total_
  // skips the test. The unsigned difference stays right when the tick counter wraps.
  if (done < total_ && now - lastDraw_ < 50) return;  // a redraw per file would slow a fast run
  lastDraw_ = now;
  const int barWidth = 24;
  // 5 of 20 files fill 5 * 24 / 20 = 6 places and leave 18 dots. A total of zero shows a full bar
  // instead of dividing by zero. `done` must not exceed total_, or the count of dots would turn
  // negative.
  int filled = total_ ? static_cast<int>(done * barWidth / total_) : barWidth;
  std::string bar = "[" + std::string(filled, '#') + std::string(barWidth - filled, '.') + "] ";
  std::string text = bar + std::to_string(done) + "/" + std::to_string(total_) + " files";
  if (bytes) text += ", " + HumanSize(bytes);
  if (failures) text += ", " + std::to_string(failures) + " failed";
  size_t slash = current.find_last_of("\\/");
  text += "  " + (slash == std::string::npos ? current : current.substr(slash + 1));
  Out().Progress(text);
}

namespace {
// Counts code points, not bytes: UTF-8 continuation bytes have the form 10xxxxxx and are skipped,
// so "é" counts as one.
size_t Width(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// The first `n` characters of a UTF-8 text, or its last `n` (fromEnd).
std::string Characters(const std::string& s, size_t n, bool fromEnd) {
  // Byte offsets at which characters begin, so that a cut never falls inside a multi-byte
  // character.
  std::vector<size_t> starts;
  for (size_t i = 0; i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) starts.push_back(i);
  if (n >= starts.size()) return s;
  return fromEnd ? s.substr(starts[starts.size() - n]) : s.substr(0, n ? starts[n] : 0);
}

const char kEllipsis[] = "\xE2\x80\xA6";  // …

// The ellipsis uses one character of the width. 's' keeps the end, where a path has its file name:
// "C:\fonts\arial.ttf" cut to 10 becomes "…arial.ttf". Other letters keep the beginning.
std::string Cut(const std::string& s, size_t width, char how) {
  if (Width(s) <= width) return s;
  if (width == 0) return std::string();
  return how == 's' ? kEllipsis + Characters(s, width - 1, true) : Characters(s, width - 1, false) + kEllipsis;
}
}  // namespace

// 0 means no limit: PrintTable then leaves redirected output uncut.
int Output::StdoutWidth() const {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!stdoutConsole_ || !GetConsoleScreenBufferInfo(out_, &info)) return 0;
  return info.srWindow.Right - info.srWindow.Left + 1;
}

void PrintTable(const std::vector<std::vector<std::string>>& rows, const std::string& cut) {
  std::vector<size_t> widths;
  for (const auto& row : rows)
    for (size_t i = 0; i < row.size(); ++i) {
      if (widths.size() <= i) widths.push_back(0);
      widths[i] = std::max(widths[i], Width(row[i]));
    }
  // On a console: the widest cuttable column gives a character until the line fits (the last
  // column of a line takes its width without padding; a line exactly as wide as the console
  // would wrap on some, so one character stays free).
  int console = Out().StdoutWidth();
  std::vector<char> how(widths.size(), 0);
  // '-' and columns beyond the end of `cut` become 0, which means never shortened.
  for (size_t i = 0; i < how.size() && i < cut.size(); ++i) how[i] = cut[i] == '-' ? 0 : cut[i];
  if (console > 0) {
    const size_t minimum = 6, kReadablePath = 24;
    size_t available = static_cast<size_t>(console) - 1;
    // Takes one character per pass. With a path column of 30, another cuttable one of 40 and 59
    // available, the total is 72: the path drops to 24 first, then the other to 33, and 24 + 33 +
    // 2 fits.
    for (;;) {
      size_t total = 0;
      for (size_t w : widths) total += w;
      total += widths.empty() ? 0 : 2 * (widths.size() - 1);
      if (total <= available) break;
      // Paths first, down to a readable end; then the widest column.
      size_t widest = widths.size();
      for (size_t i = 0; i < widths.size(); ++i)
        if (how[i] == 's' && widths[i] > kReadablePath) widest = i;
      bool path = widest != widths.size();
      for (size_t i = 0; !path && i < widths.size(); ++i)
        if (how[i] && widths[i] > minimum && (widest == widths.size() || widths[i] > widths[widest])) widest = i;
      // No column may shrink further; the line stays too long rather than losing its last readable
      // characters.
      if (widest == widths.size()) break;
      --widths[widest];
    }
  }
  for (const auto& row : rows) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) {
      std::string cell = how[i] ? Cut(row[i], widths[i], how[i]) : row[i];
      line += cell;
      // Padding is counted in characters, since byte counts would misalign columns with accented
      // text. The min keeps the unsigned difference from wrapping.
      if (i + 1 < row.size()) line.append(widths[i] - std::min(widths[i], Width(cell)) + 2, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    Out().Line(line);
  }
}

}  // namespace gxfont
