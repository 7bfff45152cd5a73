#include "fontfile/pfb_notice.h"

#include <cstring>
#include <vector>

#include "base/byte_reader.h"
#include "base/text.h"

namespace {
constexpr size_t kMaxNoticeChars = 298;
// The 6-byte head of a PFB segment.
constexpr size_t kSegmentHeadSize = 6;
constexpr size_t kMarkerAt = 0;  // always 0x80
constexpr size_t kTypeAt = 1;    // 1 text, 2 binary, 3 end of file
constexpr size_t kLengthAt = 2;  // little-endian length of the segment
}  // namespace

int ExtractNoticeText(const ByteSource& source, char dest[kNoticeSize]) {
  dest[0] = 0;
  uint8_t head[kSegmentHeadSize];
  if (!ReadExactly(source, 0, head, sizeof head)) return 0;
  const ByteFrame<kSegmentHeadSize> header(head);
  const uint32_t length = header.U32LE<kLengthAt>();
  if (header.U8<kMarkerAt>() != 0x80 || header.U8<kTypeAt>() != 0x01) return 0;  // only a text segment carries the notice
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
