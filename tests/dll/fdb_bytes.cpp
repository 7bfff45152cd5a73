#include "dll/fdb_bytes.h"

#include <cctype>
#include <cstring>

namespace {
void Put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}
void Put16(std::string& s, size_t at, uint16_t v) {
  s[at] = static_cast<char>(v);
  s[at + 1] = static_cast<char>(v >> 8);
}
uint32_t Get32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}
uint16_t Get16(const std::string& s, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8));
}
}  // namespace

uint32_t TestFamilyKey(const std::string& text) {
  uint32_t sum = 0, m = 6293815, i = 1;
  for (char ch : text) {
    int8_t c = static_cast<int8_t>(std::tolower(static_cast<unsigned char>(ch)));
    sum += static_cast<uint32_t>(static_cast<int32_t>(c)) * i * m;
    ++i;
    m *= 6293815u;
  }
  return sum;
}

std::string BuildDatabase(const std::vector<FaceSpec>& faces) {
  std::string records(98 * faces.size(), '\0');
  std::string strings(1, '\0');
  for (size_t n = 0; n < faces.size(); ++n) {
    const FaceSpec& f = faces[n];
    size_t r = 98 * n;
    Put16(records, r + 0, static_cast<uint16_t>(n));
    std::memcpy(&records[r + 2], f.family.c_str(), f.family.size());
    records[r + 34] = static_cast<char>(f.format);
    records[r + 35] = static_cast<char>(f.italic);
    Put16(records, r + 36, f.weight);
    records[r + 38] = static_cast<char>(f.styleClass);
    records[r + 39] = static_cast<char>(f.flags);
    records[r + 40] = static_cast<char>(f.installed);
    Put32(records, r + 42, TestFamilyKey(f.family));
    Put32(records, r + 46, TestFamilyKey(f.names.substr(0, f.names.find('\t'))));
    Put32(records, r + 50, TestFamilyKey(f.path));
    Put32(records, r + 56, static_cast<uint32_t>(strings.size()));
    records[r + 60] = static_cast<char>(f.names.size() + 1);
    records[r + 61] = static_cast<char>(f.path.size() + 1);
    Put32(records, r + 62, f.widthChecksum);
    Put32(records, r + 66, f.kernChecksum);
    strings += f.names + '\0' + f.path + '\0';
  }
  std::string header(24, '\0');
  Put32(header, 0, 0x20000);
  Put32(header, 4, 24);
  Put32(header, 8, static_cast<uint32_t>(records.size()));
  Put32(header, 12, static_cast<uint32_t>(24 + records.size()));
  Put32(header, 16, static_cast<uint32_t>(strings.size()));
  Put32(header, 20, 0);
  return header + records + strings;
}

ParsedDatabase ParseDatabaseBytes(const std::string& b) {
  ParsedDatabase db;
  if (b.size() < 24) return db;
  db.version = Get32(b, 0);
  db.recordBlockOffset = Get32(b, 4);
  db.recordBlockSize = Get32(b, 8);
  db.stringBlockOffset = Get32(b, 12);
  db.stringBlockSize = Get32(b, 16);
  if (uint64_t(db.recordBlockOffset) + db.recordBlockSize > b.size() ||
      uint64_t(db.stringBlockOffset) + db.stringBlockSize > b.size() || db.recordBlockSize % 98)
    return db;
  db.strings = b.substr(db.stringBlockOffset, db.stringBlockSize);
  for (uint32_t r = db.recordBlockOffset; r < db.recordBlockOffset + db.recordBlockSize; r += 98) {
    ParsedFace f;
    f.recordIndex = Get16(b, r);
    f.family = std::string(b.c_str() + r + 2);
    if (f.family.size() > 31) f.family.resize(31);
    f.format = b[r + 34];
    f.italic = b[r + 35];
    f.weight = Get16(b, r + 36);
    f.flags = b[r + 39];
    f.installed = b[r + 40];
    f.familyKey = Get32(b, r + 42);
    uint32_t at = Get32(b, r + 56);
    uint8_t nl = b[r + 60], pl = b[r + 61];
    if (uint64_t(at) + nl + pl > db.strings.size() || nl == 0 || pl == 0) return db;
    f.names = db.strings.substr(at, nl - 1);
    f.path = db.strings.substr(at + nl, pl - 1);
    db.faces.push_back(f);
  }
  db.ok = true;
  return db;
}
