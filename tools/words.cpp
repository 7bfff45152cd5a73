// The library's codes in words, styles and outlines, and descriptions as text and JSON.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client.h"

namespace gxfont {

// Compares whole codes, not bits: a combination without a case of its own is "unknown". The
// returned strings are literals and need no freeing.
const char* FormatName(int code) {
  switch (code) {
    case format_code::Type1: return "Type 1";
    case format_code::Type1MultipleMaster: return "Type 1 multiple master";
    case format_code::Type1Pss: return "Type 1 (.pss outline)";
    case format_code::TrueType: return "TrueType";
    case format_code::OpenTypeGroup: return "OpenType";
    case format_code::OpenTypeTT: return "OpenType (TrueType outlines)";
    case format_code::OpenTypePS: return "OpenType (PostScript outlines)";
    default: return "unknown";
  }
}

// Set bits are joined in table order: 0x0C gives "Monospaced, Serif". Bits outside the table are
// ignored, so 0x80 alone gives "none".
std::string StyleClassName(int bits) {
  static const struct {
    int bit;
    const char* name;
  } names[] = {{0x01, "Decorative"}, {0x02, "unclassified"}, {0x04, "Monospaced"}, {0x08, "Serif"},
               {0x10, "Script"},     {0x20, "Sans Serif"},   {0x40, "Symbol"}};
  std::string out;
  for (const auto& n : names)
    if (bits & n.bit) out += (out.empty() ? "" : ", ") + std::string(n.name);
  return out.empty() ? "none" : out;
}

const char* ModeName(int mode) {
  switch (mode) {
    case database_mode::None: return "none";
    case database_mode::Shared: return "shared (Glyphex.fdb of the main application)";
    case database_mode::Own: return "own (FontData.fdb in the Windows directory)";
    default: return "unknown";
  }
}

// The parameter does not hide the namespace of the same name: before "::" only namespaces and
// types are looked up.
std::string ResultText(int result) { return std::to_string(result) + " (" + result::Name(result) + ")"; }

namespace {
// A dot in a folder name does not count: "C:\a.b\font" has no extension. A face suffix stays
// attached, so "x.ttc|1" gives ".ttc|1".
std::string LowerExtension(const std::string& path) {
  size_t dot = path.find_last_of('.');
  size_t slash = path.find_last_of("\\/");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
  std::string ext = path.substr(dot);
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return ext;
}
}  // namespace

// Adds a likely cause, inferred from the result and the path's extension; where no case applies,
// the text is the plain ResultText.
std::string ExplainFileResult(const std::string& path, int result) {
  std::string ext = LowerExtension(path);
  std::string why;
  if (result == result::NotFontData || result == result::NotAFontFile) {
    // Tested first, and with its own search for '|': an extension such as ".ttc|1" equals none of
    // those below and would end in the last branch with the wrong advice.
    if (ext == ".ttc" || ext == ".otc" || path.find('|') != std::string::npos)
      why = "the collection holds no such face (a path ending in |N names face N, from 0)";
    else if (ext == ".pfb" || ext == ".pfa" || ext == ".t1" || ext == ".afm" || ext == ".pss")
      why = "a Type 1 font is read through its .pfm metrics file, and none of this name lies beside it "
            "or in a subfolder";
    else if (ext == ".pfm")
      why = "no outline file (.pfb or .pss) of this name lies beside it or in its parent folder";
    else if (ext != ".ttf" && ext != ".otf")
      why = "the library reads .ttf, .otf and Type 1 fonts (.pfm with .pfb)";
  } else if (result == result::UnreadableFont) {
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) why = "the file is missing";
  }
  std::string text = ResultText(result);
  return why.empty() ? text : text + ": " + why;
}

// Whole bytes below 1024, one decimal above: 1536 gives "1.5 KiB". Division stops at GiB, the last
// unit in the table, so 2 TiB reads "2048.0 GiB".
std::string HumanSize(uint64_t bytes) {
  const char* units[] = {"bytes", "KiB", "MiB", "GiB"};
  double v = static_cast<double>(bytes);
  int u = 0;
  while (v >= 1024 && u < 3) v /= 1024, ++u;
  char b[32];
  std::snprintf(b, sizeof b, u ? "%.1f %s" : "%.0f %s", v, units[u]);
  return b;
}

// The font's own style name wins. Without one, weight and slant decide: 700 with Italic set gives
// "Bold Italic", 500 without it "Regular".
std::string StyleOf(const FontDescription& d) {
  if (d.StyleName[0]) return GX_FIELD(d, StyleName);
  bool bold = d.Weight >= 550;
  if (d.Italic) return bold ? "Bold Italic" : "Italic";
  return bold ? "Bold" : "Regular";
}

namespace {
// Succeeds only when all `size` bytes arrive, so a file that ends early counts as unreadable and
// no partly filled buffer is interpreted.
bool ReadAt(HANDLE file, uint32_t offset, unsigned char* bytes, DWORD size) {
  DWORD got = 0;
  return SetFilePointer(file, static_cast<LONG>(offset), nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
         ReadFile(file, bytes, size, &got, nullptr) && got == size;
}
}  // namespace

// Returns "" when the kind cannot be told: no path, a file that cannot be opened or is too short,
// or a foreign signature. Type 1 is decided by the format code alone, without opening the file.
std::string OutlineKind(const std::string& ansiPath, int formatCode) {
  if (formatCode & format_code::Type1Group) return "type1";
  if (ansiPath.empty()) return "";
  // "FILE|N": face N of a collection.
  std::string path = ansiPath;
  uint32_t face = 0;
  size_t bar = path.find_last_of('|');
  // Windows file names cannot contain '|', so a bar can only introduce the face number. With no
  // digits after it, strtoul gives face 0.
  if (bar != std::string::npos) {
    face = static_cast<uint32_t>(std::strtoul(path.c_str() + bar + 1, nullptr, 10));
    path.erase(bar);
  }
  // Sharing for writing as well lets the file open even while another program holds it open for
  // writing.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "";
  unsigned char tag[4] = {};
  bool read = ReadAt(file, 0, tag, sizeof tag);
  // A collection: the face's own table directory starts with its sfnt version.
  unsigned char entry[4] = {};
  // The collection header takes 12 bytes, then comes one 4-byte big-endian offset per face: face 2
  // has its own at 12 + 8 = 20. The limit on `face` keeps 4 * face from overflowing. If the offset
  // cannot be read, the tag stays "ttcf", matches nothing below and gives "".
  if (read && std::memcmp(tag, "ttcf", 4) == 0 && face < 0x10000 && ReadAt(file, 12 + 4 * face, entry, 4))
    read = ReadAt(file, (uint32_t(entry[0]) << 24) | (entry[1] << 16) | (entry[2] << 8) | entry[3], tag, sizeof tag);
  CloseHandle(file);
  if (!read) return "";
  // The sfnt version at the start of the font says which outline tables follow.
  if (std::memcmp(tag, "OTTO", 4) == 0) return "cff";
  // memcmp with a fixed length, because the first signature contains zero bytes at which a string
  // comparison would stop.
  if (std::memcmp(tag, "\0\1\0\0", 4) == 0 || std::memcmp(tag, "true", 4) == 0) return "truetype";
  return "";
}

std::string OutlineName(const std::string& kind) {
  if (kind == "cff") return "PostScript (CFF)";
  if (kind == "truetype") return "TrueType";
  if (kind == "type1") return "PostScript Type 1";
  return "unknown";
}

std::string MainFontFile(const FontDescription& d) {
  // For PostScript OpenType a filled MetricsFile takes precedence over FontFile. The length bound
  // is FontFile's for either field, so MetricsFile must not be smaller.
  const char* file = d.FormatCode == format_code::OpenTypePS && d.MetricsFile[0] ? d.MetricsFile : d.FontFile;
  // Stays in the ANSI code page, since OutlineKind opens the path with CreateFileA; text for
  // display goes through Field instead.
  return std::string(file, strnlen(file, sizeof d.FontFile));
}

namespace {
template <size_t N>
std::string Field(const char (&text)[N]) {
  // N comes from the array's type, so each field brings its own bound and a plain pointer does not
  // compile.
  return AnsiToUtf8(text, N);
}
std::string Hex(unsigned value, int digits) {
  char b[16];
  // `digits` is a minimum: Hex(5, 2) gives "0x05", and a larger value is printed in full.
  std::snprintf(b, sizeof b, "0x%0*X", digits, value);
  return b;
}
// The file whose outlines a description has: the one described, else its own font file.
std::string DescribedFile(const FontDescription& d, int level, const std::string& file) {
  if (!file.empty()) return file;
  // Below level 2, with no file given, the result is empty, and OutlineKind can then recognize
  // only Type 1.
  return level == 2 ? MainFontFile(d) : std::string();
}
}  // namespace

void PrintDescription(const std::string& title, const FontDescription& d, int level, const std::string& file) {
  Output& out = Out();
  auto row = [&](const char* name, const std::string& value) {
    std::string line = "  ";
    line += name;
    // Values start in column 21 after two spaces and 19 for the name. A name must not be longer
    // than 19 characters, or the unsigned difference would wrap.
    line.append(19 - std::strlen(name), ' ');
    out.Line(line + value);
  };
  out.Line(title);
  row("family name", Field(d.FamilyName));
  if (level == 2) {
    row("full name", Field(d.FullName));
    row("style name", Field(d.StyleName));
  }
  row("format", std::string(FormatName(d.FormatCode)) + " (" + std::to_string(d.FormatCode) + ", " +
                    FormatWord(d.FormatCode) + ")");
  std::string outlines = OutlineKind(DescribedFile(d, level, file), d.FormatCode);
  // The row is left out when the kind is unknown, whereas the JSON form keeps its key with null.
  if (!outlines.empty())
    row("outlines", OutlineName(outlines) +
                        (outlines == "cff" && d.FormatCode == format_code::TrueType
                             ? " (the library's code 32 stands for any unsigned font, whatever its outlines)"
                             : ""));
  row("weight", std::to_string(d.Weight));
  row("italic", d.Italic ? "yes" : "no");
  row("style class", StyleClassName(d.StyleClass) + " (" + Hex(d.StyleClass, 2) + ")");
  std::string panose;
  for (int i = 0; i < 10; ++i) panose += (i ? " " : "") + std::to_string(d.Panose[i]);
  row("PANOSE", panose);
  row("coverage", Hex(d.Coverage[0], 8) + " " + Hex(d.Coverage[1], 8) + " " + Hex(d.Coverage[2], 8));
  row("metrics checksum", Hex(d.MetricsChecksum, 8));
  // The unit is 1/4096 em, so 2048 means half an em.
  row("average width", std::to_string(d.AverageWidth) + "/4096 em");
  row("embedding flags", Hex(d.EmbeddingFlags, 2));
  row("installed", d.Installed ? "yes" : "no");
  if (level == 2) {
    row("font file", Field(d.FontFile));
    row("metrics file", Field(d.MetricsFile));
    row("extra file", Field(d.ExtraFile));
    row("vendor", d.VendorName[0] ? Field(d.VendorName) : "(none)");
  }
}

// Carries the same facts as PrintDescription for programs to read: numeric codes stand beside
// their names, and an empty vendor stays an empty string instead of "(none)".
Json DescriptionJson(const FontDescription& d, int level, const std::string& file) {
  Json j;
  j["familyName"] = Field(d.FamilyName);
  // Packed fields are copied (unary +) before they reach the JSON value.
  j["formatCode"] = +d.FormatCode;
  j["format"] = FormatName(d.FormatCode);
  j["formatWord"] = FormatWord(d.FormatCode);
  std::string outlines = OutlineKind(DescribedFile(d, level, file), d.FormatCode);
  // A default-built Json is null, which tells "could not be determined" apart from any kind.
  j["outlines"] = outlines.empty() ? Json() : Json(outlines);
  j["weight"] = +d.Weight;
  j["italic"] = d.Italic != 0;
  j["styleClass"] = +d.StyleClass;
  j["styleClassName"] = StyleClassName(d.StyleClass);
  j["metricsChecksum"] = +d.MetricsChecksum;
  j["averageWidth"] = +d.AverageWidth;
  j["panose"] = std::vector<int>(d.Panose, d.Panose + 10);
  j["coverage"] = {+d.Coverage[0], +d.Coverage[1], +d.Coverage[2]};
  j["embeddingFlags"] = +d.EmbeddingFlags;
  j["installed"] = d.Installed != 0;
  j["recordIndex"] = +d.RecordIndex;
  // These keys are absent at other levels, not empty, so a reader must test for them.
  if (level == 2) {
    j["fullName"] = Field(d.FullName);
    j["styleName"] = Field(d.StyleName);
    j["fontFile"] = Field(d.FontFile);
    j["metricsFile"] = Field(d.MetricsFile);
    j["extraFile"] = Field(d.ExtraFile);
    j["vendorName"] = Field(d.VendorName);
  }
  return j;
}

}  // namespace gxfont
