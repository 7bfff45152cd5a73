// Test double of atmlib.dll, the Type 1 font manager's library. Every call is
// appended to the file named by ATMLIB_LOG, one line: the function's name and its
// arguments. Answers come from the environment of the calling process:
//   ATMLIB_RET_<Function>  the value to return (defaults: ATMProperlyLoaded 1,
//                          ATMGetVersion 0x0003, everything else 0)
//   ATMLIB_FONTPATHS       ATMGetFontPathsA's faces: "Face|style|outline|metrics|extra;..."
//                          (style: 0 regular, 1 italic, 2 bold, 3 bold italic)
//   ATMLIB_TRACK=1         the double keeps the faces it was given like a manager: an
//                          answered ATMAddFontA counts the face (name and style bits) once
//                          more, ATMRemoveFontA answers 0 and counts one down while the face
//                          is counted, else 1 (ATMLIB_RET_ATMRemoveFontA still wins). The
//                          counts live in the process's ATMLIB_FACES, as the library is
//                          loaded anew for each call.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
std::string Env(const char* name) {
  char buf[4096];
  DWORD n = GetEnvironmentVariableA(name, buf, sizeof buf);
  return (n > 0 && n < sizeof buf) ? std::string(buf, n) : std::string();
}

int Answer(const char* function, int fallback) {
  std::string v = Env((std::string("ATMLIB_RET_") + function).c_str());
  return v.empty() ? fallback : static_cast<int>(std::strtol(v.c_str(), nullptr, 0));
}

void Log(const std::string& line) {
  std::string path = Env("ATMLIB_LOG");
  if (path.empty()) return;
  if (FILE* f = std::fopen(path.c_str(), "ab")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

bool Tracking() { return Env("ATMLIB_TRACK") == "1"; }

// "name|style" keys with their counts, as "key=count;key=count".
std::string FaceKey(const char* family, unsigned flags) {
  return std::string(family ? family : "") + "|" + std::to_string(flags & 3);
}

int FaceCount(const std::string& key) {
  std::string faces = Env("ATMLIB_FACES");
  size_t at = faces.find(key + "=");
  return at == std::string::npos ? 0 : std::atoi(faces.c_str() + at + key.size() + 1);
}

void SetFaceCount(const std::string& key, int count) {
  std::string faces = Env("ATMLIB_FACES"), kept;
  size_t pos = 0;
  while (pos < faces.size()) {
    size_t end = faces.find(';', pos);
    if (end == std::string::npos) end = faces.size();
    std::string entry = faces.substr(pos, end - pos);
    if (entry.compare(0, key.size() + 1, key + "=") != 0 && !entry.empty()) kept += entry + ";";
    pos = end + 1;
  }
  if (count > 0) kept += key + "=" + std::to_string(count) + ";";
  SetEnvironmentVariableA("ATMLIB_FACES", kept.c_str());
}

std::string Text(const char* s) { return s ? std::string("\"") + s + "\"" : "null"; }
std::string Hex(unsigned v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%x", v);
  return b;
}
}  // namespace

extern "C" {
int WINAPI ATMProperlyLoaded() {
  Log("ATMProperlyLoaded");
  return Answer("ATMProperlyLoaded", 1);
}
int WINAPI ATMGetVersion() {
  Log("ATMGetVersion");
  return Answer("ATMGetVersion", 0x0003);
}
int WINAPI ATMFinish() {
  Log("ATMFinish");
  return Answer("ATMFinish", 0);
}
int WINAPI ATMBeginFontChange() {
  Log("ATMBeginFontChange");
  return Answer("ATMBeginFontChange", 0);
}
int WINAPI ATMEndFontChange() {
  Log("ATMEndFontChange");
  return Answer("ATMEndFontChange", 0);
}
int WINAPI ATMAddFontA(const char* family, unsigned flags, const char* first,
                                             const char* outline) {
  Log("ATMAddFontA " + Text(family) + " " + Hex(flags) + " " + Text(first) + " " + Text(outline));
  int answer = Answer("ATMAddFontA", 0);
  if (answer == 0 && Tracking()) SetFaceCount(FaceKey(family, flags), FaceCount(FaceKey(family, flags)) + 1);
  return answer;
}
int WINAPI ATMRemoveFontA(const char* family, unsigned flags) {
  Log("ATMRemoveFontA " + Text(family) + " " + Hex(flags));
  if (!Tracking() || !Env("ATMLIB_RET_ATMRemoveFontA").empty()) return Answer("ATMRemoveFontA", 0);
  int count = FaceCount(FaceKey(family, flags));
  if (count == 0) return 1;
  SetFaceCount(FaceKey(family, flags), count - 1);
  return 0;
}
// face query: 32-byte face name, 16-bit style word; answer: four 260-byte paths.
int WINAPI ATMGetFontPathsA(const unsigned char* query, char* answer) {
  char face[33] = {0};
  std::memcpy(face, query, 32);
  unsigned style = query[32] | (query[33] << 8);
  Log("ATMGetFontPathsA " + Text(face) + " " + Hex(style));
  std::string list = Env("ATMLIB_FONTPATHS");
  size_t pos = 0;
  while (pos < list.size()) {
    size_t end = list.find(';', pos);
    if (end == std::string::npos) end = list.size();
    std::string entry = list.substr(pos, end - pos);
    pos = end + 1;
    std::string fields[5];
    size_t f = 0, start = 0;
    for (size_t i = 0; i <= entry.size() && f < 5; ++i)
      if (i == entry.size() || entry[i] == '|') fields[f++] = entry.substr(start, i - start), start = i + 1;
    if (fields[0] == face && static_cast<unsigned>(std::atoi(fields[1].c_str())) == style) {
      for (int k = 0; k < 3; ++k) std::strncpy(answer + 260 * k, fields[2 + k].c_str(), 259);
      return Answer("ATMGetFontPathsA", 0);
    }
  }
  return Answer("ATMGetFontPathsA", 1);
}
}
