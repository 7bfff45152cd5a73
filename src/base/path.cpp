/*
 * Splits, joins and searches path texts in fixed buffers without ever cutting a part short: what
 * does not fit fails and leaves empty text.
 */
#include "base/path.h"

#include <cstring>

#include "base/text.h"

namespace {
// The n + 1 leaves room for the terminator.
bool Put(char* out, size_t size, const char* from, size_t n) {
  if (n + 1 > size) return false;
  std::memcpy(out, from, n);
  out[n] = 0;
  return true;
}
}  // namespace

// "C:\fonts\a.b.ttf" gives "C:", "\fonts\", "a.b" and ".ttf": separators stay with the folder, the
// dot with the extension.
bool SplitPath(const char* path, PathParts* p) {
  p->drive[0] = p->folder[0] = p->name[0] = p->extension[0] = 0;
  const char* s = path;
  if (s[0] && s[1] == ':') {
    p->drive[0] = s[0];
    p->drive[1] = ':';
    p->drive[2] = 0;
    s += 2;
  }
  const char* lastSep = nullptr;
  for (const char* q = s; *q; ++q)
    if (*q == '\\' || *q == '/') lastSep = q;
  const char* base = lastSep ? lastSep + 1 : s;
  // Searched from the base name on, so a dot in a folder name starts no extension.
  const char* dot = std::strrchr(base, '.');
  const char* end = base + std::strlen(base);
  const char* nameEnd = dot ? dot : end;
  bool ok = Put(p->folder, sizeof p->folder, s, size_t(base - s)) &&
            Put(p->name, sizeof p->name, base, size_t(nameEnd - base)) &&
            Put(p->extension, sizeof p->extension, nameEnd, size_t(end - nameEnd));
  if (!ok) p->drive[0] = p->folder[0] = p->name[0] = p->extension[0] = 0;
  return ok;
}

// Parts are joined as they stand, with no separator added; out must hold kMaxPath bytes.
bool JoinPath(char* out, const char* a, const char* b, const char* c, const char* d, const char* e) {
  const char* parts[5] = {a, b, c, d, e};
  size_t n = 0;
  for (const char* part : parts) {
    size_t len = std::strlen(part);
    if (n + len > kMaxPath - 1) {
      out[0] = 0;
      return false;
    }
    std::memcpy(out + n, part, len);
    n += len;
  }
  out[n] = 0;
  return true;
}

// The dot belongs to ext, as in ".ttf".
bool HasExtension(const char* path, const char* ext) {
  PathParts parts;
  if (!SplitPath(path, &parts)) return false;
  return CompareTextAsciiNoCase(parts.extension, ext) == 0;
}

// Answers the offset of the first match, or -1: "bold" in "Arial Bold" gives 6.
long FindTextNoCase(const char* text, const char* needle) {
  size_t n = std::strlen(needle);
  for (const char* t = text; *t; ++t) {
    size_t i = 0;
    while (i < n && t[i]) {
      if (AsciiLower(t[i]) != AsciiLower(needle[i])) break;
      ++i;
    }
    if (i == n) return long(t - text);
  }
  return n == 0 ? 0 : -1;
}

void AddTrailingBackslash(char* path) {
  size_t n = strnlen(path, kMaxPath);
  // Two bytes are written from n on, so a path of kMaxPath - 1 characters is left alone.
  if (n == 0 || n >= kMaxPath - 1 || path[n - 1] == '\\') return;
  path[n] = '\\';
  path[n + 1] = 0;
}
