// gxfont: command-line client of DA3ZOR.dll. Loads the library, calls its exports
// by name and prints what they answer: a table for people, --json for scripts.
// Exit code 0 on success, 1 when the library reports a failure, 2 on bad usage.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "da3zor.h"

namespace {

struct Options {
  bool json = false;
  int level = 2;
  bool italic = false;
  long format = 255;
  long weight = 400;
  std::vector<std::string> args;
};

HMODULE g_library;

template <typename Fn>
Fn Export(const char* name) {
  FARPROC p = GetProcAddress(g_library, name);
  if (!p) {
    std::fprintf(stderr, "gxfont: DA3ZOR.dll has no export %s\n", name);
    std::exit(2);
  }
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(p));
}

std::string JsonText(const char* s) {
  std::string out = "\"";
  for (; *s; ++s) {
    unsigned char c = static_cast<unsigned char>(*s);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char b[8];
      std::snprintf(b, sizeof b, "\\u%04x", c);
      out += b;
    } else if (c >= 0x80) {
      // ANSI (code page 1252 here) to UTF-8 through the system's tables.
      wchar_t w;
      char u[8];
      MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(&c), 1, &w, 1);
      int n = WideCharToMultiByte(CP_UTF8, 0, &w, 1, u, sizeof u, nullptr, nullptr);
      out.append(u, n > 0 ? n : 0);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

int Fail(const char* what, int code, const Options& o) {
  if (o.json)
    std::printf("{\"ok\":false,\"operation\":%s,\"result\":%d,\"meaning\":%s}\n", JsonText(what).c_str(), code,
                JsonText(result::Name(code)).c_str());
  else
    std::fprintf(stderr, "gxfont: %s failed: %d (%s)\n", what, code, result::Name(code));
  return 1;
}

const char* ModeName(int mode) {
  switch (mode) {
    case 0: return "none";
    case 1: return "shared (Glyphex.fdb of the main application)";
    case 2: return "own (FontData.fdb in the Windows directory)";
    default: return "unknown";
  }
}

const char* FormatName(int code) {
  switch (code) {
    case 17: return "Type 1";
    case 18: return "Type 1 multiple master";
    case 20: return "Type 1 (.pss outline)";
    case 32: return "TrueType";
    case 64: return "OpenType";
    case 65: return "OpenType (TrueType outlines)";
    case 66: return "OpenType (PostScript outlines)";
    default: return "unknown";
  }
}

std::string StyleClassName(int bits) {
  static const struct { int bit; const char* name; } names[] = {
      {0x01, "Decorative"}, {0x02, "unclassified"}, {0x04, "Monospaced"}, {0x08, "Serif"},
      {0x10, "Script"},     {0x20, "Sans Serif"},   {0x40, "Symbol"}};
  std::string out;
  for (const auto& n : names)
    if (bits & n.bit) out += (out.empty() ? "" : ", ") + std::string(n.name);
  return out.empty() ? "none" : out;
}

int Caps(const Options& o) {
  unsigned version = 0;
  int mode = Export<int(WINAPI*)(unsigned*)>("gxGetCapabilities")(&version);
  if (o.json) {
    std::printf("{\"ok\":true,\"databaseMode\":%d,\"databaseModeName\":%s,\"type1ManagerVersion\":%u,"
                "\"type1ManagerPresent\":%s}\n",
                mode, JsonText(ModeName(mode)).c_str(), version, version >= 768 ? "true" : "false");
  } else {
    std::printf("database mode        %d (%s)\n", mode, ModeName(mode));
    std::printf("Type 1 manager       %s", version >= 768 ? "present" : "absent");
    if (version) std::printf(", version %u.%u (%u)", version / 256, version % 256, version);
    std::printf("\n");
  }
  return 0;
}

int Delete(const Options& o) {
  if (o.args.size() != 1) {
    std::fprintf(stderr, "usage: gxfont delete FAMILY --format MASK --weight W [--italic]\n");
    return 2;
  }
  int r = Export<int(WINAPI*)(const char*, unsigned, unsigned, unsigned)>("gxDeletePartialDBFont")(
      o.args[0].c_str(), static_cast<unsigned>(o.format), static_cast<unsigned>(o.weight), o.italic ? 1 : 0);
  if (r != 0) return Fail("delete", r, o);
  if (o.json)
    std::printf("{\"ok\":true,\"deleted\":%s}\n", JsonText(o.args[0].c_str()).c_str());
  else
    std::printf("deleted %s (format mask %ld, weight %ld%s) from the database\n", o.args[0].c_str(), o.format,
                o.weight, o.italic ? ", italic" : "");
  return 0;
}

void PrintDescriptionJson(const char* path, const FontDescription& d, int level) {
  std::printf("{\"ok\":true,\"path\":%s,\"familyName\":%s,\"formatCode\":%u,\"format\":%s,\"weight\":%u,"
              "\"italic\":%u,\"styleClass\":%u,\"styleClassName\":%s,\"metricsChecksum\":%u,"
              "\"averageWidth\":%u,\"panose\":[",
              JsonText(path).c_str(), JsonText(std::string(d.FamilyName, strnlen(d.FamilyName, 32)).c_str()).c_str(),
              d.FormatCode, JsonText(FormatName(d.FormatCode)).c_str(), d.Weight, d.Italic, d.StyleClass,
              JsonText(StyleClassName(d.StyleClass).c_str()).c_str(), d.MetricsChecksum, d.AverageWidth);
  for (int i = 0; i < 10; ++i) std::printf("%s%u", i ? "," : "", d.Panose[i]);
  std::printf("],\"coverage\":[%u,%u,%u],\"embeddingFlags\":%u,\"installed\":%u,\"recordIndex\":%u", d.Coverage[0],
              d.Coverage[1], d.Coverage[2], d.EmbeddingFlags, d.Installed, d.RecordIndex);
  if (level == 2)
    std::printf(",\"fullName\":%s,\"styleName\":%s,\"fontFile\":%s,\"metricsFile\":%s,\"extraFile\":%s,"
                "\"vendorName\":%s",
                JsonText(d.FullName).c_str(), JsonText(d.StyleName).c_str(), JsonText(d.FontFile).c_str(),
                JsonText(d.MetricsFile).c_str(), JsonText(d.ExtraFile).c_str(), JsonText(d.VendorName).c_str());
  std::printf("}\n");
}

void PrintDescription(const char* path, const FontDescription& d, int level) {
  std::printf("%s\n", path);
  std::printf("  family name        %.32s\n", d.FamilyName);
  if (level == 2) {
    std::printf("  full name          %s\n", d.FullName);
    std::printf("  style name         %s\n", d.StyleName);
  }
  std::printf("  format             %s (%u)\n", FormatName(d.FormatCode), d.FormatCode);
  std::printf("  weight             %u\n", d.Weight);
  std::printf("  italic             %s\n", d.Italic ? "yes" : "no");
  std::printf("  style class        %s (0x%02X)\n", StyleClassName(d.StyleClass).c_str(), d.StyleClass);
  std::printf("  PANOSE            ");
  for (int i = 0; i < 10; ++i) std::printf(" %u", d.Panose[i]);
  std::printf("\n  coverage           0x%08X 0x%08X 0x%08X\n", d.Coverage[0], d.Coverage[1], d.Coverage[2]);
  std::printf("  metrics checksum   0x%08X\n", d.MetricsChecksum);
  std::printf("  average width      %u/4096 em\n", d.AverageWidth);
  std::printf("  embedding flags    0x%02X\n", d.EmbeddingFlags);
  std::printf("  installed          %s\n", d.Installed ? "yes" : "no");
  if (level == 2) {
    std::printf("  font file          %s\n", d.FontFile);
    std::printf("  metrics file       %s\n", d.MetricsFile);
    std::printf("  extra file         %s\n", d.ExtraFile);
    std::printf("  vendor             %s\n", d.VendorName[0] ? d.VendorName : "(none)");
  }
}

int Describe(const Options& o) {
  if (o.args.empty()) {
    std::fprintf(stderr, "usage: gxfont describe [--level 1|2] [--json] FILE...\n");
    return 2;
  }
  auto describe = Export<int(WINAPI*)(const char*, int, void*)>("gxGetFontData");
  int status = 0;
  for (const std::string& path : o.args) {
    FontDescription d;
    std::memset(&d, 0, sizeof d);
    int r = describe(path.c_str(), o.level, &d);
    if (r != 0) {
      if (o.json)
        std::printf("{\"ok\":false,\"path\":%s,\"result\":%d,\"meaning\":%s}\n", JsonText(path.c_str()).c_str(), r,
                    JsonText(result::Name(r)).c_str());
      else
        std::printf("%s\n  not described: %d (%s)\n", path.c_str(), r, result::Name(r));
      status = 1;
      continue;
    }
    if (o.json)
      PrintDescriptionJson(path.c_str(), d, o.level);
    else
      PrintDescription(path.c_str(), d, o.level);
  }
  return status;
}

std::string HumanSize(unsigned bytes) {
  const char* units[] = {"bytes", "KiB", "MiB", "GiB"};
  double v = bytes;
  int u = 0;
  while (v >= 1024 && u < 3) v /= 1024, ++u;
  char b[32];
  std::snprintf(b, sizeof b, u ? "%.1f %s" : "%.0f %s", v, units[u]);
  return b;
}

int Size(const Options& o) {
  std::string list;
  for (const std::string& path : o.args) list += path + '\0';
  list += '\0';
  unsigned total = 0;
  int r = Export<int(WINAPI*)(const char*, unsigned*)>("gxGetTotalFileSize")(list.c_str(), &total);
  if (r != 0) return Fail("size", r, o);
  if (o.json)
    std::printf("{\"ok\":true,\"files\":%u,\"totalBytes\":%u}\n", static_cast<unsigned>(o.args.size()), total);
  else
    std::printf("%u bytes (%s)\n", total, HumanSize(total).c_str());
  return 0;
}

void Usage() {
  std::fprintf(stderr,
               "usage: gxfont COMMAND [options]\n"
               "  caps                                   database mode and Type 1 manager version\n"
               "  describe [--level 1|2] FILE...         describe font files\n"
               "  size FILE...                           total size of the fonts' files\n"
               "  delete FAMILY --format MASK --weight W [--italic]\n"
               "                                         delete one face from the library's database\n"
               "options: --json (one JSON object per line)\n");
}

bool ParseOptions(int argc, char** argv, Options* o) {
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](long* out) {
      if (i + 1 >= argc) return false;
      char* end;
      *out = std::strtol(argv[++i], &end, 0);
      return *end == 0;
    };
    long level = 0;
    if (a == "--json") o->json = true;
    else if (a == "--italic") o->italic = true;
    else if (a == "--level") {
      if (!value(&level) || (level != 1 && level != 2)) return false;
      o->level = static_cast<int>(level);
    } else if (a == "--format") {
      if (!value(&o->format)) return false;
    } else if (a == "--weight") {
      if (!value(&o->weight)) return false;
    } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
      return false;
    } else {
      o->args.push_back(a);
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    Usage();
    return 2;
  }
  Options o;
  if (!ParseOptions(argc, argv, &o)) {
    Usage();
    return 2;
  }
  struct Command {
    const char* name;
    int (*run)(const Options&);
  } commands[] = {{"caps", Caps}, {"describe", Describe}, {"size", Size}, {"delete", Delete}};
  for (const Command& c : commands) {
    if (std::strcmp(argv[1], c.name) != 0) continue;
    g_library = LoadLibraryA("DA3ZOR.dll");
    if (!g_library) {
      std::fprintf(stderr, "gxfont: DA3ZOR.dll cannot be loaded\n");
      return 2;
    }
    int rc = c.run(o);
    FreeLibrary(g_library);
    return rc;
  }
  Usage();
  return 2;
}
