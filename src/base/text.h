// Text helpers: the code-page services that pure code is handed, and bounded copies.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// What pure code needs of the system's ANSI code page. The library passes the
// system's own (CharLowerA, WideCharToMultiByte with CP_ACP); native builds pass
// code-page 1252 stand-ins.
struct TextCodec {
  // Lower-cases length bytes of text in place.
  void (*lowerInPlace)(char* text, size_t length);
  // Converts count UTF-16 code units to ANSI text, NUL-terminated, in out (outSize bytes).
  // Characters the code page lacks become its default character. False when the
  // converted text and its NUL do not fit; out is then left as it was.
  bool (*fromUtf16)(const uint16_t* units, size_t count, char* out, size_t outSize);
};

// Code page 1252 stand-in (native builds, fuzzers).
const TextCodec& Cp1252Codec();

// Copies at most maxChars characters of text (stopping at its NUL) into out and
// NUL-terminates; out must hold maxChars + 1 bytes. Returns the length copied.
inline size_t CopyText(char* out, const char* text, size_t maxChars) {
  size_t n = 0;
  if (text)
    while (n < maxChars && text[n]) {
      out[n] = text[n];
      ++n;
    }
  out[n] = 0;
  return n;
}

// Length of a text held in a fixed field, without reading past the field.
inline size_t FieldLength(const char* field, size_t fieldSize) {
  const void* nul = std::memchr(field, 0, fieldSize);
  return nul ? size_t(static_cast<const char*>(nul) - field) : fieldSize;
}

// The text of a fixed field (a record's name, a LOGFONT's face name) as a string,
// never read past the field.
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  return std::string(field, FieldLength(field, N));
}
template <size_t N>
std::string FieldText(const unsigned char (&field)[N]) {
  const char* text = reinterpret_cast<const char*>(field);
  return std::string(text, FieldLength(text, N));
}

// ASCII-only lower-casing of one byte, as the C locale does: file names and extensions
// compare this way, whatever the system code page.
inline unsigned AsciiLower(char c) {
  unsigned u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') ? u + 32 : u;
}

// ASCII-only case-insensitive comparison of two texts (the C locale's _stricmp).
inline int CompareTextAsciiNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned ca = AsciiLower(*a), cb = AsciiLower(*b);
    if (ca != cb || ca == 0) return int(ca) - int(cb);
  }
}
