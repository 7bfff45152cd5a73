// batch: many command lines in one process. Reading and splitting the lines; the run
// itself is gxfont.cpp's, which answers each line as the program answers one command.
#include "commands.h"

namespace gxfont {

// CLI11 keeps references to the fields of batch and fills them while parsing, so batch must
// outlive the parse.
CLI::App* AddBatchCommand(CLI::App& app, BatchArguments* batch) {
  CLI::App* b = app.add_subcommand("batch", "run many commands, one a line, in this one process");
  b->add_option("FILE", batch->file, "the command lines (- or nothing: standard input)");
  b->add_flag("--stop", batch->stopOnFailure, "stop at the first command that fails");
  b->footer(
      "Each line is a command line without the word gxfont (\"info 'DejaVu Sans' --weight bold\"), answered\n"
      "as if it were run alone: the same output, under --json the same objects on their own lines, and\n"
      "its failure on standard error. Blank lines and lines starting with # are skipped; \"...\" and '...'\n"
      "quote blanks (backslashes stay as they are). --json here gives every line --json. The exit code is\n"
      "that of the first command that failed (0 when none did). The library starts once for the whole\n"
      "batch, so remove-process takes away what install and add did earlier in the batch. choose and\n"
      "batch itself cannot run inside a batch; --from - cannot either when the batch is read from\n"
      "standard input.");
  return b;
}

// One flag for the whole process, false at the start; the reference lets callers set it as well as
// read it.
bool& InBatch() {
  static bool inBatch = false;
  return inBatch;
}

// Only a handle opened here is owned; standard input is borrowed and stays open afterwards. Refuse
// does not return, so no object is left holding an invalid handle.
BatchLines::BatchLines(const std::string& file) : own_(file != "-") {
  if (own_) {
    handle_ = CreateFileW(Utf8ToWide(file).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                          nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) Refuse("the batch file " + file + " cannot be opened");
  } else {
    handle_ = GetStdHandle(STD_INPUT_HANDLE);
  }
}

BatchLines::~BatchLines() {
  if (own_) CloseHandle(handle_);
}

// Bytes read beyond the current line wait in pending_ for the next call, so a line may span
// several reads.
bool BatchLines::Next(std::string* line) {
  for (;;) {
    size_t end = pending_.find('\n');
    // At the end of input a last line without LF still counts, while a final LF adds no empty
    // line.
    if (end != std::string::npos || (end_ && !pending_.empty())) {
      *line = pending_.substr(0, end);
      pending_.erase(0, end == std::string::npos ? std::string::npos : end + 1);
      if (!line->empty() && line->back() == '\r') line->pop_back();
      // A UTF-8 byte order mark can only open the input, so only the first line is checked;
      // otherwise it would stick to the first word.
      if (++number_ == 1 && line->compare(0, 3, "\xEF\xBB\xBF") == 0) line->erase(0, 3);
      return true;
    }
    if (end_) return false;
    char buffer[4096];
    DWORD got = 0;
    // ReadFile also fails when a pipe's writer has closed; the loop then goes round again to hand
    // out what is pending.
    if (!ReadFile(handle_, buffer, sizeof buffer, &got, nullptr) || got == 0) end_ = true;
    else pending_.append(buffer, got);
  }
}

// Returns an empty text on success, else the message; words then holds those completed before the
// open quote.
std::string SplitCommandLine(const std::string& line, std::vector<std::string>* words) {
  words->clear();
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    // Without this, trailing blanks would add an empty word.
    if (i == line.size()) break;
    std::string word;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
      char c = line[i++];
      if (c != '"' && c != '\'') {
        word += c;
        continue;
      }
      // Quoted text joins the word around it: a"b c"d gives ab cd, and "" alone gives an empty
      // word. The other quote character inside is plain text.
      size_t close = line.find(c, i);
      if (close == std::string::npos) return std::string("the quote ") + c + " is not closed";
      word += line.substr(i, close - i);
      i = close + 1;
    }
    words->push_back(word);
  }
  return std::string();
}

}  // namespace gxfont
