// Arguments that name files and folders: full Windows paths, in ANSI without look-alikes,
// folders walked for their font files, path lists from a file or standard input.
#include <algorithm>
#include <cwctype>
#include <set>

#include "client.h"

namespace gxfont {
namespace {

constexpr size_t kMaxPath = 259;  // the library's paths live in 260-character buffers

// The first call returns the size with the terminator, the second the length without it, hence the
// resize: for "C:\a" 5, then 4. If the system cannot resolve the path, it comes back as given.
std::wstring FullWidePath(const std::wstring& path) {
  DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(path.c_str(), n, &full[0], nullptr);
  full.resize(n);
  return full;
}

// For comparing and sorting only; the paths handed on keep their own case.
std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

// Returns the extension with its dot, in lower case: "Arial.TTF" gives ".ttf". A dot before the
// last slash belongs to a folder, so "C:\v1.2\readme" has none.
std::wstring Extension(const std::wstring& name) {
  size_t dot = name.find_last_of(L'.');
  size_t slash = name.find_last_of(L"\\/");
  if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return std::wstring();
  return Lower(name.substr(dot));
}

// Gives the key that pairs the files of one Type 1 font: "C:\F\Foo.PFB" and "foo.pfm" both become
// "foo".
std::wstring BaseName(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  size_t dot = name.find_last_of(L'.');
  return Lower(dot == std::wstring::npos ? name : name.substr(0, dot));
}

// Files the library reads: .ttf, .otf, collections (their first face), Type 1 fonts by
// their .pfm.
bool IsFontFile(const std::wstring& ext) {
  // Expects the lower-case form that Extension returns.
  return ext == L".ttf" || ext == L".otf" || ext == L".pfm" || ext == L".ttc" || ext == L".otc";
}
// Parts of a Type 1 font that the metrics file stands for; listed only without it.
bool IsType1Part(const std::wstring& ext) {
  return ext == L".pfb" || ext == L".pfa" || ext == L".t1" || ext == L".afm" || ext == L".pss";
}

// Filled over the whole tree before FolderFonts decides about the Type 1 parts, since the matching
// .pfm may turn up later or in another folder.
struct Walk {
  std::vector<std::wstring> fonts;
  std::vector<std::wstring> type1Parts;
  std::set<std::wstring> metricsNames;  // base names of the .pfm files found
};

// Adds the files of this folder first, then those of its subfolders. A folder that cannot be
// listed adds nothing and does not stop the walk.
void WalkFolder(const std::wstring& folder, Walk* walk) {
  std::vector<std::wstring> files, folders;
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    std::wstring name = entry.cFileName;
    // Following these two entries would walk the same folders without end.
    if (name == L"." || name == L"..") continue;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) folders.push_back(name);  // no link loops
    } else {
      files.push_back(name);
    }
  } while (FindNextFileW(find, &entry));
  // Closed before the recursion below, so only one search handle is open however deep the tree is.
  FindClose(find);
  // The system's listing order depends on the file system; sorting without regard to case makes
  // the order repeatable.
  auto byName = [](const std::wstring& a, const std::wstring& b) { return Lower(a) < Lower(b); };
  std::sort(files.begin(), files.end(), byName);
  std::sort(folders.begin(), folders.end(), byName);
  for (const std::wstring& name : files) {
    std::wstring ext = Extension(name);
    std::wstring path = folder + L"\\" + name;
    if (IsFontFile(ext)) {
      walk->fonts.push_back(path);
      if (ext == L".pfm") walk->metricsNames.insert(BaseName(name));
    } else if (IsType1Part(ext)) {
      walk->type1Parts.push_back(path);
    }
  }
  for (const std::wstring& name : folders) WalkFolder(folder + L"\\" + name, walk);
}

// The font files of a folder: a Type 1 outline or .afm only when no .pfm of its name was
// found (the .pfm describes the font; naming both would add it twice).
std::vector<std::wstring> FolderFonts(const std::wstring& folder) {
  Walk walk;
  // WalkFolder adds its own backslash, so trailing separators go first: "D:\Fonts\" becomes
  // "D:\Fonts". The loop stops at three characters and leaves a drive root to the next step.
  std::wstring root = folder;
  while (root.size() > 3 && (root.back() == L'\\' || root.back() == L'/')) root.pop_back();
  if (root.size() == 3 && root.back() == L'\\') root.pop_back();  // "C:\" walks "C:" + "\*"
  WalkFolder(root, &walk);
  // Names are matched across the whole tree: a foo.pfm in one subfolder also drops a foo.pfb in
  // another. Parts without metrics come after all the other fonts.
  for (const std::wstring& part : walk.type1Parts)
    if (!walk.metricsNames.count(BaseName(part))) walk.fonts.push_back(part);
  return walk.fonts;
}

// Turns a full path into the library's form, or says why it cannot be handed over.
bool ToFontPath(const std::wstring& full, FontPath* out) {
  // Set before the checks, so that a refused path can still be shown.
  out->shown = WideToUtf8(full);
  if (!Utf8ToAnsiExact(out->shown, &out->ansi)) {
    // The failed conversion may have left inexact text here; a refused path must not keep a
    // usable-looking one.
    out->ansi.clear();
    out->refusalKind = "name";
    out->refusal = "its name has characters outside the ANSI code page (" + std::to_string(GetACP()) +
                   "), which DA3ZOR.dll cannot open; rename it";
    return false;
  }
  // Measured on the converted text, the form the library receives: 259 passes, 260 is refused.
  if (out->ansi.size() > kMaxPath) {
    out->ansi.clear();
    out->refusalKind = "length";
    out->refusal = "its full path has " + std::to_string(full.size()) + " characters, more than the " +
                   std::to_string(kMaxPath) + " that DA3ZOR.dll takes";
    return false;
  }
  return true;
}

// Each non-empty line is one path, taken literally: spaces and quotes stay part of it.
std::vector<std::string> ReadListFile(const std::string& name) {
  std::string bytes;
  HANDLE file;
  bool standardInput = name == "-";
  if (standardInput) {
    file = GetStdHandle(STD_INPUT_HANDLE);
  } else {
    file = CreateFileW(Utf8ToWide(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                       nullptr);
    if (file == INVALID_HANDLE_VALUE) Refuse("the path list " + name + " cannot be opened");
  }
  char buffer[65536];
  DWORD got;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  // The standard input handle belongs to the process and stays open.
  if (!standardInput) CloseHandle(file);
  // A UTF-8 byte order mark would otherwise become part of the first path.
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    // The last line may lack a line break: in "a\r\nb" the second search finds nothing, end
    // becomes 4, and "b" is still taken.
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace

std::vector<FontPath> CollectFontPaths(const PathSources& sources) {
  std::vector<std::string> arguments = sources.arguments;
  if (!sources.listFile.empty()) {
    std::vector<std::string> listed = ReadListFile(sources.listFile);
    arguments.insert(arguments.end(), listed.begin(), listed.end());
  }
  std::vector<FontPath> paths;
  for (const std::string& argument : arguments) {
    // "FILE|N" names face N of a collection, as the library takes it: the file must exist.
    std::wstring named = Utf8ToWide(argument), face;
    size_t bar = named.find_last_of(L'|');
    if (bar != std::wstring::npos && bar + 1 < named.size() &&
        named.find_first_not_of(L"0123456789", bar + 1) == std::wstring::npos) {
      face = named.substr(bar);
      named.erase(bar);
    }
    std::wstring full = FullWidePath(named);
    DWORD attributes = GetFileAttributesW(full.c_str());
    if (!face.empty() && attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
      full += face;
    FontPath path;
    // Too long a path is the reason, even where the system cannot find it for its length.
    if (attributes == INVALID_FILE_ATTRIBUTES && full.size() > kMaxPath && !ToFontPath(full, &path))
      Refuse(argument + ": " + path.refusal);
    if (attributes == INVALID_FILE_ATTRIBUTES) Refuse(argument + ": no such file or folder");
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      if (!ToFontPath(full, &path)) Refuse(argument + ": " + path.refusal);
      paths.push_back(path);
      continue;
    }
    std::vector<std::wstring> found = FolderFonts(full);
    if (found.empty())
      Refuse(argument + ": no font files in this folder (the library reads .ttf, .otf and Type 1 .pfm files)",
             exit_code::Failed);
    for (const std::wstring& file : found) {
      FontPath entry;
      entry.found = true;
      ToFontPath(file, &entry);
      paths.push_back(entry);
    }
  }
  return paths;
}

size_t CountRefused(const std::vector<FontPath>& paths) {
  size_t n = 0;
  for (const FontPath& p : paths) n += p.Refused();
  return n;
}

// Does not ask whether the file exists, unlike CollectFontPaths. maxLength excludes the
// terminating zero.
std::string FullAnsiPath(const std::string& utf8, size_t maxLength) {
  std::string ansi;
  if (!Utf8ToAnsiExact(WideToUtf8(FullWidePath(Utf8ToWide(utf8))), &ansi))
    Refuse(utf8 + ": the name has characters outside the ANSI code page (" + std::to_string(GetACP()) +
           "), which DA3ZOR.dll cannot use");
  if (ansi.size() > maxLength)
    Refuse(utf8 + ": the full path is longer than " + std::to_string(maxLength) + " characters");
  return ansi;
}

std::string FamilyArgument(const std::string& utf8) {
  std::string ansi;
  if (utf8.empty()) Refuse("the family name is empty");
  if (!Utf8ToAnsiExact(utf8, &ansi))
    Refuse("'" + utf8 + "': the family name has characters outside the ANSI code page (" +
           std::to_string(GetACP()) + "), so no face of the library can have it");
  // Checked after the conversion, because the limit applies to the ANSI form.
  if (ansi.size() > 31) Refuse("'" + utf8 + "': family names have at most 31 characters");
  return ansi;
}

// Builds a double-zero-terminated list: "a.ttf" and "b.ttf" become a.ttf\0b.ttf\0\0. Refused paths
// are left out, since their empty text would end the list early. The string holds embedded zeros,
// so its size matters and not its C length.
std::string PathList(const std::vector<FontPath>& paths) {
  std::string list;
  for (const FontPath& p : paths)
    if (!p.Refused()) list += p.ansi + '\0';
  return list + '\0';
}

}  // namespace gxfont
