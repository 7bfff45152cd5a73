#include "fontfile/pfb_notice.h"

#include <cstring>
#include <vector>

#include "base/byte_reader.h"
#include "base/text.h"

namespace {
constexpr size_t kMaxNoticeChars = 298;
}  // namespace

int ExtractNoticeText(const ByteSource& source, char dest[kNoticeSize]) {
  dest[0] = 0;
  uint8_t head[6];
  if (!ReadExactly(source, 0, head, sizeof head)) return 0;
  ByteReader header(head, sizeof head);
  uint8_t marker = 0, type = 0;
  uint32_t length = 0;
  header.U8(&marker);
  header.U8(&type);
  header.U32LE(&length);
  if (marker != 0x80 || type != 0x01) return 0;  // only a text segment carries the notice
  uint32_t n = length < kNoticeSegmentLimit ? length : kNoticeSegmentLimit;
  if (n == 0) return 0;

  // The area stays zero-filled beyond what arrives; the n-th byte's place ends the text.
  std::vector<char> area(kNoticeSegmentLimit, 0);
  uint32_t got = 0;
  if (!source.readAt(source.context, sizeof head, area.data(), n, &got)) return 0;
  area[n - 1] = 0;

  const char* notice = std::strstr(area.data(), "/Notice");
  if (!notice) return 0;
  return static_cast<int>(CopyText(dest, notice, kMaxNoticeChars));
}
