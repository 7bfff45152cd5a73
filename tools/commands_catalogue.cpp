// refresh, list, families, info, metrics, duplicates: the library's catalogue of faces.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "commands.h"

namespace gxfont {
namespace {

using Faces = std::vector<FontDescription>;

// Collects every description an enumeration hands out. The library's buffer is valid
// during the call only, so each one is copied; nothing may throw back into the library.
int32_t GX_API CollectFace(const FontDescription* d, uint32_t value) {
  try {
    reinterpret_cast<Faces*>(static_cast<uintptr_t>(value))->push_back(*d);
    return 1;
  } catch (...) {
    return 0;
  }
}
uint32_t CallbackValue(Faces* faces) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(faces)); }

std::string Text(const char* field, size_t size) { return AnsiToUtf8(field, size); }
#define GX_FIELD(d, name) Text((d).name, sizeof((d).name))

// "Bold Italic" and the like for faces whose files give no style name (Type 1).
std::string StyleOf(const FontDescription& d, int level) {
  if (level == 2 && d.StyleName[0]) return GX_FIELD(d, StyleName);
  std::string style = d.Weight > 550 ? "Bold" : "Regular";
  if (d.Italic) style = d.Weight > 550 ? "Bold Italic" : "Italic";
  return style;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return text;
}

// Columns padded to the widest cell, counted in characters of the UTF-8 text.
void PrintTable(const std::vector<std::vector<std::string>>& rows) {
  auto width = [](const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
  };
  std::vector<size_t> widths;
  for (const auto& row : rows)
    for (size_t i = 0; i < row.size(); ++i) {
      if (widths.size() <= i) widths.push_back(0);
      widths[i] = std::max(widths[i], width(row[i]));
    }
  for (const auto& row : rows) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) {
      line += row[i];
      if (i + 1 < row.size()) line.append(widths[i] - width(row[i]) + 2, ' ');
    }
    Out().Line(line);
  }
}

int Refresh() {
  int r = GX_EXPORT(gxRefreshDataBase, "refresh")();
  if (r != result::Ok) Refuse("refresh failed: " + ResultText(r), exit_code::LibraryFailed);
  if (Out().json)
    Out().JsonLine({{"ok", true}});
  else
    Out().Line("the catalogue is in step with the installed fonts");
  return exit_code::Ok;
}

Faces EnumerateAll(int level, uint8_t mask, const char* command) {
  Faces faces;
  int r = GX_EXPORT(gxEnumFonts, command)(level, mask, CollectFace, CallbackValue(&faces));
  if (r < 0) Refuse(std::string(command) + " failed: " + ResultText(r), exit_code::LibraryFailed);
  return faces;
}

// Whether each face counts as installed now (the live check of the family enumeration),
// by record index.
std::map<unsigned, bool> LiveInstalled(const Faces& faces, uint8_t mask) {
  std::map<unsigned, bool> installed;
  FARPROC p = GetProcAddress(LibraryModule(), "gxEnumFontFamilies");
  if (!p) return installed;
  auto enumFamilies = reinterpret_cast<gxEnumFontFamiliesFn>(reinterpret_cast<void*>(p));
  std::vector<std::string> done;
  for (const FontDescription& d : faces) {
    std::string family(d.FamilyName, strnlen(d.FamilyName, sizeof d.FamilyName));
    if (std::find(done.begin(), done.end(), family) != done.end()) continue;
    done.push_back(family);
    Faces members;
    enumFamilies(family.c_str(), 1, mask, CollectFace, CallbackValue(&members));
    for (const FontDescription& m : members) installed[m.RecordIndex] = m.Installed != 0;
  }
  return installed;
}

struct ListArguments {
  std::string format = "any";
  int level = 2;
};

int List(const ListArguments& a) {
  uint8_t mask = ParseFormatMask(a.format);
  Faces faces = EnumerateAll(a.level, mask, "list");
  std::map<unsigned, bool> installed = LiveInstalled(faces, mask);
  auto isInstalled = [&](const FontDescription& d) {
    auto it = installed.find(d.RecordIndex);
    return it != installed.end() && it->second;
  };
  if (Out().json) {
    for (const FontDescription& d : faces) {
      Json j = DescriptionJson(d, a.level);
      j["listed"] = d.Installed != 0;  // the enumeration reports whether the system listed it
      j["installed"] = isInstalled(d);
      Out().JsonLine(j);
    }
    return exit_code::Ok;
  }
  std::vector<std::vector<std::string>> rows = {
      {"family", "style", "format", "weight", "italic", "installed", "listed", a.level == 2 ? "file" : ""}};
  for (const FontDescription& d : faces)
    rows.push_back({GX_FIELD(d, FamilyName), StyleOf(d, a.level), FormatName(d.FormatCode),
                    std::to_string(d.Weight), d.Italic ? "yes" : "no", isInstalled(d) ? "yes" : "no",
                    d.Installed ? "yes" : "no", a.level == 2 ? GX_FIELD(d, FontFile) : ""});
  PrintTable(rows);
  Out().Line(std::to_string(faces.size()) + " faces");
  return exit_code::Ok;
}

struct FamiliesArguments {
  std::string name;
  std::string format = "any";
  int level = 1;
};

int Families(const FamiliesArguments& a) {
  uint8_t mask = ParseFormatMask(a.format);
  std::string family = a.name.empty() ? std::string() : FamilyArgument(a.name);
  Faces faces;
  int r = GX_EXPORT(gxEnumFontFamilies, "families")(a.name.empty() ? nullptr : family.c_str(), a.level, mask,
                                                    CollectFace, CallbackValue(&faces));
  if (r < 0) Refuse("families failed: " + ResultText(r), exit_code::LibraryFailed);
  if (!a.name.empty() && faces.empty())
    Refuse("no face of the family '" + a.name + "' in the catalogue", exit_code::LibraryFailed);
  if (Out().json) {
    for (const FontDescription& d : faces) Out().JsonLine(DescriptionJson(d, a.level));
    return exit_code::Ok;
  }
  std::vector<std::vector<std::string>> rows;
  if (a.name.empty()) {
    rows.push_back({"family", "format", "listed"});
    for (const FontDescription& d : faces)
      rows.push_back({GX_FIELD(d, FamilyName), FormatName(d.FormatCode), d.Installed ? "yes" : "no"});
  } else {
    rows.push_back({"family", "style", "format", "weight", "italic", "installed"});
    for (const FontDescription& d : faces)
      rows.push_back({GX_FIELD(d, FamilyName), StyleOf(d, a.level), FormatName(d.FormatCode),
                      std::to_string(d.Weight), d.Italic ? "yes" : "no", d.Installed ? "yes" : "no"});
  }
  PrintTable(rows);
  Out().Line(std::to_string(faces.size()) + (a.name.empty() ? " families" : " faces"));
  return exit_code::Ok;
}

// "--weight W|bold|regular": bold and regular stand for the two weight ranges of a lookup.
uint16_t ParseLookupWeight(const std::string& text) {
  std::string lower = Lower(text);
  if (lower == "bold") return kAnyHeavyWeight;
  if (lower == "regular") return kAnyLightWeight;
  char* end = nullptr;
  long w = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end || w < 1 || w > 1000)
    Refuse("--weight " + text + ": a weight 1..1000, bold (above 550) or regular (550 or less)");
  return static_cast<uint16_t>(w);
}

struct InfoArguments {
  std::string family;
  std::string format = "any";
  std::string weight = "regular";
  bool italic = false;
  uint32_t checksum = 0;
};

int Info(const InfoArguments& a) {
  std::string family = FamilyArgument(a.family);
  uint8_t mask = ParseFormatMask(a.format);
  uint16_t weight = ParseLookupWeight(a.weight);
  FontDescription d = {};
  int r = GX_EXPORT(gxGetFontInfo, "info")(family.c_str(), mask, weight, a.italic ? 1 : 0, a.checksum, &d);
  if (r != result::Ok) {
    std::string what = r == result::NoMatch ? "no face of '" + a.family + "' matches" : "info failed";
    Refuse(what + ": " + ResultText(r), exit_code::LibraryFailed);
  }
  if (Out().json) {
    Json j = {{"ok", true}};
    j.update(DescriptionJson(d, 2));
    Out().JsonLine(j);
  } else {
    PrintDescription(GX_FIELD(d, FamilyName) + " " + StyleOf(d, 2), d, 2);
  }
  return exit_code::Ok;
}

struct MetricsArguments {
  std::string family;
  std::string format;
  unsigned weight = 400;
  bool italic = false;
};

int Metrics(const MetricsArguments& a) {
  std::string family = FamilyArgument(a.family);
  uint8_t code = ParseFormatCode(a.format);
  uint32_t checksum = 0;
  int r = GX_EXPORT(gxGetMetricsData, "metrics")(family.c_str(), code, a.weight, a.italic ? 1 : 0, &checksum);
  if (r != result::Ok) Refuse("metrics failed: " + ResultText(r), exit_code::LibraryFailed);
  if (Out().json) {
    Out().JsonLine({{"ok", true}, {"family", a.family}, {"formatCode", code}, {"weight", a.weight},
                {"italic", a.italic}, {"metricsChecksum", checksum}});
  } else {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", checksum);
    Out().Line(std::string("metrics checksum ") + hex +
               (checksum ? "" : " (the face is neither catalogued nor installed, or its file is unreadable)"));
  }
  return exit_code::Ok;
}

// Faces of one full name and format in several files, and files under several records.
int Duplicates() {
  Faces faces = EnumerateAll(2, format_code::Any, "duplicates");
  std::map<std::string, std::vector<const FontDescription*>> byFace, byFile;
  for (const FontDescription& d : faces) {
    std::string name = GX_FIELD(d, FullName);
    if (name.empty()) name = GX_FIELD(d, FamilyName) + " " + StyleOf(d, 2);
    byFace[Lower(name) + "\n" + std::to_string(d.FormatCode)].push_back(&d);
    if (d.FontFile[0]) byFile[Lower(GX_FIELD(d, FontFile))].push_back(&d);
  }
  size_t groups = 0;
  for (const auto& entry : byFace) {
    std::vector<std::string> files;
    for (const FontDescription* d : entry.second) {
      std::string file = GX_FIELD(*d, FontFile);
      if (std::find_if(files.begin(), files.end(), [&](const std::string& f) { return Lower(f) == Lower(file); }) ==
          files.end())
        files.push_back(file);
    }
    if (files.size() < 2) continue;
    ++groups;
    const FontDescription& first = *entry.second.front();
    std::string name = first.FullName[0] ? GX_FIELD(first, FullName) : GX_FIELD(first, FamilyName);
    if (Out().json) {
      Out().JsonLine({{"kind", "face in several files"}, {"fullName", name}, {"formatCode", +first.FormatCode},
                  {"format", FormatName(first.FormatCode)}, {"files", files}});
      continue;
    }
    Out().Line(name + " (" + FormatName(first.FormatCode) + ") in " + std::to_string(files.size()) + " files:");
    for (const std::string& f : files) Out().Line("  " + f);
  }
  for (const auto& entry : byFile) {
    if (entry.second.size() < 2) continue;
    ++groups;
    std::vector<std::string> records;
    for (const FontDescription* d : entry.second)
      records.push_back(GX_FIELD(*d, FamilyName) + " " + StyleOf(*d, 2) + " (" + FormatName(d->FormatCode) +
                        ", record " + std::to_string(d->RecordIndex) + ")");
    std::string file = GX_FIELD(*entry.second.front(), FontFile);
    if (Out().json) {
      Out().JsonLine({{"kind", "file under several records"}, {"file", file}, {"records", records}});
      continue;
    }
    Out().Line(file + " is catalogued " + std::to_string(records.size()) + " times:");
    for (const std::string& r : records) Out().Line("  " + r);
  }
  if (!Out().json) Out().Line(groups ? std::to_string(groups) + " duplicates" : "no duplicates");
  return exit_code::Ok;
}

}  // namespace

void AddCatalogueCommands(CLI::App& app, CommandSet& set) {
  set.Add(app.add_subcommand("refresh", "bring the catalogue in step with the installed fonts"), Refresh);

  static ListArguments list;
  CLI::App* l = app.add_subcommand("list", "every face of the catalogue, with installed and listed marks");
  l->add_option("--format", list.format, "format mask: a number or type1, truetype, opentype, any")
      ->capture_default_str();
  AddLevel(l, &list.level);
  set.Add(l, [] { return List(list); });

  static FamiliesArguments families;
  CLI::App* f = app.add_subcommand("families", "one line per family and format, or the faces of one family");
  f->add_option("NAME", families.name, "a family: its faces");
  f->add_option("--format", families.format, "format mask: a number or type1, truetype, opentype, any")
      ->capture_default_str();
  AddLevel(f, &families.level);
  set.Add(f, [] { return Families(families); });

  static InfoArguments info;
  CLI::App* i = app.add_subcommand("info", "the first catalogued face that matches");
  i->add_option("FAMILY", info.family, "family name")->required();
  i->add_option("--format", info.format, "format mask: a number or type1, truetype, opentype, any")
      ->capture_default_str();
  i->add_option("--weight", info.weight, "W (exact), bold (above 550) or regular (550 or less)")
      ->capture_default_str();
  i->add_flag("--italic", info.italic, "the italic face");
  i->add_option("--checksum", info.checksum, "only a face with this metrics checksum");
  set.Add(i, [] { return Info(info); });

  static MetricsArguments metrics;
  CLI::App* m = app.add_subcommand("metrics", "a face's metrics checksum, from the catalogue or its file");
  m->add_option("FAMILY", metrics.family, "family name")->required();
  m->add_option("--format", metrics.format, "format code: a number or type1, truetype, opentype-tt, opentype-ps")
      ->required();
  m->add_option("--weight", metrics.weight, "weight (exact)")->required()->check(CLI::Range(1u, 1000u));
  m->add_flag("--italic", metrics.italic, "the italic face");
  set.Add(m, [] { return Metrics(metrics); });

  set.Add(app.add_subcommand("duplicates",
                             "faces of one full name and format in several files, files under several records"),
          Duplicates);
}

}  // namespace gxfont
