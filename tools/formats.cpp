// The format words of every command: one table, read as a set of codes (a filter) or as
// one code, and the numbers the library takes as they are.
#include <cstdlib>

#include "client.h"

namespace gxfont {
namespace {

using Codes = std::bitset<256>;

// A set with one bit for each code, which makes union and comparison of formats plain bit
// operations.
Codes CodesOf(std::initializer_list<uint8_t> list) {
  Codes codes;
  for (uint8_t c : list) codes.set(c);
  return codes;
}

// What a library mask selects: every record code that shares a bit with it.
Codes CodesMatching(uint8_t mask) {
  Codes codes;
  // Code 0 shares no bit with any mask, so the loop starts at 1. Mask 3 selects 1, 2, 3, 5 and so
  // on, but not 4 or 8; mask 0 selects nothing.
  for (int c = 1; c < 256; ++c)
    if (c & mask) codes.set(c);
  return codes;
}

// These sets must be initialised before the first call of Words(), which copies them into its
// table.
const Codes kType1 = CodesOf({format_code::Type1, format_code::Type1MultipleMaster, format_code::Type1Pss});
const Codes kOpenType = CodesOf({format_code::OpenTypeGroup, format_code::OpenTypeTT, format_code::OpenTypePS});
const Codes kTrueType = CodesOf({format_code::TrueType});
// The codes that records carry.
const Codes kRecordCodes = kType1 | kOpenType | kTrueType;

struct FormatWordEntry {
  const char* word;
  // What ParseFormatCode returns; the two masks and the set below serve ParseFormatFilter.
  uint8_t code;        // as a code
  uint8_t mask;        // as a filter: the library mask that covers it ...
  uint8_t lookupMask;  // ... and the narrowest one whose first match can be checked
  Codes codes;         // ... and the codes it stands for
  // Null keeps a word out of the help text, though it is still accepted and listed in error
  // messages.
  const char* meaning;
};

const std::vector<FormatWordEntry>& Words() {
  namespace f = format_code;
  // Order matters where two words share a code: FormatWord takes the first, so "any" has to stay
  // before "all".
  static const std::vector<FormatWordEntry> words = {
      {"type1", f::Type1, f::Type1Group, f::Type1Group, kType1,
       "Type 1 (.pfm + .pfb; as a filter: every Type 1 kind)"},
      {"type1-mm", f::Type1MultipleMaster, f::Type1Group, 0x02, CodesOf({f::Type1MultipleMaster}),
       "Type 1 multiple master (.pfm, .pfb, .mmm)"},
      {"type1-pss", f::Type1Pss, f::Type1Group, 0x04, CodesOf({f::Type1Pss}), "Type 1 with a .pss outline"},
      {"truetype", f::TrueType, f::TrueTypeGroup, f::TrueTypeGroup, kTrueType,
       "TrueType: every unsigned .ttf or .otf, whatever its outlines"},
      {"opentype", f::OpenTypeGroup, f::OpenTypeGroup, f::OpenTypeGroup, kOpenType,
       "OpenType: a font signed with a DSIG table (as a filter: both kinds)"},
      {"opentype-tt", f::OpenTypeTT, f::OpenTypeGroup, 0x01, CodesOf({f::OpenTypeTT}),
       "signed OpenType with TrueType outlines"},
      {"opentype-ps", f::OpenTypePS, f::OpenTypeGroup, 0x02, CodesOf({f::OpenTypePS}),
       "signed OpenType with PostScript (CFF) outlines"},
      {"truetype-else-type1", f::TrueTypeElseType1, f::TrueTypeGroup | f::Type1Group,
       f::TrueTypeGroup | f::Type1Group, kTrueType | kType1, "request group: TrueType, else Type 1"},
      {"type1-else-truetype", f::Type1ElseTrueType, f::TrueTypeGroup | f::Type1Group,
       f::TrueTypeGroup | f::Type1Group, kTrueType | kType1, "request group: Type 1, else TrueType"},
      {"opentype-else-truetype", f::OpenTypeElseTrueType, f::TrueTypeGroup | f::OpenTypeGroup,
       f::TrueTypeGroup | f::OpenTypeGroup, kTrueType | kOpenType, "request group: OpenType, else TrueType"},
      {"any", f::Any, f::Any, f::Any, CodesMatching(f::Any), "every format (also: all)"},
      {"all", f::Any, f::Any, f::Any, CodesMatching(f::Any), nullptr},
  };
  return words;
}

std::string KnownWords() {
  std::string known;
  for (const FormatWordEntry& w : Words()) known += (known.empty() ? "" : ", ") + std::string(w.word);
  return known;
}

// Ignores letter case but wants the whole word. The pointer leads into the static table and stays
// valid; null means no such word.
const FormatWordEntry* FindWord(const std::string& text) {
  std::string lower = Lower(text);
  for (const FormatWordEntry& w : Words())
    if (lower == w.word) return &w;
  return nullptr;
}

bool ParseNumber(const std::string& text, uint8_t* value) {
  char* end = nullptr;
  // Base 0 takes the C prefixes: "0x10" is 16 and "010" is 8. *end rejects trailing text such as
  // "12a", and a number too large for long comes back as LONG_MAX, which the range check rejects.
  // value is written on success alone.
  long n = std::strtol(text.c_str(), &end, 0);
  if (text.empty() || !end || *end || n < 0 || n > 255) return false;
  *value = static_cast<uint8_t>(n);
  return true;
}

// text is the part that failed and whole the full option, so a typo in a long list is easy to
// find.
[[noreturn]] void UnknownFormat(const std::string& text, const std::string& whole) {
  Refuse("--format " + whole + ": '" + text + "' is not a format (a number 0..255 or one of " + KnownWords() +
         "; gxfont --help explains them)");
}

}  // namespace

FormatFilter ParseFormatFilter(const std::string& text) {
  FormatFilter filter;
  filter.text = text;
  filter.mask = filter.lookupMask = 0;
  // "type1,truetype": the union of the parts.
  size_t start = 0;
  // For "type1,truetype" the comma at 5 gives "type1" and start 6; the next round finds no comma,
  // takes "truetype" and ends. The loop runs at least once, so empty text is refused, as is the
  // empty part after a trailing comma.
  do {
    size_t comma = text.find(',', start);
    std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    start = comma == std::string::npos ? std::string::npos : comma + 1;
    uint8_t number;
    if (const FormatWordEntry* w = FindWord(part)) {
      filter.mask |= w->mask;
      filter.lookupMask |= w->lookupMask;
      filter.codes |= w->codes;
    } else if (ParseNumber(part, &number)) {
      // A number is a mask already, so it serves for both masks and stands for every code that
      // shares a bit with it.
      filter.mask |= number;
      filter.lookupMask |= number;
      filter.codes |= CodesMatching(number);
    } else {
      UnknownFormat(part, text);
    }
  } while (start != std::string::npos);
  // True when the mask selects other record codes than the words asked for, as with type1-mm,
  // whose mask covers the whole Type 1 group. Plain numbers never set it: "5,8" gives mask 13, and
  // both sides hold the codes matching 13.
  filter.exact = (filter.codes & kRecordCodes) != (CodesMatching(filter.mask) & kRecordCodes);
  return filter;
}

// Takes one word or number and no list: "type1,truetype" is refused. Here a number is the code
// itself, not a mask.
uint8_t ParseFormatCode(const std::string& text) {
  if (const FormatWordEntry* w = FindWord(text)) return w->code;
  uint8_t number;
  if (ParseNumber(text, &number)) return number;
  UnknownFormat(text, text);
}

// Inverse of ParseFormatCode. A code without a word becomes its decimal number, which that
// function reads back, so commands suggested in messages can be typed as they stand.
std::string FormatWord(int code) {
  for (const FormatWordEntry& w : Words())
    if (w.code == code) return w.word;
  return std::to_string(code);
}

std::string FormatWordsHelp() {
  std::string text =
      "Formats (--format): a word or a number 0..255. As a filter (list, families, info, delete, choose)\n"
      "a word stands for the formats it names, and words join with commas (type1,truetype); as a code\n"
      "(install, remove, metrics) for one format code:\n";
  for (const FormatWordEntry& w : Words()) {
    if (!w.meaning) continue;
    std::string line = "  " + std::string(w.word);
    // Pads to column 26: "  type1" has 7 characters and gets 19 spaces. A longer word would still
    // get one.
    line.append(line.size() < 26 ? 26 - line.size() : 1, ' ');
    // At most three digits, as the code is a uint8_t, so 5 minus the length cannot go below zero.
    std::string code = std::to_string(w.code);
    text += line + code + std::string(5 - code.size(), ' ') + w.meaning + "\n";
  }
  // Drops the last line break, so the caller decides how the text ends.
  text.pop_back();
  return text;
}

}  // namespace gxfont
