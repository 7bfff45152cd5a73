// Font files the readers refused during this process, each with the identity of its
// directory entry when it was refused. A refresh meets the same unreadable file at
// every run; it reads it again only once the file changed.
#pragma once
#include <string>
#include <vector>

// The identity of the files a face is read from (missing files count as empty entries).
struct FileIdentity {
  std::vector<unsigned long> words;
  bool operator==(const FileIdentity& other) const { return words == other.words; }
};
FileIdentity IdentifyFiles(const char* const* paths, int count);

bool WasRefused(const std::string& key, const FileIdentity& identity);
void RememberRefused(const std::string& key, const FileIdentity& identity);
void ForgetRefusedFiles();
