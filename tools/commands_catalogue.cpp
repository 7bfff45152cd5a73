// refresh, list, families, info, metrics: the library's catalogue of faces.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "commands.h"

namespace gxfont {
namespace {

// LibraryFailure has to leave the function, since nothing below it tests r again and the success
// line would otherwise follow a failed refresh. The other commands here lean on it, and on Refuse,
// in the same way.
int Refresh() {
  int r = GX_EXPORT(gxRefreshDataBase, "refresh")();
  if (r != result::Ok) LibraryFailure("refresh failed", r);
  if (Out().json)
    Out().JsonLine({{"ok", true}});
  else
    Out().Line("the catalogue is in step with the installed fonts");
  return exit_code::Ok;
}

// Takes the faces by value, so a caller can hand over an enumeration's result and get the same
// list back, shortened. The enumeration was narrowed only by filter.mask; Accepts then decides on
// each face's own format code. The remaining faces keep their order, which is the order the
// commands print.
Faces Filtered(Faces faces, const FormatFilter& filter) {
  faces.erase(std::remove_if(faces.begin(), faces.end(),
                             [&](const FontDescription& d) { return !filter.Accepts(d.FormatCode); }),
              faces.end());
  return faces;
}

// The format column: the library's name, and the outlines where code 32 hides them.
std::string FormatColumn(const FontDescription& d) {
  std::string name = FormatName(d.FormatCode);
  // The order of the two tests matters: the font file is worked out and its outlines are looked at
  // only for faces of the TrueType code, so the other formats cost nothing here.
  if (d.FormatCode == format_code::TrueType && OutlineKind(MainFontFile(d), d.FormatCode) == "cff")
    name += " (CFF outlines)";
  return name;
}

// Whether each face counts as installed now (the live check of the family enumeration),
// by record index.
std::map<unsigned, bool> LiveInstalled(const Faces& faces, uint8_t mask) {
  std::map<unsigned, bool> installed;
  // Families already asked for. A family with several faces appears several times in `faces`, but
  // one enumeration answers for all of its faces, so later ones are skipped.
  std::vector<std::string> done;
  for (const FontDescription& d : faces) {
    // The length is bounded by the field because a name that fills it need not end in a zero byte.
    std::string family(d.FamilyName, strnlen(d.FamilyName, sizeof d.FamilyName));
    if (std::find(done.begin(), done.end(), family) != done.end()) continue;
    done.push_back(family);
    // Installed means something else here than in the faces passed in: there it is the mark of the
    // last refresh, here the live answer. RecordIndex joins the two enumerations. A record that
    // the family enumeration does not return gets no entry, and List takes that as not installed.
    for (const FontDescription& m : EnumerateFamily(family, 1, mask, "list")) installed[m.RecordIndex] = m.Installed != 0;
  }
  return installed;
}

// Footer of both list and families. Which of the two marks the Installed field carries depends on
// the enumeration it came from, so the headings in List and Families must keep to these
// definitions.
const char kColumns[] =
    "Columns: installed = the system has the face now (asked for each family as the list is made);\n"
    "listed = the last refresh found the face among the fonts Windows lists (the catalogue's mark).\n"
    "A face is catalogued but not installed when it was entered from a file (add --enter) or removed.";

struct ListArguments {
  std::string format = "any";
  int level = 2;
};

int List(const ListArguments& a) {
  FormatFilter filter = ParseFormatFilter(a.format);
  // Level 2 always: the style names come with it, so that every command names a style alike.
  Faces faces = Filtered(EnumerateFaces(2, filter.mask, "list"), filter);
  std::map<unsigned, bool> installed = LiveInstalled(faces, filter.mask);
  // Looks up with find, so a face without an entry counts as not installed and the map does not
  // grow while the faces are printed.
  auto isInstalled = [&](const FontDescription& d) {
    auto it = installed.find(d.RecordIndex);
    return it != installed.end() && it->second;
  };
  if (Out().json) {
    for (const FontDescription& d : faces) {
      // The faces were read at level 2 whatever was asked; a.level takes effect only here and in
      // the file column of the table.
      Json j = DescriptionJson(d, a.level, MainFontFile(d));
      j["listed"] = d.Installed != 0;  // the enumeration reports whether the system listed it
      j["installed"] = isInstalled(d);
      Out().JsonLine(j);
    }
    // JSON output ends without the count line, so a reader meets one object per line and nothing
    // else.
    return exit_code::Ok;
  }
  // Row 0 is the heading. Every later row must push its cells in this order, because PrintTable
  // gets only positions and one letter per column.
  std::vector<std::vector<std::string>> rows = {{"family", "style", "format", "weight", "italic", "installed", "listed"}};
  if (a.level == 2) rows[0].push_back("file");
  for (const FontDescription& d : faces) {
    rows.push_back({GX_FIELD(d, FamilyName), StyleOf(d), FormatColumn(d), std::to_string(d.Weight),
                    d.Italic ? "yes" : "no", isInstalled(d) ? "yes" : "no", d.Installed ? "yes" : "no"});
    // Must go with the heading added under the same condition above. Level 1 has seven columns and
    // level 2 has eight, the last of them matching the final letter of "eee----s".
    if (a.level == 2) rows.back().push_back(AnsiToUtf8(MainFontFile(d).c_str()));
  }
  PrintTable(rows, "eee----s");  // names cut at their end, the file at its start
  Out().Line(Count(faces.size(), "face", "faces"));
  return exit_code::Ok;
}

// An empty name is the switch between the two forms of the command: the overview of all families,
// or the faces of one.
struct FamiliesArguments {
  std::string name;
  std::string format = "any";
  int level = 1;
};

int Families(const FamiliesArguments& a) {
  FormatFilter filter = ParseFormatFilter(a.format);
  // FamilyArgument sees only a name that was given; the empty string goes to EnumerateFamily as it
  // is and asks for the overview.
  std::string family = a.name.empty() ? std::string() : FamilyArgument(a.name);
  // A family's faces at level 2, for their style names (see list).
  Faces faces = Filtered(EnumerateFamily(family, a.name.empty() ? a.level : 2, filter.mask, "families"), filter);
  // Only a named family is refused for having no faces. The overview of an empty catalogue is a
  // success that prints the heading and the count.
  if (!a.name.empty() && faces.empty())
    Refuse("no face of the family '" + a.name + "' in the catalogue" +
               (a.format == "any" ? std::string() : " in the formats " + a.format),
           exit_code::Failed);
  if (Out().json) {
    for (const FontDescription& d : faces) Out().JsonLine(DescriptionJson(d, a.level, MainFontFile(d)));
    return exit_code::Ok;
  }
  std::vector<std::vector<std::string>> rows;
  if (a.name.empty()) {
    // The same Installed field is headed "listed" here and "installed" below: only the enumeration
    // of a named family makes the live check.
    rows.push_back({"family", "format", "listed"});
    for (const FontDescription& d : faces)
      rows.push_back({GX_FIELD(d, FamilyName), FormatName(d.FormatCode), d.Installed ? "yes" : "no"});
  } else {
    rows.push_back({"family", "style", "format", "weight", "italic", "installed"});
    for (const FontDescription& d : faces)
      rows.push_back({GX_FIELD(d, FamilyName), StyleOf(d), FormatColumn(d), std::to_string(d.Weight),
                      d.Italic ? "yes" : "no", d.Installed ? "yes" : "no"});
  }
  PrintTable(rows, "eee");
  Out().Line(a.name.empty() ? Count(faces.size(), "family", "families") : Count(faces.size(), "face", "faces"));
  return exit_code::Ok;
}

// "--weight W|bold|regular": bold and regular stand for the two weight ranges of a lookup.
uint16_t ParseLookupWeight(const std::string& text) {
  // The lower-case copy serves the two words only; the number is read from the text as typed.
  std::string lower = Lower(text);
  if (lower == "bold") return kAnyHeavyWeight;
  if (lower == "regular") return kAnyLightWeight;
  char* end = nullptr;
  long w = std::strtol(text.c_str(), &end, 10);
  // *end is not zero when anything follows the digits: "700" passes, "700px" and "0x190" are
  // refused. The empty text needs its own test, as strtol stops at its end without an error. A
  // number too large for long comes back as LONG_MAX and fails the range, which also makes the
  // cast to 16 bits lossless.
  if (text.empty() || *end || w < 1 || w > 1000)
    Refuse("--weight " + text + ": a weight 1..1000, bold (above 550) or regular (550 or less)");
  return static_cast<uint16_t>(w);
}

// The weight stays text until Info runs, because it can be a word as well as a number.
struct InfoArguments {
  std::string family;
  std::string format = "any";
  std::string weight = "regular";
  bool italic = false;
  uint32_t checksum = 0;
};

int Info(const InfoArguments& a) {
  std::string family = FamilyArgument(a.family);
  FormatFilter filter = ParseFormatFilter(a.format);
  uint16_t weight = ParseLookupWeight(a.weight);
  FontDescription d = {};
  // Passes lookupMask, not the mask the enumerations take. The mask can be wider than the word the
  // user gave, hence the Accepts test on the face that comes back.
  int r = GX_EXPORT(gxGetFontInfo, "info")(family.c_str(), filter.lookupMask, weight, a.italic ? 1 : 0, a.checksum, &d);
  if (r == result::NoMatch) LibraryFailure("no face of '" + a.family + "' matches", r);
  if (r != result::Ok) LibraryFailure("info failed", r);
  // The library's lookup takes a mask; a word narrower than any mask is checked here.
  if (!filter.Accepts(d.FormatCode))
    Refuse("the first face of '" + a.family + "' that the library's lookup finds for --format " + a.format +
               " is " + FormatName(d.FormatCode) + ", which the word does not name",
           exit_code::Failed);
  if (Out().json) {
    // update merges the description's keys into the object that already holds "ok", so the answer
    // is one flat object.
    Json j = {{"ok", true}};
    j.update(DescriptionJson(d, 2));
    Out().JsonLine(j);
  } else {
    PrintDescription(GX_FIELD(d, FamilyName) + " " + StyleOf(d), d, 2);
  }
  return exit_code::Ok;
}

struct MetricsArguments {
  std::string family;
  std::string format;
  unsigned weight = 400;
  bool italic = false;
};

// Whether the catalogue holds the face exactly as the metrics service compares it.
bool CatalogueHolds(const MetricsArguments& a, const std::string& family, uint8_t code) {
  // The code serves as a mask here, which need not single out one format: 17, 18 and 20 share the
  // bit 16, and 65 and 66 share the bit 64. The equality test below settles it.
  for (const FontDescription& d : EnumerateFaces(1, code, "metrics")) {
    std::string name(d.FamilyName, strnlen(d.FamilyName, sizeof d.FamilyName));
    // The name is compared without regard to case, the code and weight exactly. Italic is a number
    // in the record, so it is reduced to a bool before it meets the option.
    if (lstrcmpiA(name.c_str(), family.c_str()) == 0 && d.FormatCode == code && d.Weight == a.weight &&
        (d.Italic != 0) == a.italic)
      return true;
  }
  return false;
}

int Metrics(const MetricsArguments& a) {
  std::string family = FamilyArgument(a.family);
  uint8_t code = ParseFormatCode(a.format);
  namespace f = format_code;
  if (code != f::Type1 && code != f::Type1MultipleMaster && code != f::Type1Pss && code != f::TrueType &&
      code != f::OpenTypeTT && code != f::OpenTypePS)
    Refuse("--format " + a.format + ": metrics compares the format code exactly, so it takes one of type1, "
           "type1-mm, type1-pss, truetype, opentype-tt, opentype-ps (or 17, 18, 20, 32, 65, 66)");
  uint32_t checksum = 0;
  int r = GX_EXPORT(gxGetMetricsData, "metrics")(family.c_str(), code, a.weight, a.italic ? 1 : 0, &checksum);
  if (r != result::Ok) LibraryFailure("metrics failed", r);
  // The library answers 0 both for a face it does not know and for one whose file it
  // cannot read.
  if (checksum == 0 && !CatalogueHolds(a, family, code))
    throw CommandError{"no face " + a.family + " (" + FormatName(code) + ", weight " + std::to_string(a.weight) +
                           (a.italic ? ", italic" : "") + ") in the catalogue or among the installed fonts: " +
                           ResultText(result::NoMatch),
                       exit_code::Failed, result::NoMatch, true};
  if (Out().json) {
    Out().JsonLine({{"ok", true}, {"family", a.family}, {"formatCode", code}, {"weight", a.weight},
                    {"italic", a.italic}, {"metricsChecksum", checksum}});
  } else {
    char hex[16];
    // "0x", eight digits and the closing zero take 11 of the 16 bytes. The JSON answer carries the
    // same value as a plain number; info --checksum accepts both forms.
    std::snprintf(hex, sizeof hex, "0x%08X", checksum);
    Out().Line(std::string("metrics checksum ") + hex +
               (checksum ? "" : " (catalogued, but the library read no metrics from its file)"));
  }
  return exit_code::Ok;
}

}  // namespace

void AddCatalogueCommands(CLI::App& app, CommandSet& set) {
  set.Add(app.add_subcommand("refresh", "bring the catalogue in step with the installed fonts"), Refresh);

  // The parser stores pointers to these fields and the lambda a reference, and both are used after
  // this function has returned. Keep holds the object on the heap for as long as the set lives,
  // and its address stays put when more are added.
  ListArguments& list = set.Keep<ListArguments>();
  CLI::App* l = app.add_subcommand("list", "every face of the catalogue, with installed and listed marks");
  AddFormatFilter(l, &list.format);
  AddLevel(l, &list.level);
  l->footer(kColumns);
  set.Add(l, [&list] { return List(list); });

  FamiliesArguments& families = set.Keep<FamiliesArguments>();
  CLI::App* f = app.add_subcommand("families", "one line per family and format, or the faces of one family");
  f->add_option("NAME", families.name, "a family: its faces");
  AddFormatFilter(f, &families.format);
  AddLevel(f, &families.level);
  f->footer(kColumns);
  set.Add(f, [&families] { return Families(families); });

  InfoArguments& info = set.Keep<InfoArguments>();
  CLI::App* i = app.add_subcommand("info", "the first catalogued face that matches");
  i->add_option("FAMILY", info.family, "family name")->required();
  AddFormatFilter(i, &info.format);
  i->add_option("--weight", info.weight, "W (exact), bold (above 550) or regular (550 or less)")
      ->capture_default_str();
  i->add_flag("--italic", info.italic, "the italic face");
  // The range is exactly that of the uint32_t behind it. 0 is allowed and means the same as
  // leaving the option out.
  i->add_option("--checksum", info.checksum, "only a face with this metrics checksum")
      ->check(WholeNumber("--checksum", 0, 0xFFFFFFFFull, "a metrics checksum, decimal or 0x hex; 0 any"));
  set.Add(i, [&info] { return Info(info); });

  MetricsArguments& metrics = set.Keep<MetricsArguments>();
  CLI::App* m = app.add_subcommand("metrics", "a face's metrics checksum, from the catalogue or its file");
  m->add_option("FAMILY", metrics.family, "family name")->required();
  m->add_option("--format", metrics.format, "format code: type1, type1-mm, type1-pss, truetype, opentype-tt, opentype-ps")
      ->required();
  m->add_option("--weight", metrics.weight, "weight (exact)")->required()
      ->check(WholeNumber("--weight", 1, 1000, "400 regular, 700 bold"));
  m->add_flag("--italic", metrics.italic, "the italic face");
  set.Add(m, [&metrics] { return Metrics(metrics); });
}

}  // namespace gxfont
