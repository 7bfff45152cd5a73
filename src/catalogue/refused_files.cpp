#include "catalogue/refused_files.h"

#include <unordered_map>

#include "sys/files.h"

namespace {
std::unordered_map<std::string, FileIdentity> Refused;
}  // namespace

FileIdentity IdentifyFiles(const char* const* paths, int count) {
  FileIdentity identity;
  for (int i = 0; i < count; ++i) {
    // The file's own entry, asked for by name: no directory search, nothing opened, so the
    // refresh can ask again for every refused file at little cost.
    WIN32_FILE_ATTRIBUTE_DATA e = {};
    bool found = paths[i][0] && FileAttributeData(paths[i], &e);
    identity.words.insert(identity.words.end(),
                          {found ? 1ul : 0ul, e.dwFileAttributes, e.ftCreationTime.dwLowDateTime,
                           e.ftCreationTime.dwHighDateTime, e.ftLastWriteTime.dwLowDateTime,
                           e.ftLastWriteTime.dwHighDateTime, e.nFileSizeHigh, e.nFileSizeLow});
  }
  return identity;
}

bool WasRefused(const std::string& key, const FileIdentity& identity) {
  auto it = Refused.find(key);
  return it != Refused.end() && it->second == identity;
}

void RememberRefused(const std::string& key, const FileIdentity& identity) { Refused[key] = identity; }

void ForgetRefusedFiles() { Refused.clear(); }
