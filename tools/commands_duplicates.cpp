// duplicates [FOLDER...]: the same face in several files, files with identical bytes, and
// the catalogue's own doubles (a face under several files, a file under several records).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "commands.h"

namespace gxfont {
namespace {

// A font file taken into the search: from the catalogue, or found in a folder.
struct FontFile {
  std::string ansi;   // the file the library describes (a Type 1 font's .pfm)
  std::string shown;  // UTF-8
  bool catalogued = false;
  bool named = false;  // named outright on the command line
  FontDescription d = {};
  std::vector<std::string> parts;  // every file of the font, for the byte comparison
};

// Zero-fills to eight digits so that checksums line up: 0x1A2B comes out as 0x00001A2B. That is
// ten characters and the terminator, within the sixteen of the buffer.
std::string Hex(uint32_t value) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%08X", value);
  return b;
}

// The length is bounded by the field's size, because a path that fills the whole array leaves no
// room for a terminating zero. A field that starts with a zero gives an empty string.
std::string PathField(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// The file that describes a catalogued face: Type 1 faces are read through their metrics.
std::string DescribedFile(const FontDescription& d) {
  // Both conditions count: a Type 1 face without a metrics file falls through to its main file,
  // like a face of any other format.
  if ((d.FormatCode & format_code::Type1Group) && d.MetricsFile[0]) return PathField(d.MetricsFile, sizeof d.MetricsFile);
  return MainFontFile(d);
}

// Fills bytes with the whole file, or returns false when it cannot be opened, sized or read in
// full. After a false return the contents of bytes mean nothing, so callers must test the result
// first.
bool ReadWhole(const std::string& ansi, std::string* bytes) {
  // Sharing both read and write lets the open succeed while another program holds the font open
  // for writing.
  HANDLE file = CreateFileA(ansi.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  // The limit of 1 GiB keeps the size within the DWORD that ReadFile takes and bounds what one
  // file can claim in memory. A file of exactly 1 GiB is already refused.
  bool ok = GetFileSizeEx(file, &size) && size.QuadPart < (1LL << 30);
  if (ok) {
    bytes->resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    // An empty file succeeds without a read. For the others a short read counts as a failure,
    // since a buffer with an unread tail of zeros would spoil the comparison.
    ok = bytes->empty() || (ReadFile(file, &(*bytes)[0], static_cast<DWORD>(bytes->size()), &got, nullptr) &&
                            got == bytes->size());
  }
  CloseHandle(file);
  return ok;
}

// The bytes of every part of a font, one after the other, each with its length first.
bool FontBytes(const FontFile& f, std::string* bytes) {
  bytes->clear();
  // The length prefix keeps the borders between parts: parts "abc" and "de" give "3:abc2:de",
  // parts "ab" and "cde" give "2:ab3:cde". Joined without it both would be "abcde", and FontLength
  // cannot tell them apart either, as both total 5.
  for (const std::string& part : f.parts) {
    std::string one;
    // One unreadable part fails the whole font, so it is never compared on only some of its files.
    if (!ReadWhole(part, &one)) return false;
    *bytes += std::to_string(one.size()) + ":" + one;
  }
  return true;
}

// The total length of a font's files; false when one of them cannot be asked.
bool FontLength(const FontFile& f, uint64_t* length) {
  *length = 0;
  // Asks the file system for attributes only and opens nothing, which makes it a cheap first sieve
  // before FontBytes. The two 32-bit halves are joined in 64 bits, so sizes past 4 GiB add up
  // correctly.
  for (const std::string& part : f.parts) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(part.c_str(), GetFileExInfoStandard, &data)) return false;
    *length += (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  }
  return true;
}

std::vector<FontFile> CatalogueFiles(const Faces& faces) {
  std::vector<FontFile> files;
  // Keyed by the lower-cased path, since Windows paths differ in case without naming different
  // files. Several records of one file therefore give one entry, and the size of the result counts
  // files, not records.
  std::map<std::string, bool> seen;
  for (const FontDescription& d : faces) {
    std::string ansi = DescribedFile(d);
    // A record that names no file has nothing to read and is left out. The lookup itself enters
    // the key as false, and the next line turns it to true.
    if (ansi.empty() || seen[Lower(ansi)]) continue;
    seen[Lower(ansi)] = true;
    FontFile f;
    f.ansi = ansi;
    f.shown = AnsiToUtf8(ansi.c_str());
    f.catalogued = true;
    files.push_back(f);
  }
  return files;
}

// Describes each file (level 2); those the library cannot read are reported and dropped.
std::vector<FontFile> DescribeAll(std::vector<FontFile> files, FileFailures& failures) {
  // Takes the list by value, as it fills in the description and parts of each entry before copying
  // the good ones to the result. The order of the input is kept, which decides the order inside
  // the groups later.
  auto describe = GX_EXPORT(gxGetFontData, "duplicates");
  ProgressBar bar(files.size(), true);
  std::vector<FontFile> read;
  for (size_t i = 0; i < files.size(); ++i) {
    // A reference, not a copy: the description and the parts are written into this entry, and the
    // push at the end of the loop carries them over.
    FontFile& f = files[i];
    bar.Update(i, 0, f.shown, failures.Count());
    int r = describe(f.ansi.c_str(), 2, &f.d);
    if (r != result::Ok) {
      FontPath path;
      path.shown = f.shown;
      // FileFailures lists a path with found set under its reason and reports the others one by
      // one. Catalogued files are not named on the command line, so they are grouped like those
      // found in folders.
      path.found = !f.named;
      std::string why = ExplainFileResult(f.ansi, r);
      failures.Add(path, f.shown + ": not read: " + why,
                   {{"ok", false}, {"path", f.shown}, {"result", r}, {"meaning", result::Name(r)}, {"explanation", why}},
                   why);
      continue;
    }
    // The files the font is made of, as far as they exist (the library names an outline
    // file for every format but TrueType).
    for (const char* part : {f.d.FontFile, f.d.MetricsFile, f.d.ExtraFile}) {
      // A field may be empty or name a file that is not there. Such a path is left out here,
      // because a single missing part would make FontLength fail and drop the font from the byte
      // comparison.
      std::string p = PathField(part, sizeof f.d.FontFile);
      if (!p.empty() && GetFileAttributesA(p.c_str()) != INVALID_FILE_ATTRIBUTES) f.parts.push_back(p);
    }
    // The list of parts is never left empty: with no usable name in the description, the file that
    // was described stands for the font. An empty list would give length 0 and make unrelated
    // fonts look identical.
    if (f.parts.empty()) f.parts.push_back(f.ansi);
    read.push_back(f);
  }
  return read;
}

using Groups = std::vector<std::vector<const FontFile*>>;

// Files holding the same face: full name, format and metrics checksum alike.
Groups SameFace(const std::vector<FontFile>& files) {
  // The groups hold pointers into files, so the caller must keep that vector alive and unchanged
  // while it uses them. The map sorts the groups by lower-cased name; inside a group the files
  // keep their input order.
  std::map<std::string, std::vector<const FontFile*>> byFace;
  for (const FontFile& f : files) {
    // A face without a full name is known by family and style, so that the regular and bold of one
    // family do not fall together.
    std::string name = f.d.FullName[0] ? GX_FIELD(f.d, FullName) : GX_FIELD(f.d, FamilyName) + " " + StyleOf(f.d);
    // The line breaks keep the three parts of the key apart. Without them format 1 with checksum
    // 23 and format 12 with checksum 3 would both end in "123".
    byFace[Lower(name) + "\n" + std::to_string(f.d.FormatCode) + "\n" + std::to_string(f.d.MetricsChecksum)]
        .push_back(&f);
  }
  Groups groups;
  for (auto& entry : byFace)
    if (entry.second.size() > 1) groups.push_back(entry.second);
  return groups;
}

// Fonts whose files have the same bytes: only fonts of the same length are read, one
// length at a time.
Groups IdenticalBytes(const std::vector<FontFile>& files, std::vector<uint64_t>* lengths) {
  // Fonts of different total length cannot be identical, so a length that occurs once costs no
  // reading at all. The map also makes the groups come out from the smallest length to the
  // largest.
  std::map<uint64_t, std::vector<const FontFile*>> byLength;
  for (const FontFile& f : files) {
    uint64_t length;
    // A font whose length cannot be asked is left out of this comparison only; it still takes part
    // in SameFace.
    if (FontLength(f, &length)) byLength[length].push_back(&f);
  }
  Groups groups;
  for (const auto& entry : byLength) {
    if (entry.second.size() < 2) continue;
    // Holds the full contents of the fonts of one length and is released before the next length,
    // so memory is bounded by the largest such set and not by all fonts together.
    std::vector<std::pair<const FontFile*, std::string>> same;
    for (const FontFile* f : entry.second) {
      std::string bytes;
      if (FontBytes(*f, &bytes)) same.push_back({f, std::move(bytes)});
    }
    // Marks fonts already placed in a group. With A equal to C and B equal to D, A takes C and B
    // takes D; C and D are then skipped, so neither starts a group of its own.
    std::vector<bool> taken(same.size(), false);
    for (size_t i = 0; i < same.size(); ++i) {
      if (taken[i]) continue;
      // Comparing only with the first member is enough, because equality of bytes carries over to
      // the rest of the group.
      std::vector<const FontFile*> group = {same[i].first};
      for (size_t j = i + 1; j < same.size(); ++j)
        if (!taken[j] && same[j].second == same[i].second) {
          taken[j] = true;
          group.push_back(same[j].first);
        }
      if (group.size() < 2) continue;
      groups.push_back(group);
      // Pushed together with the group, so that lengths[i] belongs to groups[i]; the caller reads
      // both by one index. The value is the length of one font with all its parts, not of the
      // whole group.
      lengths->push_back(entry.first);
    }
  }
  return groups;
}

Json FileList(const std::vector<const FontFile*>& group) {
  Json list = Json::array();
  for (const FontFile* f : group) list.push_back({{"path", f->shown}, {"catalogued", f->catalogued}});
  return list;
}

void PrintFiles(const std::vector<const FontFile*>& group) {
  for (const FontFile* f : group) Out().Line("    " + f->shown + (f->catalogued ? "  (catalogued)" : ""));
}

// The catalogue's own doubles: a face of one full name and format under several files,
// and a file under several records.
size_t CatalogueDoubles(const Faces& faces) {
  // Works on the records alone and opens no font file. The pointers refer into faces, which must
  // outlive both maps.
  std::map<std::string, std::vector<const FontDescription*>> byFace, byFile;
  for (const FontDescription& d : faces) {
    std::string name = d.FullName[0] ? GX_FIELD(d, FullName) : GX_FIELD(d, FamilyName) + " " + StyleOf(d);
    // No checksum in this key, unlike SameFace: two different versions of a face under one name
    // and format count as a double here.
    byFace[Lower(name) + "\n" + std::to_string(d.FormatCode)].push_back(&d);
    // Records without a main file stay out, or they would all meet under the empty key as one file
    // with many records.
    if (!MainFontFile(d).empty()) byFile[Lower(MainFontFile(d))].push_back(&d);
  }
  size_t groups = 0;
  for (const auto& entry : byFace) {
    // Keeps each path once, in the spelling met first; "C:\A.TTF" and "c:\a.ttf" are one file.
    // Several records of one face in the same file thus do not make a double.
    std::vector<std::string> files;
    for (const FontDescription* d : entry.second) {
      std::string file = AnsiToUtf8(MainFontFile(*d).c_str());
      if (std::none_of(files.begin(), files.end(), [&](const std::string& f) { return Lower(f) == Lower(file); }))
        files.push_back(file);
    }
    if (files.size() < 2) continue;
    ++groups;
    const FontDescription& first = *entry.second.front();
    std::string name = first.FullName[0] ? GX_FIELD(first, FullName) : GX_FIELD(first, FamilyName);
    if (Out().json) {
      // The unary plus passes the value of the field as a temporary, not a reference into the
      // record.
      Out().JsonLine({{"kind", "catalogued-face-in-several-files"}, {"fullName", name},
                      {"formatCode", +first.FormatCode}, {"format", FormatName(first.FormatCode)}, {"files", files}});
      continue;
    }
    Out().Line("  " + name + " (" + FormatName(first.FormatCode) + ") is catalogued from " +
               Count(files.size(), "file", "files") + ":");
    for (const std::string& f : files) Out().Line("    " + f);
  }
  for (const auto& entry : byFile) {
    // Every record counts here, also two with the same face, so the record index in the text below
    // is what tells such entries apart.
    if (entry.second.size() < 2) continue;
    ++groups;
    std::vector<std::string> records;
    for (const FontDescription* d : entry.second)
      records.push_back(GX_FIELD(*d, FamilyName) + " " + StyleOf(*d) + " (" + FormatName(d->FormatCode) +
                        ", record " + std::to_string(d->RecordIndex) + ")");
    std::string file = AnsiToUtf8(MainFontFile(*entry.second.front()).c_str());
    if (Out().json) {
      Out().JsonLine({{"kind", "file-under-several-records"}, {"file", file}, {"records", records}});
      continue;
    }
    Out().Line("  " + file + " is catalogued " + std::to_string(records.size()) + " times:");
    for (const std::string& r : records) Out().Line("    " + r);
  }
  // The sum of both kinds of double; the caller prints its "every face in one file" line only when
  // it is zero.
  return groups;
}

// Filled by the command line parser before Duplicates runs. With no folders the search covers the
// catalogue alone.
struct DuplicatesArguments {
  std::vector<std::string> folders;
  bool verbose = false;
};

int Duplicates(const DuplicatesArguments& a) {
  const std::vector<std::string>& folders = a.folders;
  Faces faces = EnumerateFaces(2, format_code::Any, "duplicates");
  if (!Out().json) Out().Line("In the catalogue:");
  // Must come before the files are read: it reports what the records say, whether or not the files
  // still exist.
  size_t catalogueGroups = CatalogueDoubles(faces);
  if (!Out().json && !catalogueGroups) Out().Line("  every face in one file, every file under one record");

  std::vector<FontFile> files = CatalogueFiles(faces);
  size_t fromCatalogue = files.size();
  FileFailures failures("not read", a.verbose);
  if (!folders.empty()) {
    std::map<std::string, bool> seen;
    // Starts with the catalogue's paths, so a folder that holds installed fonts adds only files
    // the catalogue lacks, and no file is compared with itself.
    for (const FontFile& f : files) seen[Lower(f.ansi)] = true;
    for (const FontPath& p : CollectFontPaths(PathSources{folders, ""})) {
      // A refused path never enters files: it adds to the count of failures but not to the number
      // of files in the summary.
      if (p.Refused()) {
        failures.AddRefused(p, ": ");
        continue;
      }
      if (seen[Lower(p.ansi)]) continue;  // a catalogued file, already taken
      // Also catches a file reached twice, such as one named outright that lies in a folder given
      // as well.
      seen[Lower(p.ansi)] = true;
      FontFile f;
      f.ansi = p.ansi;
      f.shown = p.shown;
      f.named = !p.found;
      files.push_back(f);
    }
  }
  // Taken before the move empties the vector, and so includes files that DescribeAll then drops;
  // the summary names those separately.
  size_t named = files.size();
  std::vector<FontFile> read = DescribeAll(std::move(files), failures);
  failures.Summarise();

  // From here on the groups point into read, which must not grow or be moved until the output is
  // done.
  Groups sameFace = SameFace(read);
  if (!Out().json) Out().Line("The same face (full name, format, metrics checksum) in several files:");
  for (const auto& group : sameFace) {
    const FontDescription& d = group.front()->d;
    std::string name = d.FullName[0] ? GX_FIELD(d, FullName) : GX_FIELD(d, FamilyName);
    if (Out().json) {
      Out().JsonLine({{"kind", "same-face"}, {"fullName", name}, {"formatCode", +d.FormatCode},
                      {"format", FormatName(d.FormatCode)}, {"metricsChecksum", +d.MetricsChecksum},
                      {"files", FileList(group)}});
      continue;
    }
    Out().Line("  " + name + " (" + FormatName(d.FormatCode) + ", checksum " + Hex(d.MetricsChecksum) + "), " +
               Count(group.size(), "file", "files") + ":");
    PrintFiles(group);
  }
  // In JSON mode an empty result prints no line; the zero shows in the counts of the last record.
  if (!Out().json && sameFace.empty()) Out().Line("  none");

  std::vector<uint64_t> sizes;
  Groups identical = IdenticalBytes(read, &sizes);
  if (!Out().json) Out().Line("Files with identical bytes:");
  for (size_t i = 0; i < identical.size(); ++i) {
    if (Out().json) {
      Out().JsonLine({{"kind", "identical-bytes"}, {"bytes", sizes[i]}, {"files", FileList(identical[i])}});
      continue;
    }
    Out().Line("  " + Count(identical[i].size(), "file", "files") + " of " + HumanSize(sizes[i]) + ":");
    PrintFiles(identical[i]);
  }
  if (!Out().json && identical.empty()) Out().Line("  none");

  std::string summary = Count(named, "font file", "font files") + " (" + std::to_string(fromCatalogue) +
                        " of the catalogue) read: " + Count(sameFace.size(), "face", "faces") +
                        " in several files, " + Count(identical.size(), "set", "sets") + " of identical files";
  if (failures.Count()) summary += "; " + std::to_string(failures.Count()) + " not read (above)";
  if (Out().json) {
    // The last JSON line carries the totals. The error fields join it only when a file failed;
    // duplicates found are a normal result and leave ok true.
    Json j = {{"ok", failures.Count() == 0}};
    if (failures.Count()) j.update({{"exitCode", exit_code::Failed}, {"error", summary}});
    j.update({{"files", named}, {"catalogueFiles", fromCatalogue}, {"notRead", failures.Count()},
              {"sameFaceGroups", sameFace.size()}, {"identicalGroups", identical.size()},
              {"catalogueGroups", catalogueGroups}});
    Out().JsonLine(j);
    if (failures.Count()) Out().Error(summary);
  } else {
    Out().Line(summary);
  }
  // Only unread files make the command fail, so a script must look at the counts to learn whether
  // there were duplicates.
  return failures.Count() ? exit_code::Failed : exit_code::Ok;
}

}  // namespace

void AddDuplicatesCommand(CLI::App& app, CommandSet& set) {
  // The parser writes into this object and the lambda reads it, both after this function has
  // returned, so it is kept by the command set and not on the stack.
  DuplicatesArguments& a = set.Keep<DuplicatesArguments>();
  CLI::App* d = app.add_subcommand("duplicates", "the same face in several files, files with identical bytes");
  d->add_option("FOLDER", a.folders, "also the font files of these folders (recursively) and files");
  AddVerbose(d, &a.verbose);
  d->footer(
      "Reads the catalogue's font files and those of the folders: files that hold the same face (full name,\n"
      "format, metrics checksum) and fonts whose files have identical bytes; and the catalogue's own doubles.");
  set.Add(d, [&a] { return Duplicates(a); });
}

}  // namespace gxfont
