// Path splitting in the manner of the C run-time's _splitpath_s (pure string work).
#pragma once
#include <cstddef>

constexpr size_t kMaxPath = 260;  // buffer size of a path: at most 259 characters and the NUL

struct PathParts {
  char drive[3];    // "C:" or empty
  char folder[256]; // ends with a separator when not empty
  char name[256];
  char extension[256];  // with its leading "."
};

// Splits path into its parts. False when a part does not fit (the parts are then empty).
bool SplitPath(const char* path, PathParts* parts);

// Joins up to four texts into out (kMaxPath bytes). False when the result would
// exceed 259 characters; out is then empty.
bool JoinPath(char* out, const char* a, const char* b, const char* c = "", const char* d = "",
              const char* e = "");

// True when the extension of path equals ext (with its "."), ASCII letter case ignored.
bool HasExtension(const char* path, const char* ext);

// Position of the first occurrence of needle in text, ASCII letter case ignored; -1 when none.
long FindTextNoCase(const char* text, const char* needle);

// Appends a backslash to a non-empty path (a kMaxPath buffer) that does not end in one,
// when the backslash and the NUL still fit the buffer.
void AddTrailingBackslash(char* path);
